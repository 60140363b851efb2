#include "CommonSessionSubsystem.h"
#include "CommonSessionTags.h"
#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "OnlineFriend.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionInformation.h"

using namespace UE::Online;

// bob hosts a game session; alice, on a client, is his friend and reads his presence.
class FriendSessionScenario : public FSessionInformationTest
{
protected:
	void SetUp() override
	{
		Bob = StartPlayer(true, "bob");
		BobSession = HostSession(Bob);
		ASSERT_TRUE(BobSession.IsValid());
		SessionKey = Cloud.GetSessionKey(BobSession);
		Alice = StartPlayer(false, "alice");
		Cloud.MakeFriends("Epic", "alice-Epic", "bob-Epic");
		RunSeconds(0.2f);
		Alice.Process->Enter();
		ASSERT_EQ(Alice.User->GetFriends().Num(), 1);
		Friend = Alice.User->GetFriends()[0];
		Epic = Alice.Process->Backend("Epic");
	}

	// bob's presence as alice's services report it, with those properties.
	void RaisePresence(TMap<FString, FString> Properties, uint8 Status = 1)
	{
		Alice.Process->Enter();
		TSharedRef<FUserPresence> Presence = MakeShared<FUserPresence>();
		Presence->AccountId = AccountOf(Bob);
		Presence->Status = static_cast<EUserPresenceStatus>(Status);
		Presence->StatusString = "Ready";
		Presence->Properties = std::move(Properties);
		Cloud.RaiseEvent(Alice.Process->GetContext(), "Epic", FPresenceUpdated{AccountOf(Alice), Presence});
		RunSeconds(0.2f);
		Alice.Process->Enter();
	}

	int32 FindCalls() const { return Cloud.CountCalls("Epic", "FindSessions", Alice.Process->GetName()); }

	bool InBobsSession() const
	{
		const USessionInformation* Session = Friend->GetGameSession();
		if (!Session)
		{
			return false;
		}
		for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Session->GetBackends())
		{
			if (Link && Cloud.GetSessionKey(Link->GetSessionId()) == SessionKey)
			{
				return true;
			}
		}
		return false;
	}

	FString Seconds(const FDateTime& Time) const { return FString::Printf("%lld", static_cast<long long>(Time.ToUnixTimestamp())); }

	FPlayer Bob;
	FPlayer Alice;
	FOnlineSessionId BobSession;
	uint64 SessionKey = 0;
	UOnlineFriend* Friend = nullptr;
	UOnlineIntegrationBackend* Epic = nullptr;
};

TEST_F(FriendSessionScenario, OnAFindFriendBackendANewerTimestampFindsTheFriendsSessionAgain)
{
	Epic->AddTraitTag(FSessionTraitTags::HasFindFriendSessionSupport);

	// Without a session yet, any presence looks for one.
	RaisePresence({});
	EXPECT_EQ(FindCalls(), 2) << "the friend search, then the resolve of what it found";
	ASSERT_TRUE(InBobsSession());
	const FDateTime Known = Friend->GetGameSession()->GetLastUpdateTimestampUtc();

	// With one: no timestamp, or one not later than what alice knows, looks for nothing.
	Cloud.ClearCallLog();
	RaisePresence({});
	RaisePresence({{"LastGameSessionUpdateTimestampUTC", Seconds(Known)}});
	RaisePresence({{"lastgamesessionupdatetimestamputc", "-99999999999999999999999"}});
	EXPECT_EQ(FindCalls(), 0);

	// A later one, or one past the calendar's end, finds it again.
	RaisePresence({{"LastGameSessionUpdateTimestampUTC", Seconds(Known + FTimespan::FromSeconds(5))}});
	EXPECT_EQ(FindCalls(), 2);
	Cloud.ClearCallLog();
	RaisePresence({{"LastGameSessionUpdateTimestampUTC", "99999999999999999999999"}});
	EXPECT_EQ(FindCalls(), 2);
	EXPECT_TRUE(InBobsSession());

	// Discovery switched off on the backend: nothing, whatever the presence says.
	Cloud.ClearCallLog();
	Epic->AddTraitTag(FSessionTraitTags::HasSessionDiscoveryDisabled);
	Friend->GetGameSession()->MarkAsGarbage();
	RaisePresence({{"SessionId-Epic", UCommonSessionSubsystem::OnlineSessionIdToString(Cloud.GetSessionId("Epic", SessionKey))}});
	EXPECT_EQ(FindCalls(), 0);
}

