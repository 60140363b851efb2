#include "SessionInformationTestSupport.h"

#include "MVVMTestProbe.h"

class SessionMemberInformation : public FSessionInformationTest
{
protected:
	void SetUp() override { Host = StartPlayer("Host", "HostPlayer"); }
	FPlayer Host;
};

TEST_F(SessionMemberInformation, SettersNotifyRealChangesOnly)
{
	USessionMemberInformation* Member = NewObject<USessionMemberInformation>(Sessions());
	Member->AddToRoot();
	FFieldNotificationProbe Probe(Member);
	Member->SetPlatformAvatarURL("https://Pics/A.png");
	Member->SetPlatformAvatarURL("https://pics/a.png");
	EXPECT_EQ(Member->GetPlatformAvatarURL(), "https://Pics/A.png") << "a change of case alone is not stored";
	Member->SetPlayingPlatformName(FName("Steam"));
	Member->SetPlayingPlatformName(FName("Steam"));
	Member->SetOnlineUserInfo(Host.User->GetOnlineUserInfo());
	Member->SetOnlineUserInfo(Host.User->GetOnlineUserInfo());
	EXPECT_EQ(Probe.GetOrder(), (TArray<FName>{FName("PlatformAvatarURL"), FName("PlayingPlatformName"), FName("OnlineUserInfo")}));
	Member->RemoveFromRoot();
}

TEST_F(SessionMemberInformation, ProfileScreenOfTheMembersPrimaryAccount)
{
	USessionMemberInformation* Member = NewObject<USessionMemberInformation>(Sessions());
	Member->AddToRoot();
	Member->ShowProfileUI();
	EXPECT_EQ(Cloud.CountCalls(FName("Epic"), FName("ShowUserProfile")), 0) << "no online user";
	Member->SetOnlineUserInfo(Host.User->GetOnlineUserInfo());
	Member->ShowProfileUI();
	const TArray<UE::Online::FOnlineCallRecord> Calls = Cloud.FindCalls(FName("Epic"), FName("ShowUserProfile"));
	ASSERT_EQ(Calls.Num(), 1);
	Member->RemoveFromRoot();
}
