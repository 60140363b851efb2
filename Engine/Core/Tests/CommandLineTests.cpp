/*
 * Switches between two process contexts to show that each keeps its own command line across
 * scopes.
 */
#include "Misc/CommandLine.h"
#include "Misc/ProcessContext.h"

#include <gtest/gtest.h>

TEST(FCommandLine, BelongsToTheProcess)
{
	FProcessContext Host("Host");
	FProcessContext Client("Client");
	{
		FProcessScope Scope(Host);
		EXPECT_FALSE(FCommandLine::IsInitialized());
		EXPECT_STREQ(FCommandLine::Get(), "");
		EXPECT_TRUE(FCommandLine::Set("-log -Port=7777"));
		// Text is appended as given, so the leading space is what separates it from the port.
		FCommandLine::Append(" +connect_lobby 123");
		EXPECT_TRUE(FCommandLine::IsInitialized());
	}
	{
		FProcessScope Scope(Client);
		EXPECT_STREQ(FCommandLine::Get(), "");
		FCommandLine::Set("-nosteam");
		// Appending null changes nothing, whereas setting null further down clears the line.
		FCommandLine::Append(nullptr);
	}
	{
		FProcessScope Scope(Host);
		EXPECT_STREQ(FCommandLine::Get(), "-log -Port=7777 +connect_lobby 123");
	}
	FProcessScope Scope(Client);
	EXPECT_STREQ(FCommandLine::Get(), "-nosteam");
	FCommandLine::Set(nullptr);
	EXPECT_STREQ(FCommandLine::Get(), "");
}
