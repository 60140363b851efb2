#include "LocalUserTestSupport.h"

#include "Engine/Texture2D.h"
#include "GameplayTagContainerViewModel.h"
#include "MVVMTestProbe.h"
#include "OnlineIntegrationBackendPrivate.h"

using namespace UE::Online;

class OnlineUserInfo : public FLocalUserTest
{
protected:
	void SetUp() override { StartWithBackends({"Epic", "Steam", "Null"}); }

	UOnlineUserInfoPrivate* MakeUser()
	{
		UOnlineUserInfoPrivate* User = NewObject<UOnlineUserInfoPrivate>(UserSubsystem());
		Kept.Emplace(User);
		return User;
	}
};

TEST_F(OnlineUserInfo, FirstLinkIsPrimaryUntilOneOnThePlatformBackendArrives)
{
	UOnlineUserInfoPrivate* User = MakeUser();
	UOnlineUserBackendLinkPrivate* Steam = MakeLink(Backend("Steam"));
	UOnlineUserBackendLinkPrivate* Null = MakeLink(Backend("Null"));
	UOnlineUserBackendLinkPrivate* Epic = MakeLink(Backend("Epic"));
	FFieldNotificationProbe UserProbe(User);
	FFieldNotificationProbe LinkProbe(Steam);

	User->AddBackendLink(Steam);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Steam);
	EXPECT_EQ(Steam->GetOnlineUser(), User);
	EXPECT_EQ(LinkProbe.Count("OnlineUser"), 1);

	User->AddBackendLink(Null);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Steam);

	// A link already held changes nothing and notifies nothing.
	UserProbe.Reset();
	User->AddBackendLink(Steam);
	User->AddBackendLink(nullptr);
	EXPECT_EQ(UserProbe.Total(), 0);
	EXPECT_EQ(User->NumBackendLinks(), 2);

	User->AddBackendLink(Epic);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Epic);
	EXPECT_EQ(UserProbe.Count("BackendLinks"), 1);
	EXPECT_EQ(UserProbe.Count("PrimaryBackendLink"), 1);
	EXPECT_EQ(User->GetUserBackendLinks(), (TArray<UOnlineUserBackendLink*>{Steam, Null, Epic}));
}

TEST_F(OnlineUserInfo, LinkAfterAPrimaryThatWentAwayBecomesPrimary)
{
	UOnlineUserInfoPrivate* User = MakeUser();
	UOnlineUserBackendLinkPrivate* Steam = MakeLink(Backend("Steam"));
	UOnlineUserBackendLinkPrivate* Null = MakeLink(Backend("Null"));
	User->AddBackendLink(Steam);
	Steam->MarkAsGarbage();
	User->AddBackendLink(Null);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Null);
}

TEST_F(OnlineUserInfo, LookUpsByBackendIndexProviderAndAccount)
{
	UOnlineUserInfoPrivate* User = MakeUser();
	UOnlineUserBackendLinkPrivate* Epic = MakeLink(Backend("Epic"));
	UOnlineUserBackendLinkPrivate* Steam = MakeLink(Backend("Steam"));
	const FAccountId SteamAccount(EOnlineServices::Steam, 7);
	Steam->SetAccountId(SteamAccount);
	User->AddBackendLink(Epic);
	User->AddBackendLink(Steam);

	EXPECT_EQ(User->GetUserBackend(Backend("Steam")), Steam);
	EXPECT_EQ(static_cast<const UOnlineUserInfo*>(User)->GetUserBackend(Backend("Epic")), Epic);
	EXPECT_EQ(User->GetUserBackend(Backend("Null")), nullptr);
	EXPECT_EQ(User->GetBackendByIndex(0), Epic);
	EXPECT_EQ(User->GetBackendByIndex(1), Steam);
	EXPECT_EQ(User->GetBackendByIndex(-1), nullptr);
	EXPECT_EQ(User->GetBackendByIndex(User->NumBackendLinks()), nullptr);
	EXPECT_EQ(User->GetUserBackendByProvider(FName("steam")), Steam);
	EXPECT_EQ(User->GetUserBackendByProvider(FName("Xbox")), nullptr);
	EXPECT_EQ(User->GetUserBackendEpic(), Epic);
	EXPECT_EQ(User->GetUserBackendLinkForAccountId(SteamAccount), Steam);
	EXPECT_EQ(User->GetUserBackendLinkForAccountId(FAccountId(EOnlineServices::Epic, 7)), nullptr);
	EXPECT_EQ(User->GetTagContainer(), User->GetMutableTagContainer());
	EXPECT_EQ(User->GetTagContainer()->GetFName(), FName("UserTagsContainer"));
}

class OnlineUserBackendLink : public OnlineUserInfo
{
};

TEST_F(OnlineUserBackendLink, WritersNotifyOnlyOnARealChange)
{
	UOnlineUserBackendLinkPrivate* Link = MakeLink(Backend("Epic"));
	FFieldNotificationProbe Probe(Link);

	struct FCase
	{
		const char* Name;
		const char* From;
		const char* To;
		bool bNotifies;
	};
	const FCase Cases[] = {
		{"empty to empty", "", "", false},
		{"empty to text", "", "Alice", true},
		{"letter case only", "Alice", "ALICE", false},
		{"other text", "Alice", "Bob", true},
		{"text to empty", "Alice", "", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Link->SetNickname(Case.From);
		Link->SetDisplayPictureURL(Case.From);
		Probe.Reset();
		Link->SetNickname(Case.To);
		Link->SetDisplayPictureURL(Case.To);
		EXPECT_EQ(Probe.Count("Nickname"), Case.bNotifies ? 1 : 0);
		EXPECT_EQ(Probe.Count("DisplayPictureURL"), Case.bNotifies ? 1 : 0);
	}

	Probe.Reset();
	Link->SetLoginStatus(ECommonUserLoginStatus::NotLoggedIn);
	Link->SetAccountId(FAccountId(EOnlineServices::Epic, 3));
	Link->SetOnlineBackend(Backend("Steam"));
	Link->SetOnlineUser(nullptr);
	EXPECT_EQ(Probe.Total(), 0);
	Link->SetLoginStatus(ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Probe.Count("LoginStatus"), 1);
	EXPECT_EQ(Link->GetAccountId(), FAccountId(EOnlineServices::Epic, 3));

	TStrongObjectPtr<UTexture2D> Texture(UTexture2D::CreateTransient(2, 2));
	FPlayerAvatar Avatar;
	Avatar.Texture2D = Texture.Get();
	Link->SetAvatar(Avatar);
	Link->SetAvatar(Avatar);
	EXPECT_EQ(Probe.Count("Avatar"), 1);
	EXPECT_EQ(Link->GetAvatar().Texture2D, Texture.Get());
}

TEST_F(OnlineUserBackendLink, ComesWithItsTagsAndItsConcreteBackend)
{
	UOnlineUserBackendLinkPrivate* Link = MakeLink(Backend("Steam"));
	ASSERT_NE(Link->GetTagContainer(), nullptr);
	EXPECT_EQ(Link->GetTagContainer()->GetFName(), FName("LinkTags"));
	EXPECT_EQ(Link->GetMutableTagContainer(), Link->GetTagContainer());
	EXPECT_EQ(Link->GetPrivateBackend(), Backend("Steam"));
	EXPECT_EQ(Link->GetLoginStatus(), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_FALSE(Link->GetAccountId().IsValid());
	Link->SetOnlineBackend(nullptr);
	EXPECT_EQ(Link->GetPrivateBackend(), nullptr);
}
