/*
 * Checks the two ways to fill the simulated cloud: from configuration text handed to the fixture,
 * and by calling AddProvider and AddAccount directly. The text is read while the fixture is
 * constructed, section by section, so a provider has to appear before the accounts and
 * relationships that refer to it. Bad input is logged as an error and skipped, and the rest still
 * takes effect. The last test covers the active cloud, which is state shared by all clouds in the
 * program.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(FOnlineCloudConfig, BuildsProvidersAccountsAndRelationshipsFromText)
{
	FOnlineCloudFixture Fixture(TEXT(R"(
; a comment
[Provider PSN]
Platform=true
Interfaces=Auth,Presence,Sessions
Timing=InCall
Timing.FindSessions=NextTick
LoginEvent=BeforeCompletion
EnforceJoinPolicy=false
Credentials=Auto,PersistentAuth
Stat=Trophies:Largest
NextSessionKey=40
[Account PSN kai]
Key=300
DisplayName=Kai
Credential=Auto
PersistentAuth=true
PlatformUser=1@Console:SignedIn
Avatar=hex:89504e47
Privilege=CanUseCrossPlay:0x20
Stat=Trophies:3
[Account PSN lee]
Credential=Auto
PlatformUser=0
[Friends PSN]
kai=lee
[Blocked PSN]
lee=kai
)"));
	ASSERT_TRUE(Fixture.IsConfigured());
	FOnlineCloud& Cloud = Fixture.GetCloud();
	EXPECT_EQ(Cloud.FindAccount("PSN", "kai").GetKey(), 300u);
	// The text gives lee no key, so he gets the one after kai's: 300 + 1 = 301.
	EXPECT_EQ(Cloud.FindAccount("PSN", "lee").GetKey(), 301u);
	// Each direction has its own relationship: kai=lee under Friends sets how kai sees lee, and
	// lee=kai under Blocked sets how lee sees kai.
	EXPECT_EQ(Cloud.GetRelationship("PSN", "kai", "lee"), ERelationship::Friend);
	EXPECT_EQ(Cloud.GetRelationship("PSN", "lee", "kai"), ERelationship::Blocked);
	EXPECT_EQ(Cloud.GetStat("PSN", "kai", "Trophies")->GetInt64(), 3);

	FProcessContext& Console = Fixture.AddProcess("Console");
	TSharedPtr<IOnlineServices> Platform = Fixture.GetServices(Console, EOnlineServices::Platform);
	ASSERT_TRUE(Platform);
	// Platform=true makes PSN the provider that the Platform type resolves to.
	EXPECT_EQ(Platform->GetServicesProvider(), EOnlineServices::PSN);
	EXPECT_TRUE(Platform->GetPresenceInterface());
	// Stats is not in the Interfaces list, so the services offer no stats interface, although the
	// cloud itself still holds kai's Trophies value.
	EXPECT_FALSE(Platform->GetStatsInterface());
	// Signed in at start for platform user 1 of "Console" only.
	EXPECT_TRUE(Cloud.IsLoggedIn("PSN", "kai", "Console"));

	// Calls complete inside the call, except the one named otherwise.
	FProcessScope Scope(Console);
	ISessionsPtr Sessions = Platform->GetSessionsInterface();
	const FAccountId Kai = Cloud.GetAccountId("PSN", "kai");
	EXPECT_TRUE(Sessions->CreateSession({Kai, NAME_GameSession}).IsComplete());
	// NextSessionKey=40 fixes the key of the first session created, which lets the test compare an
	// exact value.
	EXPECT_EQ(Cloud.GetSessions("PSN"), TArray<uint64>({40}));
	EXPECT_FALSE(Sessions->FindSessions({Kai}).IsComplete());
	// Only the accepted credential types sign in.
	EXPECT_EQ(Platform->GetAuthInterface()->Login({FPlatformUserId::CreateFromInternalId(0), LoginCredentialsType::Password}).TryGetResult()->GetErrorValue(),
		Errors::NotImplemented());
}

TEST(FOnlineCloudConfig, RefusedLinesAreNamedAndTheRestStillApplies)
{
	// Must exist before the fixture, whose constructor reads the text and logs the errors looked
	// for below.
	FLogCapture Capture;
	// The raw string begins with a line break, so the count used in the messages starts at an
	// empty first line: [Provider Epic] is the second and its Interfaces setting the third.
	FOnlineCloudFixture Fixture(TEXT(R"(
[Provider Epic]
Interfaces=Auth,Telepathy
Colour=blue
[Provider Atlantis]
[Account Steam ghost]
[Account Epic alice]
DisplayName=Alice
Key=12
Privilege=CanFly:0x1
Avatar=png:abc
PlatformUser=first
orphan line
[Friends Epic]
alice=nobody
[TitleFile Epic GlobalConfig.ini]
Content=[Crossplay]
)"));
	// One refused entry is enough to make this false, even though the good entries are applied.
	EXPECT_FALSE(Fixture.IsConfigured());
	const FName Category("LogOnlineServices");
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 3: unknown interfaces 'Auth,Telepathy'"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 4: unknown provider setting 'Colour=blue'"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 5: 'Atlantis' is not an online services type"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error,
		"Online cloud configuration, line 6: provider 'Steam' is not configured (add its [Provider] section first)"));
	// DisplayName stands before Key in alice's section, which is why an otherwise good number is
	// refused.
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 9: Key must be a number and come first in its account"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 10: Privilege wants Name:Results, got 'CanFly:0x1'"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 11: Avatar wants file:<path> or hex:<bytes>, got 'png:abc'"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 12: platform user 'first' is not a number"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 13: expected Key=Value, got 'orphan line'"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Error, "Online cloud configuration, line 15: unknown account in 'alice=nobody'"));

	// The good lines hold; a refused line changes nothing.
	EXPECT_TRUE(Fixture->HasProvider("Epic"));
	// Key=12 was refused, so alice keeps the key she was given automatically, 1.
	EXPECT_EQ(Fixture->FindAccount("Epic", "alice").GetKey(), 1u);
	FProcessContext& Host = Fixture.AddProcess("Host");
	// The refused Interfaces setting did not narrow the provider, so sessions are still offered.
	EXPECT_TRUE(Fixture.GetServices(Host, EOnlineServices::Epic)->GetSessionsInterface());
}

TEST(FOnlineCloud, BuilderAddsAccountsAndRefusesBadOnes)
{
	FOnlineCloud Cloud;
	FLogCapture Capture;
	// Default is a name LexFromString reads, but it does not stand for a provider of its own, so
	// it is refused here.
	EXPECT_FALSE(Cloud.AddProvider("Default"));
	EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Error, "FOnlineCloud::AddProvider: 'Default' is not an online services type"));
	ASSERT_TRUE(Cloud.AddProvider("steam"));
	// The provider takes the services type's own spelling.
	EXPECT_TRUE(Cloud.HasProvider("Steam"));
	const FOnlineCloudAccount Gabe = Cloud.AddAccount("Steam", "gabe", 76561197960287930ull);
	EXPECT_EQ(Gabe.GetKey(), 76561197960287930ull);
	// Adding a name that exists returns the existing account, with its key unchanged.
	EXPECT_EQ(Cloud.AddAccount("Steam", "gabe").GetKey(), Gabe.GetKey());
	// A key belongs to one account per provider, and gabe already has this one.
	EXPECT_FALSE(Cloud.AddAccount("Steam", "other", Gabe.GetKey()).IsValid());
	EXPECT_FALSE(Cloud.AddAccount("Steam", "").IsValid());
	EXPECT_FALSE(Cloud.AddAccount("Epic", "nobody").IsValid());
	EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Error, "FOnlineCloud::AddAccount: unknown provider 'Epic'"));
	EXPECT_EQ(FOnlineCloud::GetActive(), &Cloud);
}

TEST(FOnlineCloud, TheLatestCloudIsActiveUntilItGoes)
{
	FOnlineCloud Outer;
	{
		FOnlineCloud Inner;
		EXPECT_EQ(FOnlineCloud::GetActive(), &Inner);
	}
	// Inner is destroyed at the end of its block, and the cloud made before it becomes active
	// again.
	EXPECT_EQ(FOnlineCloud::GetActive(), &Outer);
}
