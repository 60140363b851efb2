/*
 * Checks how a running host's session information passes custom settings, profiles and admission
 * on to its backends and to presence. SetUp hosts on Epic and Steam and clears the call log, so
 * each test counts its own calls. Requests are logged as soon as they are made and can be read at
 * once, while the cloud's settings are read after some frames have run. LocalController and
 * CloudSettings enter the host's process as a side effect; a test that has entered another process
 * has to switch back before it uses the host's information.
 */
#include "OnlineIntegrationTestSupport/HostedSessionTest.h"

#include "Engine/World.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "CommonSessionSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "SessionDefinition.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"

using namespace UE::Online;

namespace
{
	// Builds the argument of UpdateCustomSettings from name and value pairs, keeping their order.
	TArray<FCustomOnlineSessionSetting> Settings(std::initializer_list<TPair<const char*, FSchemaVariant>> Values)
	{
		TArray<FCustomOnlineSessionSetting> Out;
		for (const TPair<const char*, FSchemaVariant>& Value : Values)
		{
			Out.Emplace(FName(Value.Key), Value.Value);
		}
		return Out;
	}
}

// A host with its game session on Epic (main) and Steam (mirror), travelled to its map with its
// game-session actor set, changing the session while it runs.
class SessionSettingsScenario : public FHostedSessionTest
{
protected:
	void SetUp() override
	{
		Host = StartPlayer(true, "Host", {"Epic", "Steam"});
		Definition = LoadSessionDefinition(*Host.Process);
		Information = HostSessionDirectly(Host, Definition, "Open", {"Epic", "Steam"});
		ASSERT_NE(Information, nullptr);
		ASSERT_EQ(Information->GetBackends().Num(), 2);
		// Gives calls that hosting left open time to finish, so they do not land in the log after
		// it is cleared below.
		Simulation.RunFrames(2);
		Host.Process->Enter();
		Cloud.ClearCallLog();
	}

	APlayerController* LocalController() const
	{
		// Entering first makes the host's process current both for the lookup and for the call
		// that takes the controller as its argument.
		Host.Process->Enter();
		return Host.Process->GetGameInstance()->GetWorld()->GetFirstPlayerController();
	}

	// What the process asked of the provider's UpdateSessionSettings, in order.
	TArray<FString> SettingsRequests(FName Provider, const FString& Process = FString("Host")) const
	{
		TArray<FString> Out;
		for (const FOnlineCallRecord& Record : Cloud.FindCalls(Provider, FName("UpdateSessionSettings"), Process))
		{
			Out.Add(Record.GetParams());
		}
		return Out;
	}

	TOptional<FSessionSettings> CloudSettings(FName Provider) const
	{
		Host.Process->Enter();
		// Each backend has its own session id, so the key is found through that backend's link;
		// without a link the result is unset.
		const UOnlineSessionBackendLink* Link = Information->GetSessionBackendLink(Host.Process->Backend(Provider));
		return Link ? Cloud.GetSessionSettings(Provider, Cloud.GetSessionKey(Link->GetSessionId())) : TOptional<FSessionSettings>();
	}

	FPlayer Host;
	USessionDefinition* Definition = nullptr;
	USessionInformationPrivate* Information = nullptr;
};

