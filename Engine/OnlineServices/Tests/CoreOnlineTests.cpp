#include "Online/CoreOnline.h"

#include <gtest/gtest.h>

using namespace UE::Online;

TEST(EOnlineServices, Placeholder)
{
	EXPECT_STREQ(LexToString(EOnlineServices::Epic), "Epic");
}
