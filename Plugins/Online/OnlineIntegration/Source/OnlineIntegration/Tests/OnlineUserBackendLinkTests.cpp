/*
 * Checks when a user's backend link reports a changed field, and what a fresh link holds. Both
 * tests run in a host process with Epic, Steam and Null backends and drive the link through its
 * setters. Notifications are counted by a probe per field name, so the probe is reset after a
 * starting value is written and before the write being measured.
 */
#include "OnlineUserBackendLinkPrivate.h"

#include "Engine/Texture2D.h"
#include "GameplayTagContainerViewModel.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"

using namespace UE::Online;

class OnlineUserBackendLink : public FOnlineIntegrationTest
{
protected:
	void SetUp() override { StartHost(FBackendConfig::ForProviders({"Epic", "Steam", "Null"})).Enter(); }
};

TEST_F(OnlineUserBackendLink, WritersNotifyOnlyOnARealChange)
{
	UOnlineUserBackendLinkPrivate* Link = Host().MakeLink(Backend("Epic"));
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
		// Alice to ALICE counts 0, because a change of letter case alone is treated as no change,
		// while Alice to Bob counts 1.
		Link->SetNickname(Case.From);
		Link->SetDisplayPictureURL(Case.From);
		Probe.Reset();
		Link->SetNickname(Case.To);
		Link->SetDisplayPictureURL(Case.To);
		EXPECT_EQ(Probe.Count("Nickname"), Case.bNotifies ? 1 : 0);
		EXPECT_EQ(Probe.Count("DisplayPictureURL"), Case.bNotifies ? 1 : 0);
	}

	// None of the next four writes notifies. The login status is already NotLoggedIn, while the
	// account id does change, as read back below, yet stays silent.
	Probe.Reset();
	Link->SetLoginStatus(ECommonUserLoginStatus::NotLoggedIn);
	Link->SetAccountId(FAccountId(EOnlineServices::Epic, 3));
	Link->SetOnlineBackend(Backend("Steam"));
	Link->SetOnlineUser(nullptr);
	EXPECT_EQ(Probe.Total(), 0);
	Link->SetLoginStatus(ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Probe.Count("LoginStatus"), 1);
	EXPECT_EQ(Link->GetAccountId(), FAccountId(EOnlineServices::Epic, 3));

	// The strong pointer keeps the texture from being garbage collected while the test uses it.
	TStrongObjectPtr<UTexture2D> Texture(UTexture2D::CreateTransient(2, 2));
	FPlayerAvatar Avatar;
	Avatar.Texture2D = Texture.Get();
	Link->SetAvatar(Avatar);
	// Setting the same avatar again is no change, so the count stays at 1.
	Link->SetAvatar(Avatar);
	EXPECT_EQ(Probe.Count("Avatar"), 1);
	EXPECT_EQ(Link->GetAvatar().Texture2D, Texture.Get());
}

TEST_F(OnlineUserBackendLink, ComesWithItsTagsAndItsConcreteBackend)
{
	UOnlineUserBackendLinkPrivate* Link = Host().MakeLink(Backend("Steam"));
	ASSERT_NE(Link->GetTagContainer(), nullptr);
	EXPECT_EQ(Link->GetTagContainer()->GetFName(), FName("LinkTags"));
	EXPECT_EQ(Link->GetMutableTagContainer(), Link->GetTagContainer());
	EXPECT_EQ(Link->GetPrivateBackend(), Backend("Steam"));
	EXPECT_EQ(Link->GetLoginStatus(), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_FALSE(Link->GetAccountId().IsValid());
	Link->SetOnlineBackend(nullptr);
	EXPECT_EQ(Link->GetPrivateBackend(), nullptr);
}