TEST_F(SessionSettingsScenario, CustomSettingsGoToEveryBackendWithOnlyWhatDiffersThereAndComeBack)
{
	// Mode=1 is put on Steam's session alone beforehand, so the two backends differ when the
	// information is updated.
	FSessionSettingsUpdate SteamHasMode;
	SteamHasMode.UpdatedCustomSettings.Add(FName("Mode"), FCustomSessionSetting{FSchemaVariant(int64(1)), ESchemaAttributeVisibility::Public, 0});
	ASSERT_TRUE(UpdateSettings(Host, SteamHasMode, "Steam"));
	Cloud.ClearCallLog();

	// Epic holds neither value and is sent Mode and Map. Steam already holds Mode=1 and is sent
	// Map only.
	Information->UpdateCustomSettings(LocalController(), Settings({{"Mode", int64(1)}, {"Map", "Arena"}}));
	const TArray<FString> Epic = SettingsRequests("Epic");
	const TArray<FString> Steam = SettingsRequests("Steam");
	ASSERT_EQ(Epic.Num(), 1);
	ASSERT_EQ(Steam.Num(), 1);
	EXPECT_TRUE(Epic[0].Contains("Mode=") && Epic[0].Contains("Map=")) << *Epic[0];
	EXPECT_TRUE(!Steam[0].Contains("Mode=") && Steam[0].Contains("Map=")) << *Steam[0] << ": Steam's session already holds Mode";
	EXPECT_TRUE(Epic[0].Contains("SessionName=GameSession"));

	Simulation.RunFrames(3);
	for (const FName Provider : {FName("Epic"), FName("Steam")})
	{
		const TOptional<FSessionSettings> Held = CloudSettings(Provider);
		ASSERT_TRUE(Held.IsSet());
		const FCustomSessionSetting* Map = Held->CustomSettings.Find(FName("Map"));
		EXPECT_TRUE(Map && Map->Data == FSchemaVariant("Arena")) << Provider.GetPlainNameString();
	}
	Host.Process->Enter();
	FCustomOnlineSessionSetting Back;
	EXPECT_TRUE(Information->GetCustomSetting(FName("Map"), Back)) << "the main session's update came back to the information";

	// Nothing differs any more: a request without settings still goes to each backend.
	Cloud.ClearCallLog();
	// Arena is now held on both backends, so the difference is empty, yet one request per backend
	// must still be made.
	Information->UpdateCustomSettings(LocalController(), Settings({{"Map", "Arena"}}));
	ASSERT_EQ(SettingsRequests("Epic").Num(), 1);
	ASSERT_EQ(SettingsRequests("Steam").Num(), 1);
	EXPECT_FALSE(SettingsRequests("Epic")[0].Contains("Map="));
	EXPECT_GE(Cloud.CountCalls("Epic", FName("PartialUpdatePresence")), 1) << "presence is published after the change";
}

TEST_F(SessionSettingsScenario, OnlyTheHostsLocalControllerChangesSettingsOrAdmission)
{
	FPlayer Member = StartPlayer(false, "Member", {"Epic"});
	const FOnlineSessionId MemberId = JoinSession(Member, Host, Information->GetSessionHandle().GetSessionId());
	ASSERT_TRUE(MemberId.IsValid());
	USessionInformationPrivate* MemberInformation = AdoptSession(Member, MemberId);
	Simulation.RunFrames(3);
	Member.Process->Enter();
	// Knowing the host rules out that the member's attempts below are turned down merely because
	// no host is set.
	ASSERT_NE(MemberInformation->GetHost(), nullptr);
	APlayerController* MemberController = Member.Process->GetGameInstance()->GetWorld()->GetFirstPlayerController();
	Cloud.ClearCallLog();

	// A client changes nothing, even with its own local controller.
	MemberInformation->UpdateCustomSettings(MemberController, Settings({{"Map", "Arena"}}));
	MemberInformation->ApplyAllowNewMembers(false);
	// A controller that is no local player's, on the host.
	Host.Process->Enter();
	// The spawned controller belongs to no local player, which sets it apart from the one that
	// LocalController returns.
	APlayerController* Remote = Host.Process->GetGameInstance()->GetWorld()->SpawnActor<APlayerController>();
	Information->UpdateCustomSettings(Remote, Settings({{"Map", "Arena"}}));
	Information->UpdateCustomSettings(nullptr, Settings({{"Map", "Arena"}}));
	// None of the four attempts, two by the member and two on the host, may reach a backend.
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("UpdateSessionSettings")), 0);

	// The host closes its doors on both backends; nothing changes locally and no presence is sent.
	Information->ApplyAllowNewMembers(false);
	EXPECT_EQ(SettingsRequests("Epic").Num(), 1);
	EXPECT_EQ(SettingsRequests("Steam").Num(), 1);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("PartialUpdatePresence")), 0);
	Simulation.RunFrames(3);
	EXPECT_FALSE(CloudSettings("Epic")->bAllowNewMembers);
	EXPECT_FALSE(CloudSettings("Steam")->bAllowNewMembers);
}

