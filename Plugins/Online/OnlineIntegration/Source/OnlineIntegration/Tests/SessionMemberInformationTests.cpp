/*
 * Checks a single session member on its own, created directly and not through a session's member
 * list. Its setters are called twice in a row while a probe records the notifications, and its
 * profile screen is requested before and after it has an online user. The signed-in host supplies
 * that online user, and the simulated Epic services record the resulting calls.
 */
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"

#include "CommonSessionSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineSessionBackendLink.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"

#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"

// One signed-in player is enough here, as no session is hosted or joined.
class SessionMemberInformation : public FSessionInformationTest
{
protected:
	void SetUp() override { Host = StartPlayer(true, "Host"); }
	FPlayer Host;
};

TEST_F(SessionMemberInformation, SettersNotifyRealChangesOnly)
{
	USessionMemberInformation* Member = Host.Process->Keep(NewObject<USessionMemberInformation>(Sessions(Host)));
	FFieldNotificationProbe Probe(Member);
	Member->SetPlatformAvatarURL("https://Pics/A.png");
	// Differs from the stored address in case only, which counts as the same value and raises no
	// notification.
	Member->SetPlatformAvatarURL("https://pics/a.png");
	EXPECT_EQ(Member->GetPlatformAvatarURL(), "https://Pics/A.png") << "a change of case alone is not stored";
	Member->SetPlayingPlatformName(FName("Steam"));
	Member->SetPlayingPlatformName(FName("Steam"));
	Member->SetOnlineUserInfo(Host.User->GetOnlineUserInfo());
	Member->SetOnlineUserInfo(Host.User->GetOnlineUserInfo());
	// Six calls leave three notifications, one for the first call of each setter, in the order of
	// the calls.
	EXPECT_EQ(Probe.GetOrder(), (TArray<FName>{FName("PlatformAvatarURL"), FName("PlayingPlatformName"), FName("OnlineUserInfo")}));
}

TEST_F(SessionMemberInformation, ProfileScreenOfTheMembersPrimaryAccount)
{
	USessionMemberInformation* Member = Host.Process->Keep(NewObject<USessionMemberInformation>(Sessions(Host)));
	// Without an online user there is no account to show, so the request ends before it reaches
	// the services.
	Member->ShowProfileUI();
	EXPECT_EQ(Cloud.CountCalls(FName("Epic"), FName("ShowUserProfile")), 0) << "no online user";
	Member->SetOnlineUserInfo(Host.User->GetOnlineUserInfo());
	Member->ShowProfileUI();
	const TArray<UE::Online::FOnlineCallRecord> Calls = Cloud.FindCalls(FName("Epic"), FName("ShowUserProfile"));
	// The earlier request is not kept and replayed once the user is set: only the second one
	// arrives.
	ASSERT_EQ(Calls.Num(), 1);
}