TEST_F(FriendSessionScenario, OnOtherBackendsThePublishedSessionIdIsResolvedAndInviteOnlyDropsTheSession)
{
	const FString IdText = UCommonSessionSubsystem::OnlineSessionIdToString(Cloud.GetSessionId("Epic", SessionKey));

	// Another provider's key is not this backend's.
	RaisePresence({{"SessionId-Steam", IdText}});
	EXPECT_EQ(FindCalls(), 0);
	EXPECT_EQ(Friend->GetGameSession(), nullptr);

	RaisePresence({{"sessionid-epic", IdText}});
	ASSERT_TRUE(InBobsSession());
	// Kept, to see it refreshed after the friend lets go of it.
	USessionInformation* Session = Alice.Process->Keep(Friend->GetGameSession());

	// Invite-only: the session is refreshed and dropped, and the id beside it is not read.
	Cloud.ClearCallLog();
	Session->RefreshCachedData(FDateTime(0));
	RaisePresence({{"ConsoleInviteOnly", ""}, {"SessionId-Epic", IdText}});
	EXPECT_EQ(Friend->GetGameSession(), nullptr);
	EXPECT_GT(Session->GetLastUpdateTimestampUtc(), FDateTime(0));
	EXPECT_EQ(FindCalls(), 0);

	// An id that names no session resolves to none.
	RaisePresence({{"SessionId-Epic", IdText}});
	ASSERT_TRUE(InBobsSession());
	RaisePresence({{"SessionId-Epic", "Epic:not-a-session"}});
	EXPECT_EQ(Friend->GetGameSession(), nullptr);
}

TEST_F(FriendSessionScenario, PresenceRecordsAreClampedAndCaseOnlyChangesNotified)
{
	RaisePresence({}, 7);
	UOnlineUserPresence* Presence = Friend->GetPresence(Epic);
	ASSERT_NE(Presence, nullptr);
	EXPECT_EQ(Presence->GetStatus(), EOnlineUserPresenceStatus::Unknown);
	EXPECT_EQ(Friend->GetPresenceJoinability(Epic), EOnlineUserPresenceJoinability::Unknown);
	EXPECT_TRUE(Friend->IsPlayingThisGame() == (Presence->GetGameStatus() == EOnlineUserPresenceGameStatus::PlayingThisGame));

	FFieldNotificationProbe Probe(Presence);
	FFieldNotificationProbe FriendProbe(Friend);
	RaisePresence({{"Mode", "Duel"}}, 1);
	EXPECT_EQ(Friend->GetPresence(Epic), Presence) << "a second record updates the same presence";
	EXPECT_EQ(Probe.Count("Status"), 1);
	EXPECT_EQ(Probe.Count("StatusString"), 0) << "the same status text";
	EXPECT_EQ(FriendProbe.Count("PresenceMap"), 0);
	EXPECT_EQ(Presence->GetProperties().Num(), 1);

	// A backend the friend has no presence on.
	EXPECT_EQ(Friend->GetPresenceStatus(nullptr), EOnlineUserPresenceStatus::Offline);
	EXPECT_EQ(Friend->GetPresenceGameStatus(nullptr), EOnlineUserPresenceGameStatus::Unknown);
	EXPECT_EQ(Friend->GetRelationshipForBackend(nullptr), EOnlineRelationship::NotFriend);
}

TEST_F(FriendSessionScenario, ARefreshOnAFindFriendBackendLooksEveryFriendsSessionUp)
{
	Epic->AddTraitTag(FSessionTraitTags::HasFindFriendSessionSupport);
	Cloud.ClearCallLog();
	Alice.Process->Users()->RefreshFriends();
	RunSeconds(0.2f);
	Alice.Process->Enter();
	EXPECT_EQ(FindCalls(), 2);
	EXPECT_TRUE(InBobsSession());

	// Without the trait nothing is looked up.
	Epic->ClearTraitTag(FSessionTraitTags::HasFindFriendSessionSupport);
	Cloud.ClearCallLog();
	Alice.Process->Users()->RefreshFriends();
	RunSeconds(0.2f);
	EXPECT_EQ(FindCalls(), 0);
}
