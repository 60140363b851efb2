/*
 * Checks how a user's info object gathers backend links, picks the primary one and finds links
 * again. Links are made separately on the host's backends and handed over with AddBackendLink,
 * which also points the link back at its user. The order of adding matters: it fixes the index of
 * each link and decides the primary until a link on the platform backend, Epic here, takes over.
 */
#include "OnlineUserInfoPrivate.h"

#include "CommonUserSubsystem.h"
#include "Engine/Texture2D.h"
#include "GameplayTagContainerViewModel.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLinkPrivate.h"

using namespace UE::Online;

class OnlineUserInfo : public FOnlineIntegrationTest
{
protected:
	void SetUp() override { StartHost(FBackendConfig::ForProviders({"Epic", "Steam", "Null"})).Enter(); }

	// The new user goes to the host's Keep at once, since nothing else refers to it yet.
	UOnlineUserInfoPrivate* MakeUser()
	{
		return Host().Keep(NewObject<UOnlineUserInfoPrivate>(Users()));
	}
};

TEST_F(OnlineUserInfo, FirstLinkIsPrimaryUntilOneOnThePlatformBackendArrives)
{
	UOnlineUserInfoPrivate* User = MakeUser();
	UOnlineUserBackendLinkPrivate* Steam = Host().MakeLink(Backend("Steam"));
	UOnlineUserBackendLinkPrivate* Null = Host().MakeLink(Backend("Null"));
	UOnlineUserBackendLinkPrivate* Epic = Host().MakeLink(Backend("Epic"));
	FFieldNotificationProbe UserProbe(User);
	FFieldNotificationProbe LinkProbe(Steam);

	User->AddBackendLink(Steam);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Steam);
	EXPECT_EQ(Steam->GetOnlineUser(), User);
	// The probe on the link sees the back reference being set during the add.
	EXPECT_EQ(LinkProbe.Count("OnlineUser"), 1);

	User->AddBackendLink(Null);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Steam);

	// A link already held changes nothing and notifies nothing.
	UserProbe.Reset();
	User->AddBackendLink(Steam);
	User->AddBackendLink(nullptr);
	EXPECT_EQ(UserProbe.Total(), 0);
	EXPECT_EQ(User->NumBackendLinks(), 2);

	// The probe was reset when two links were held, so each count of 1 below belongs to this add
	// alone.
	User->AddBackendLink(Epic);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Epic);
	EXPECT_EQ(UserProbe.Count("BackendLinks"), 1);
	EXPECT_EQ(UserProbe.Count("PrimaryBackendLink"), 1);
	// Becoming primary does not move a link: Epic stays last, in order of adding.
	EXPECT_EQ(User->GetUserBackendLinks(), (TArray<UOnlineUserBackendLink*>{Steam, Null, Epic}));
}

TEST_F(OnlineUserInfo, LinkAfterAPrimaryThatWentAwayBecomesPrimary)
{
	UOnlineUserInfoPrivate* User = MakeUser();
	UOnlineUserBackendLinkPrivate* Steam = Host().MakeLink(Backend("Steam"));
	UOnlineUserBackendLinkPrivate* Null = Host().MakeLink(Backend("Null"));
	User->AddBackendLink(Steam);
	// A link marked as garbage no longer counts as valid, so Null can take the primary place
	// although it is not on the platform backend.
	Steam->MarkAsGarbage();
	User->AddBackendLink(Null);
	EXPECT_EQ(User->GetPrimaryBackendLink(), Null);
}

TEST_F(OnlineUserInfo, LookUpsByBackendIndexProviderAndAccount)
{
	UOnlineUserInfoPrivate* User = MakeUser();
	UOnlineUserBackendLinkPrivate* Epic = Host().MakeLink(Backend("Epic"));
	UOnlineUserBackendLinkPrivate* Steam = Host().MakeLink(Backend("Steam"));
	const FAccountId SteamAccount(EOnlineServices::Steam, 7);
	Steam->SetAccountId(SteamAccount);
	User->AddBackendLink(Epic);
	User->AddBackendLink(Steam);

	EXPECT_EQ(User->GetUserBackend(Backend("Steam")), Steam);
	// The cast selects the const overload.
	EXPECT_EQ(static_cast<const UOnlineUserInfo*>(User)->GetUserBackend(Backend("Epic")), Epic);
	EXPECT_EQ(User->GetUserBackend(Backend("Null")), nullptr);
	EXPECT_EQ(User->GetBackendByIndex(0), Epic);
	EXPECT_EQ(User->GetBackendByIndex(1), Steam);
	// Valid indexes are 0 and 1; -1 and the count itself, 2, fall just outside and give null.
	EXPECT_EQ(User->GetBackendByIndex(-1), nullptr);
	EXPECT_EQ(User->GetBackendByIndex(User->NumBackendLinks()), nullptr);
	// FName ignores letter case, so steam finds the Steam link.
	EXPECT_EQ(User->GetUserBackendByProvider(FName("steam")), Steam);
	EXPECT_EQ(User->GetUserBackendByProvider(FName("Xbox")), nullptr);
	EXPECT_EQ(User->GetUserBackendEpic(), Epic);
	EXPECT_EQ(User->GetUserBackendLinkForAccountId(SteamAccount), Steam);
	// The number 7 matches but the services do not, and both must.
	EXPECT_EQ(User->GetUserBackendLinkForAccountId(FAccountId(EOnlineServices::Epic, 7)), nullptr);
	EXPECT_EQ(User->GetTagContainer(), User->GetMutableTagContainer());
	EXPECT_EQ(User->GetTagContainer()->GetFName(), FName("UserTagsContainer"));
}
