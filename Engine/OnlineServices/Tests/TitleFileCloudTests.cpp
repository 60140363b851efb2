/*
 * Checks that title files set up in the cloud's configuration text can be read and listed by a
 * signed-in account, and that a missing file, an account not signed in and a listing asked for too
 * early each give their own error.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(FTitleFileCloud, ReadsTheProvidersFiles)
{
	// The doubled backslash leaves a literal \n inside the Content line, which the cloud turns
	// into a line break; a real one would end the setting there.
	FOnlineCloudFixture Fixture(FString(GetTwoPlayerConfig()) + "[TitleFile Epic GlobalConfig.ini]\nContent=[Crossplay]\\nbDisableCrossplay=true\n");
	ASSERT_TRUE(Fixture.IsConfigured());
	FProcessContext& Host = Fixture.AddProcess("Host");
	const FAccountId Alice = Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal);
	FProcessScope Scope(Host);
	ITitleFilePtr TitleFile = Fixture.GetServices(Host, EOnlineServices::Epic)->GetTitleFileInterface();

	// The name is given in lower case on purpose: the look-up ignores case, while the listing
	// below keeps the configured spelling.
	const TOnlineResult<FTitleFileReadFile> Read = Fixture.Wait(TitleFile->ReadFile({Alice, "globalconfig.ini"}));
	ASSERT_TRUE(Read.IsOk());
	const FTitleFileContents& Bytes = *Read.GetOkValue().FileContents;
	EXPECT_EQ(FString(Bytes.Num(), reinterpret_cast<const char*>(Bytes.GetData())), FString("[Crossplay]\nbDisableCrossplay=true"));

	EXPECT_EQ(Fixture.Wait(TitleFile->ReadFile({Alice, "Missing.ini"})).GetErrorValue(), Errors::NotFound());
	EXPECT_EQ(Fixture.Wait(TitleFile->ReadFile({Fixture->GetAccountId("Epic", "bob"), "GlobalConfig.ini"})).GetErrorValue(), Errors::NotLoggedIn());

	// Having read a file does not count as listing; the names are available only after
	// EnumerateFiles has completed.
	EXPECT_EQ(TitleFile->GetEnumeratedFiles({Alice}).GetErrorValue(), Errors::InvalidState());
	ASSERT_TRUE(Fixture.Wait(TitleFile->EnumerateFiles({Alice})).IsOk());
	EXPECT_EQ(TitleFile->GetEnumeratedFiles({Alice}).GetOkValue().Filenames, TArray<FString>({"GlobalConfig.ini"}));
}
