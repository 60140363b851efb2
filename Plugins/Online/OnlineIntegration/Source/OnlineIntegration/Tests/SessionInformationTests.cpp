/*
 * Checks how a session information keeps its member list in step with player states, session
 * services and telemetry. The fixture hosts a session on Epic, adopts it as the main one and links
 * a second backend, Null, so a test starts with the host as the one member. Members arrive from
 * two sides: the game adds player states, and the services report accounts through session
 * updates. Resolving an account and registering it take simulated frames, so tests run some before
 * they read the members, the change notifications and the recorded service calls.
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

#include "GameFramework/PlayerController.h"
#include "HAL/IConsoleManager.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"

using namespace UE::Online;

// A host with its game session on Epic and a backend without sessions (Null).
class SessionInformation : public FSessionInformationTest
{
protected:
	void SetUp() override
	{
		// Null has to exist before the player starts, because the player's process is started with
		// a backend for it and signs in there.
		Cloud.AddProvider(FName("Null"), ~EOnlineInterfaces::Sessions);
		Host = StartPlayer(true, "Host", {"Epic", "Null"});
		Information = AdoptSession(Host, HostSession(Host));
		// The same session seen as a mirror on a backend that has no sessions interface.
		Information->AddSessionBackend(Sessions(Host)->CreateSessionBackendLink(FOnlineSessionId(EOnlineServices::Null, 1)), false, nullptr);
		// Accounts without a process of their own: tests bring these players in through remote
		// player states or through account ids in an update.
		for (const char* Name : {"Ann", "Bob", "Cid"})
		{
			Cloud.AddAccount(FName("Epic"), Name);
		}
	}

	// The count is cumulative over the test, so a second registration reads as 2 and not as 1.
	int32 Registrations(const char* Call) const { return Cloud.CountCalls(FName("Epic"), FName(Call)); }

	FPlayer Host;
	USessionInformationPrivate* Information = nullptr;
};

TEST_F(SessionInformation, PlayersAddedByTheGameAreRegisteredOnEveryBackendWithSessions)
{
	ASSERT_EQ(Information->GetBackends().Num(), 2);
	APlayerState* Ann = SpawnRemotePlayerState(Host, "Ann");
	FFieldNotificationProbe Probe(Information);

	// The member exists and is announced at once, while its online user is only expected after the
	// frames below.
	USessionMemberInformation* Member = Information->AddSessionMember(Ann);
	ASSERT_NE(Member, nullptr);
	EXPECT_EQ(Member->GetPlayerState(), Ann);
	EXPECT_EQ(Probe.Count("Members"), 1);
	Simulation.RunFrames(10);
	ASSERT_NE(Member->GetOnlineUserInfo(), nullptr) << "the player's account is resolved";
	EXPECT_EQ(Registrations("AddSessionMember"), 1) << "once, on Epic; Null has no sessions";
	// The two are the host, who is in the session from its creation, and Ann.
	EXPECT_EQ(Cloud.GetSessionMembers(FName("Epic"), Cloud.GetSessionKey(Information->GetSessionHandle().GetSessionId())).Num(), 2);

	// The same player state again: the same member, nothing appended, registered again.
	Probe.Reset();
	// No frames are needed before the call count is read this time, because Ann's account is
	// already resolved.
	EXPECT_EQ(Information->AddSessionMember(Ann), Member);
	EXPECT_EQ(Probe.Count("Members"), 0);
	EXPECT_EQ(Registrations("AddSessionMember"), 2);
	EXPECT_EQ(Information->FindMember(AccountId("Epic", "Ann")), Member);
	EXPECT_EQ(Information->AddSessionMember(nullptr), nullptr);

	// Removing it unregisters it once its account is resolved.
	Information->RemoveSessionMember(Ann);
	// The member leaves the list immediately; the call to the services is only expected after some
	// frames.
	EXPECT_EQ(Information->FindMember(AccountId("Epic", "Ann")), nullptr);
	Simulation.RunFrames(5);
	EXPECT_EQ(Registrations("RemoveSessionMember"), 1);
}

TEST_F(SessionInformation, MembersFromTheServicesTakeTheirPlayersStateOnlyWhenFree)
{
	// Stands for a notice from the services: it carries account ids only, so the members made from
	// it start without a player state.
	FSessionUpdate Joined;
	Joined.AddedSessionMembers = {AccountId("Epic", "Ann"), AccountId("Epic", "Bob")};
	Information->HandleSessionUpdated(Joined, BackendOf(Host));
	Simulation.RunFrames(10);
	USessionMemberInformation* AnnMember = Information->FindMember(AccountId("Epic", "Ann"));
	ASSERT_NE(AnnMember, nullptr);
	ASSERT_NE(AnnMember->GetOnlineUserInfo(), nullptr);
	EXPECT_EQ(AnnMember->GetPlayerState(), nullptr);

	APlayerState* Ann = SpawnRemotePlayerState(Host, "Ann");
	// The match is made by account: Ann's player state carries the same id as the member, whose
	// player state is still empty.
	EXPECT_EQ(Information->AddSessionMember(Ann), AnnMember) << "the services' member is reused";
	EXPECT_EQ(AnnMember->GetPlayerState(), Ann);

	// A second player state of the same account never takes a member with a live player state.
	APlayerState* AnnAgain = SpawnRemotePlayerState(Host, "Ann");
	USessionMemberInformation* Other = Information->AddSessionMember(AnnAgain);
	EXPECT_NE(Other, AnnMember);
	// The host, Ann, Bob and the second Ann: the list can hold two members of one account while
	// both player states are live.
	EXPECT_EQ(Information->GetMembers().Num(), 4);

	// An id of another kind never matches an account, whatever its bytes.
	APlayerState* Legacy = Host.Process->GetGameInstance()->GetWorld()->SpawnActor<APlayerState>();
	// Wraps the very bytes of Bob's account id as an id of another kind, so only the kind can tell
	// the two apart.
	Legacy->SetUniqueId(FUniqueNetIdRepl::MakeOtherId(FName("EPIC"), ToUniqueNetId(AccountId("Epic", "Bob")).GetReplicationData()));
	EXPECT_EQ(USessionInformation::GetPlayerStateAccountId(Legacy), FAccountId());
	USessionMemberInformation* LegacyMember = Information->AddSessionMember(Legacy);
	EXPECT_NE(LegacyMember, Information->FindMember(AccountId("Epic", "Bob")));
	// Order of arrival gives the index: host 0, Ann 1, Bob 2. The later members are appended and
	// do not shift him.
	EXPECT_EQ(Information->FindMemberIndex(AccountId("Epic", "Bob")), 2);
	EXPECT_EQ(Information->FindMemberIndex(AccountId("Epic", "Cid")), INDEX_NONE);
	EXPECT_EQ(Information->FindMemberIndex(FAccountId()), INDEX_NONE) << "the invalid id matches no player state without an account";
}

// Traces the member count against the values raised: 1 to 2 reports multiplayer, 2 to 3 and back
// reports nothing, and 2 to 1 reports off.
TEST_F(SessionInformation, TelemetryFollowsTheSecondMemberAndTheLastButOne)
{
	USessionTelemetryRecorder* Recorder = RecordTelemetry(Host);
	ASSERT_EQ(Information->GetMembers().Num(), 1);
	APlayerState* Ann = SpawnRemotePlayerState(Host, "Ann");
	APlayerState* Bob = SpawnRemotePlayerState(Host, "Bob");
	// Has a player state and an account but is never added, so removing it must leave the count,
	// and with it the telemetry, alone.
	APlayerState* Nobody = SpawnRemotePlayerState(Host, "Cid");

	Information->AddSessionMember(Ann);
	Information->AddSessionMember(Bob);
	Information->RemoveSessionMember(Nobody);
	Information->RemoveSessionMember(Bob);
	EXPECT_EQ(Recorder->Values, (TArray<EOnlineSessionFeatureType>{EOnlineSessionFeatureType::OSFT_OnlineMultiplayer}))
		<< "a third member and its leaving raise nothing, nor removing a player no member holds";
	Information->RemoveSessionMember(Ann);
	EXPECT_EQ(Recorder->Values.Last(), EOnlineSessionFeatureType::OSFT_Off);

	// With the crossplay variable on, the second member reports crossplay (also when reused).
	IConsoleManager::Get().RegisterConsoleVariable("Session.CustomAttribute.AllowedCrossPlay", true, "");
	Information->AddSessionMember(Ann);
	EXPECT_EQ(Recorder->Values.Last(), EOnlineSessionFeatureType::OSFT_Crossplay);
	// The count stays at two, yet the report is repeated. The four values are multiplayer, off,
	// crossplay and crossplay.
	Information->AddSessionMember(Ann);
	EXPECT_EQ(Recorder->Values.Num(), 4);
}

TEST_F(SessionInformation, CustomSettingsAndHandleOfAnEmptyInformation)
{
	// Has no backend link at all, unlike the information from SetUp, which it replaces as the
	// host's game session.
	USessionInformationPrivate* Empty = NewObject<USessionInformationPrivate>(Sessions(Host));
	Host.User->SetGameSession(Empty);
	EXPECT_FALSE(Empty->GetSessionHandle().IsValid());
	EXPECT_EQ(Empty->GetSessionHandle().GetBackend(), nullptr);
	// Filled with recognisable values beforehand, to show that a failed lookup leaves the caller's
	// setting untouched.
	FCustomOnlineSessionSetting Out(FName("Kept"), FSchemaVariant(int64(7)));
	EXPECT_FALSE(Empty->GetCustomSetting(FName("Map"), Out));
	EXPECT_EQ(Out.Name, FName("Kept"));
	EXPECT_EQ(Out.Data.GetInt64(), 7);
	EXPECT_FALSE(Empty->IsOnlineSession());
	EXPECT_EQ(Empty->FindMember(AccountId("Epic", "Ann")), nullptr);
	EXPECT_FALSE(Host.User->IsSessionHost()) << "a game session without a host";
	// Without any game session the answer is the same as with one that has no host.
	Host.User->SetGameSession(nullptr);
	EXPECT_FALSE(Host.User->IsSessionHost());
}
