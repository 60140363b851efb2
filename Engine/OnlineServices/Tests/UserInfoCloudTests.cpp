/*
 * Checks the two-step use of user info: a query brings records or avatars in, and a synchronous
 * getter then reads them. Alice, signed in on the host, does the asking, and bob is the account
 * mostly asked about. The tests also cover which queries fail and how hexadecimal avatar text
 * becomes bytes.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	struct FUserInfoCloudTest : ::testing::Test
	{
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		// Declared after Fixture and Host because it enters Host's process; it covers SetUp and
		// the whole test body, and as a later member it is left before the fixture is destroyed.
		FProcessScope Scope{Host};
		IUserInfoPtr UserInfo;
		FAccountId Alice;
		FAccountId Bob;

		void SetUp() override
		{
			// Only bob gets a picture, which leaves alice as the account without one.
			Fixture->FindAccount("Epic", "bob").Avatar({0x89, 0x50, 0x4E, 0x47}).AvatarFile("/tmp/bob.png").DisplayPictureURL("https://example.com/bob.png");
			Alice = Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal);
			Bob = Fixture->GetAccountId("Epic", "bob");
			UserInfo = Fixture.GetServices(Host, EOnlineServices::Epic)->GetUserInfoInterface();
		}
	};
}

TEST_F(FUserInfoCloudTest, RecordsAreReadableOnceQueried)
{
	// The getter does not fetch by itself: before the query even an existing account answers
	// NotFound.
	EXPECT_EQ(UserInfo->GetUserInfo({Alice, Bob}).GetErrorValue(), Errors::NotFound());
	ASSERT_TRUE(Fixture.Wait(UserInfo->QueryUserInfo({Alice, {Bob}})).IsOk());
	const TOnlineResult<FGetUserInfo> Info = UserInfo->GetUserInfo({Alice, Bob});
	ASSERT_TRUE(Info.IsOk());
	EXPECT_EQ(Info.GetOkValue().UserInfo->AccountId, Bob);
	EXPECT_EQ(Info.GetOkValue().UserInfo->DisplayName, FString("Bob"));
	EXPECT_EQ(Info.GetOkValue().UserInfo->DisplayPictureURL, FString("https://example.com/bob.png"));
	// Names follow the cloud.
	Fixture->FindAccount("Epic", "bob").DisplayName("Robert");
	// No second query comes before this read, so the name is taken from the cloud's present state
	// and not from a copy made at query time.
	EXPECT_EQ(UserInfo->GetUserInfo({Alice, Bob}).GetOkValue().UserInfo->DisplayName, FString("Robert"));
}

TEST_F(FUserInfoCloudTest, AvatarsCarryPathAndImageBytes)
{
	EXPECT_EQ(UserInfo->GetUserAvatar({Alice, Bob}).GetErrorValue(), Errors::NotFound());
	// Alice is queried too, so that her empty avatar below can be told from the NotFound of an
	// account that was never queried.
	ASSERT_TRUE(Fixture.Wait(UserInfo->QueryUserAvatar({Alice, {Bob, Alice}, FPlatformUserId::CreateFromInternalId(0)})).IsOk());
	const TOnlineResult<FGetUserAvatar> Avatar = UserInfo->GetUserAvatar({Alice, Bob});
	ASSERT_TRUE(Avatar.IsOk());
	EXPECT_EQ(Avatar.GetOkValue().LocalFilePath, FString("/tmp/bob.png"));
	EXPECT_EQ(Avatar.GetOkValue().ImageData, TArray<uint8>({0x89, 0x50, 0x4E, 0x47}));
	// An account without a picture answers empty.
	const TOnlineResult<FGetUserAvatar> None = UserInfo->GetUserAvatar({Alice, Alice});
	ASSERT_TRUE(None.IsOk());
	EXPECT_TRUE(None.GetOkValue().LocalFilePath.IsEmpty());
	EXPECT_TRUE(None.GetOkValue().ImageData.IsEmpty());
}

TEST_F(FUserInfoCloudTest, QueriesOfUnknownAccountsFail)
{
	// Bob exists, but the unknown id 42 beside him fails the whole query.
	EXPECT_EQ(Fixture.Wait(UserInfo->QueryUserInfo({Alice, {Bob, FAccountId(EOnlineServices::Epic, 42)}})).GetErrorValue(), Errors::NotFound());
	// Here the asking account is at fault: bob is not signed in on this process, though alice,
	// whom he asks about, is known.
	EXPECT_EQ(Fixture.Wait(UserInfo->QueryUserInfo({Bob, {Alice}})).GetErrorValue(), Errors::NotLoggedIn());
	// A Steam id is no Epic account.
	EXPECT_EQ(Fixture.Wait(UserInfo->QueryUserInfo({Alice, {Fixture->GetAccountId("Steam", "bob_steam")}})).GetErrorValue(), Errors::NotFound());
}

TEST_F(FUserInfoCloudTest, HexAvatarsOfTheConfigurationTextReadBackWhole)
{
	struct FCase
	{
		const char* Hex;
		TArray<uint8> Bytes;
	};
	// Digits pair up from the right, so an odd count gives the first byte a single digit: "123"
	// reads as 01 23, not 12 03.
	const FCase Cases[] = {
		{"89504e47", {0x89, 0x50, 0x4E, 0x47}},
		{"123", {0x01, 0x23}},
		{"1", {0x01}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Hex);
		// Each round configures the existing bob again and repeats the query before reading, so
		// the avatar compared is that of the current row.
		ASSERT_TRUE(Fixture->ApplyConfigText(FString::Printf("[Account Epic bob]\nAvatar=hex:%s\n", Case.Hex)));
		ASSERT_TRUE(Fixture.Wait(UserInfo->QueryUserAvatar({Alice, {Bob}, FPlatformUserId::CreateFromInternalId(0)})).IsOk());
		const TOnlineResult<FGetUserAvatar> Avatar = UserInfo->GetUserAvatar({Alice, Bob});
		ASSERT_TRUE(Avatar.IsOk());
		EXPECT_EQ(Avatar.GetOkValue().ImageData, Case.Bytes);
	}
}
