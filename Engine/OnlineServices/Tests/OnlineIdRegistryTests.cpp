/*
 * Checks how account and session ids are turned into bytes in one process and back into ids in
 * another. Handles are local to a process, so what travels is the number the cloud gives the
 * account or session, and the receiving registry maps it to a handle of its own. Accounts use as
 * few bytes as possible and sessions a fixed eight. Bytes that match nothing known, or are not in
 * the exact expected form, give an invalid id.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	struct FOnlineIdRegistryTest : ::testing::Test
	{
		// Declared first because Host and Client are made from it, and members are initialized in
		// order of declaration. Bob has an explicit key, so his number takes more than one byte,
		// while alice has none and gets 1.
		FOnlineCloudFixture Fixture{TEXT("[Provider Epic]\n[Provider Steam]\n[Account Epic alice]\n[Account Epic bob]\nKey=65290\n[Account Steam alice_steam]\nCredential=Auto\nPlatformUser=0@Host\n")};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");
	};
}

TEST_F(FOnlineIdRegistryTest, AccountIdsTravelAsReplicationData)
{
	// Both are declared outside the block because they are compared after the host's scope has
	// closed and the client's has opened.
	TArray<uint8> Bytes;
	FAccountId OnHost;
	{
		FProcessScope Scope(Host);
		OnHost = Fixture->GetAccountId("Epic", "bob");
		// Bob's key 65290 is 0xFF0A, so the low byte 0x0A comes first and 0xFF second.
		Bytes = FOnlineIdRegistryRegistry::Get().ToReplicationData(OnHost);
	}
	// The account's number in as few little-endian bytes as it takes.
	EXPECT_EQ(Bytes, TArray<uint8>({0x0A, 0xFF}));

	FProcessScope Scope(Client);
	// The client meets alice first, so the handles of the two processes differ.
	const FAccountId AliceOnClient = Fixture->GetAccountId("Epic", "alice");
	const FAccountId OnClient = FOnlineIdRegistryRegistry::Get().ToAccountId(EOnlineServices::Epic, Bytes);
	ASSERT_TRUE(OnClient.IsValid());
	EXPECT_EQ(OnClient, Fixture->GetAccountId("Epic", "bob"));
	EXPECT_FALSE(OnClient == AliceOnClient);
	// The same account has different handles in the two processes, so sending a raw handle would
	// name the wrong account or none.
	EXPECT_NE(OnClient.GetHandle(), OnHost.GetHandle());
	EXPECT_EQ(OnClient.GetOnlineServicesType(), EOnlineServices::Epic);
	EXPECT_EQ(FOnlineIdRegistryRegistry::Get().ToReplicationData(OnClient), Bytes);
}

TEST_F(FOnlineIdRegistryTest, RefusesBytesItDoesNotKnow)
{
	FProcessScope Scope(Host);
	FOnlineIdRegistryRegistry& Ids = FOnlineIdRegistryRegistry::Get();
	const TArray<uint8> Alice = Ids.ToReplicationData(Fixture->GetAccountId("Epic", "alice"));
	// Stops the test if alice's number is not 1, since the table's trailing zero row is built on
	// it.
	ASSERT_EQ(Alice, TArray<uint8>({0x01}));
	struct FCase
	{
		const char* Name;
		EOnlineServices Services;
		TArray<uint8> Bytes;
	};
	// The bytes 01 00 would also read as 1, but each number has a single accepted form, so the
	// padded one is refused. The bytes 0A FF name bob under Epic and no one under Steam.
	const FCase Cases[] = {
		{"no bytes", EOnlineServices::Epic, {}},
		{"an account of no one", EOnlineServices::Epic, {0x09}},
		{"a trailing zero byte", EOnlineServices::Epic, {0x01, 0x00}},
		{"more than eight bytes", EOnlineServices::Epic, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
		{"another provider's number", EOnlineServices::Steam, {0x0A, 0xFF}},
		{"a provider the cloud lacks", EOnlineServices::PSN, {0x01}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_FALSE(Ids.ToAccountId(Case.Services, Case.Bytes).IsValid());
	}
	// Shows that the same registry does accept good bytes, so the refusals above are not a lookup
	// that fails for everything.
	EXPECT_TRUE(Ids.ToAccountId(EOnlineServices::Epic, Alice).IsValid());
}

TEST_F(FOnlineIdRegistryTest, SessionIdsAreEightLittleEndianBytes)
{
	const FAccountId Local = Fixture.Login(Host, EOnlineServices::Steam, 0, LoginCredentialsType::Auto);
	FProcessScope Scope(Host);
	ISessionsPtr Sessions = Fixture.GetServices(Host, EOnlineServices::Steam)->GetSessionsInterface();
	ASSERT_TRUE(Local.IsValid());
	FCreateSession::Params Params;
	Params.LocalAccountId = Local;
	Params.SessionName = NAME_GameSession;
	// Must succeed before the id is read, because the next line takes the ok value without
	// checking.
	ASSERT_TRUE(Fixture.Wait(Sessions->CreateSession(std::move(Params))).IsOk());
	const FOnlineSessionId Id = Sessions->GetSessionByName({NAME_GameSession}).GetOkValue().Session->GetSessionId();

	FOnlineIdRegistryRegistry& Ids = FOnlineIdRegistryRegistry::Get();
	// The first session has number 1, padded to eight bytes. Unlike an account id, its short form
	// {1} is refused below, and so is number 2, which no session holds.
	EXPECT_EQ(Ids.ToReplicationData(Id), TArray<uint8>({1, 0, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(Ids.ToSessionId(EOnlineServices::Steam, {1, 0, 0, 0, 0, 0, 0, 0}), Id);
	EXPECT_FALSE(Ids.ToSessionId(EOnlineServices::Steam, {1}).IsValid());
	EXPECT_FALSE(Ids.ToSessionId(EOnlineServices::Steam, {2, 0, 0, 0, 0, 0, 0, 0}).IsValid());
	EXPECT_FALSE(Ids.ToSessionId(EOnlineServices::Steam, {}).IsValid());
}

TEST_F(FOnlineIdRegistryTest, IdsOfOneProcessNeverShareAHandle)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	const FAccountId AliceOnSteam = Fixture->GetAccountId("Steam", "alice_steam");
	// Handles are unique across providers within a process, so a handle paired with the wrong
	// provider cannot name another account by accident.
	EXPECT_NE(Alice.GetHandle(), AliceOnSteam.GetHandle());
	// A handle read with another type names nothing.
	EXPECT_TRUE(FOnlineIdRegistryRegistry::Get().ToReplicationData(FAccountId(EOnlineServices::Steam, Alice.GetHandle())).IsEmpty());
}

TEST_F(FOnlineIdRegistryTest, InvalidAndForeignIdsHaveNoReplicationData)
{
	FProcessScope Scope(Host);
	FLogCapture Capture;
	FOnlineIdRegistryRegistry& Ids = FOnlineIdRegistryRegistry::Get();
	EXPECT_TRUE(Ids.ToReplicationData(FAccountId()).IsEmpty());
	// Checked before the foreign handle is tried, because that call does log. An invalid id is an
	// ordinary input and stays silent.
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
	// A handle this process never issued.
	EXPECT_TRUE(Ids.ToReplicationData(FAccountId(EOnlineServices::Epic, 77)).IsEmpty());
	EXPECT_TRUE(Capture.Contains(FName("LogOnlineServices"), ELogVerbosity::Warning, "ToReplicationData: Account handle 77 of Epic was not issued in this process"));
}

TEST_F(FOnlineIdRegistryTest, LogStringsNameProviderKindAndNumber)
{
	FProcessScope Scope(Host);
	// Prints the account's number and not its handle, so the text is the same in each process.
	EXPECT_EQ(ToLogString(Fixture->GetAccountId("Epic", "bob")), FString("Epic:Account:65290"));
	EXPECT_EQ(ToLogString(FAccountId()), FString("Invalid"));
	// Session handle 5 was not issued here, so there is no number to print and the handle itself
	// appears inside Unknown().
	EXPECT_EQ(ToLogString(FOnlineSessionId(EOnlineServices::Steam, 5)), FString("Steam:Session:Unknown(5)"));
}