TEST_F(SessionSettingsScenario, ProfileGoesToEveryBackendAndSetsTheInviteOnlyMarker)
{
	FFieldNotificationProbe Probe(Information);
	// The profile name changes and notifies within the call, and both requests are logged, before
	// a frame has run.
	Information->ApplyProfile("Private");
	EXPECT_EQ(Information->GetCurrentProfile(), FName("Private"));
	EXPECT_EQ(Probe.Count("CurrentProfile"), 1);
	ASSERT_EQ(SettingsRequests("Epic").Num(), 1);
	ASSERT_EQ(SettingsRequests("Steam").Num(), 1);
	EXPECT_TRUE(SettingsRequests("Steam")[0].Contains("JoinPolicy=InviteOnly")) << *SettingsRequests("Steam")[0];
	Simulation.RunFrames(3);
	EXPECT_EQ(CloudSettings("Epic")->JoinPolicy, ESessionJoinPolicy::InviteOnly);
	EXPECT_EQ(CloudSettings("Steam")->JoinPolicy, ESessionJoinPolicy::InviteOnly);
	for (const char* Provider : {"Epic", "Steam"})
	{
		const FString Account = FString::Printf("Host-%s", Provider);
		// The marker is set with an empty value, so the expected result is an optional holding an
		// empty string, which is not the same as an unset one.
		EXPECT_EQ(PresenceProperty(Provider, Account, "ConsoleInviteOnly"), TOptional<FString>(FString())) << Provider;
		EXPECT_TRUE(PresenceProperty(Provider, Account, "LastGameSessionUpdateTimestampUTC").IsSet()) << Provider;
	}

	Information->ApplyProfile("Open");
	Simulation.RunFrames(3);
	// Open has no invite-only flag, so the key must be gone from presence and not merely hold
	// another value.
	EXPECT_FALSE(PresenceProperty("Epic", "Host-Epic", "ConsoleInviteOnly").IsSet());
	EXPECT_EQ(CloudSettings("Epic")->JoinPolicy, ESessionJoinPolicy::Public);

	// The same profile again is still sent and presence republished, without a field change.
	Host.Process->Enter();
	Cloud.ClearCallLog();
	// The count so far is the baseline, as the probe has already seen the changes to Private and
	// back to Open.
	const int32 ProfileChanges = Probe.Count("CurrentProfile");
	Information->ApplyProfile("Open");
	EXPECT_EQ(Probe.Count("CurrentProfile"), ProfileChanges);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("UpdateSessionSettings")), 2);
	EXPECT_GE(Cloud.CountCalls("Epic", FName("PartialUpdatePresence")), 1);
}

TEST_F(SessionSettingsScenario, GameSessionActorPublishesPresenceEveryTimeItIsSet)
{
	AGameSession* Actor = GameSessionActorOf(Host);
	ASSERT_NE(Actor, nullptr);
	ASSERT_EQ(Information->GetGameSessionActor(), Actor);
	FFieldNotificationProbe Probe(Information);
	Information->SetGameSessionActor(Actor);
	// SetUp already set this actor, so neither call changes the field, but each publishes again:
	// two calls with two writes each give four on Epic.
	Information->SetGameSessionActor(Actor);
	EXPECT_EQ(Probe.Count("GameSessionActor"), 0);
	// Once for the marker and once for the timestamp, on each backend, each time.
	EXPECT_EQ(Cloud.CountCalls("Epic", FName("PartialUpdatePresence")), 4);

	// Without the actor nothing is published.
	Cloud.ClearCallLog();
	Information->SetGameSessionActor(nullptr);
	EXPECT_EQ(Probe.Count("GameSessionActor"), 1);
	// The profile is applied without an actor, so no presence may follow from it on either
	// backend.
	Information->ApplyProfile("Open");
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("PartialUpdatePresence")), 0);
}

TEST_F(SessionSettingsScenario, SessionWithoutBackendsMergesSettingsAtOnce)
{
	USessionInformationPrivate* Offline = Host.Process->Keep(NewObject<USessionInformationPrivate>(Sessions(Host)));
	// The host user is needed even without backends, since only the host's local controller may
	// change settings.
	Offline->SetHostUser(Host.User->GetOnlineUserInfo());
	ASSERT_NE(Offline->GetHost(), nullptr);
	FFieldNotificationProbe Probe(Offline);
	// With no backend to answer, the values are merged inside the call, so the probe can be read
	// without running frames.
	Offline->UpdateCustomSettings(LocalController(), Settings({{"Map", "Arena"}, {"Mode", int64(2)}}));
	EXPECT_EQ(Probe.Count("CustomSettings"), 1) << "one notification for the whole call";
	Offline->UpdateCustomSettings(LocalController(), Settings({{"Map", "Arena"}}));
	EXPECT_EQ(Probe.Count("CustomSettings"), 1) << "an equal value changes nothing";
	Offline->UpdateCustomSettings(LocalController(), Settings({{"Map", "Docks"}}));
	EXPECT_EQ(Probe.Count("CustomSettings"), 2);
	FCustomOnlineSessionSetting Map;
	ASSERT_TRUE(Offline->GetCustomSetting(FName("Map"), Map));
	EXPECT_EQ(Map.Data, FSchemaVariant("Docks"));
	// The whole exchange stayed local: neither settings nor presence were sent to a provider.
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("UpdateSessionSettings")), 0);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("PartialUpdatePresence")), 0);
}
