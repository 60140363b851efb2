/*
 * Runs a session information object in a host process and another in a member process, and checks
 * how changes travel between them. The first fixture hosts a session, joins it from the second
 * process and adopts it on both sides, so each test starts with two members and two public
 * settings. A change made on one side becomes visible on the other only after simulation frames
 * have run, which is why each test acts, runs frames, then enters the process it wants to read.
 * The last fixture uses a host alone and follows the periodic recent-players report through a map
 * load, missing prerequisites and the end of the information.
 */
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"

#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"
#include "OnlineSubsystemInMemory.h"
#include "OnlineSubsystemModule.h"
#include "OnlineUserInfo.h"

using namespace UE::Online;

namespace
{
	// Gives each value public visibility, because the member takes in public settings only; a test
	// that needs a private one has to add it to the map itself.
	FCustomSessionSettingsMap Settings(std::initializer_list<TPair<const char*, FSchemaVariant>> Values)
	{
		FCustomSessionSettingsMap Out;
		for (const TPair<const char*, FSchemaVariant>& Value : Values)
		{
			Out.Add(FName(Value.Key), FCustomSessionSetting{Value.Value, ESchemaAttributeVisibility::Public, 0});
		}
		return Out;
	}
}

// A host and a member process, each with its own session information of the host's session;
// they see each other's changes only through the in-memory services.
class SessionInformationScenario : public FSessionInformationTest
{
protected:
	// The order matters: the session must exist on the host before the member can join it, and the
	// member adopts its information only after frames have carried the join through. The second
	// run of frames lets both sides settle before a test body starts.
	void SetUp() override
	{
		Host = StartPlayer(true, "Host");
		Member = StartPlayer(false, "Member");
		AddAccount("Epic", "Guest");
		// The map, the mode of 2 and the limit of 8 are the starting values that the tests below
		// compare against or change.
		const FOnlineSessionId HostId = HostSession(Host, Settings({{"Map", "Arena"}, {"Mode", int64(2)}}), 8);
		HostInformation = AdoptSession(Host, HostId);
		const FOnlineSessionId MemberId = JoinSession(Member, Host, HostId);
		Simulation.RunFrames(5);
		MemberInformation = AdoptSession(Member, MemberId);
		Simulation.RunFrames(5);
	}

	FPlayer Host;
	FPlayer Member;
	USessionInformationPrivate* HostInformation = nullptr;
	USessionInformationPrivate* MemberInformation = nullptr;
};

TEST_F(SessionInformationScenario, EachSideSeesTheHostAndTheMembers)
{
	Host.Process->Enter();
	// Two entries are expected although the host never added the member by hand: the second one
	// came from the update that the join caused.
	ASSERT_EQ(HostInformation->GetMembers().Num(), 2) << "the join reached the host as a session update";
	EXPECT_NE(HostInformation->FindMember(AccountOf(Member)), nullptr);
	EXPECT_TRUE(Host.User->IsSessionHost());

	Member.Process->Enter();
	ASSERT_EQ(MemberInformation->GetMembers().Num(), 2);
	USessionMemberInformation* HostMember = MemberInformation->GetHost();
	ASSERT_NE(HostMember, nullptr);
	EXPECT_EQ(HostMember, MemberInformation->FindMember(AccountOf(Host)));
	// The host comes first in the member's list as well, although this process belongs to the
	// other player.
	EXPECT_EQ(MemberInformation->GetMembers()[0], HostMember);
	EXPECT_FALSE(Member.User->IsSessionHost());
	EXPECT_EQ(MemberInformation->GetNumMaxConnections(), 8);
}

TEST_F(SessionInformationScenario, APlayerTheHostAddsReachesTheMemberThroughTheServices)
{
	APlayerState* Guest = SpawnRemotePlayerState(Host, "Guest");
	// The returned pointer is kept so that the test can later tell the same entry from a second
	// one made for the same account.
	USessionMemberInformation* GuestOnHost = HostInformation->AddSessionMember(Guest);
	ASSERT_NE(GuestOnHost, nullptr);
	Simulation.RunFrames(10);

	Host.Process->Enter();
	EXPECT_EQ(HostInformation->GetMembers().Num(), 3);
	// The add goes out to the services and comes back to the host as an update. The count of 3
	// together with the unchanged pointer shows that the returning update is matched by account
	// and does not create a duplicate.
	EXPECT_EQ(HostInformation->FindMember(AccountId("Epic", "Guest")), GuestOnHost) << "the host's own update finds the member it added";
	EXPECT_NE(GuestOnHost->GetOnlineUserInfo(), nullptr);

	Member.Process->Enter();
	ASSERT_EQ(MemberInformation->GetMembers().Num(), 3);
	USessionMemberInformation* GuestOnMember = MemberInformation->FindMember(AccountId("Epic", "Guest"));
	ASSERT_NE(GuestOnMember, nullptr);
	EXPECT_EQ(GuestOnMember->GetPlayerState(), nullptr) << "the member process has no player state of the guest";

	// The host's removal leaves the member's information through the services, too.
	Host.Process->Enter();
	// Removal is by player state, so the guest's actor must still be the one that was passed to
	// the add.
	HostInformation->RemoveSessionMember(Guest);
	Simulation.RunFrames(10);
	Member.Process->Enter();
	EXPECT_EQ(MemberInformation->FindMember(AccountId("Epic", "Guest")), nullptr);
	EXPECT_EQ(MemberInformation->GetMembers().Num(), 2);
	Host.Process->Enter();
	// Checks the roster held by the services as well as the two local lists: it went from 2 to 3
	// with the guest and has to be back at 2.
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", Cloud.GetSessionKey(HostInformation->GetSessionHandle().GetSessionId())).Num(), 2);
}

TEST_F(SessionInformationScenario, SettingsTheHostChangesAreMergedOnTheMember)
{
	Member.Process->Enter();
	// The probe and the three delegates are attached after the set-up has finished, so the first
	// arrival of the map and mode settings is not counted.
	FFieldNotificationProbe Probe(MemberInformation);
	// One array is shared by the three callbacks, so it records the order between the delegates
	// and not just what each of them received.
	TArray<FString> Order;
	MemberInformation->AddOnSessionAttributesRemovedDelegate(FOnSessionAttributesRemoved::FDelegate::CreateLambda([&](const TArray<FName>& Names)
	{
		for (const FName& Name : Names)
		{
			Order.Add("removed " + Name.ToString());
		}
	}));
	MemberInformation->AddOnSessionAttributesAddedDelegate(FOnSessionAttributesAdded::FDelegate::CreateLambda([&](const TArray<FCustomOnlineSessionSetting>& Added)
	{
		for (const FCustomOnlineSessionSetting& Setting : Added)
		{
			Order.Add("added " + Setting.Name.ToString() + "=" + Setting.Data.ToLogString());
		}
	}));
	MemberInformation->AddOnSessionAttributesUpdatedDelegate(FOnSessionAttributesUpdated::FDelegate::CreateLambda([&](const TArray<FCustomOnlineSessionSetting>& Updated)
	{
		for (const FCustomOnlineSessionSetting& Setting : Updated)
		{
			Order.Add("updated " + Setting.Name.ToString() + "=" + Setting.Data.ToLogString());
		}
	}));

	// Starting from Map=Arena and Mode=2, this one update removes Map, changes Mode to 3, adds
	// Ranked and a private HostOnly, and raises the limit from 8 to 12. The member should report
	// three changes, since HostOnly is left out.
	FSessionSettingsUpdate Mutations;
	Mutations.UpdatedCustomSettings = Settings({{"Mode", int64(3)}, {"Ranked", true}});
	Mutations.UpdatedCustomSettings.Add(FName("HostOnly"), FCustomSessionSetting{FSchemaVariant("secret"), ESchemaAttributeVisibility::Private, 0});
	Mutations.RemovedCustomSettings.Add(FName("Map"));
	Mutations.NumMaxConnections = 12;
	ASSERT_TRUE(UpdateSettings(Host, std::move(Mutations)));
	Simulation.RunFrames(3);

	Member.Process->Enter();
	EXPECT_EQ(Order, (TArray<FString>{"removed Map", "added Ranked=Bool:true", "updated Mode=Int64:3"}));
	// Three delegates fire for the update, but the field notification is sent once for the whole
	// merge, so a bound view refreshes a single time.
	EXPECT_EQ(Probe.Count("CustomSettings"), 1);
	EXPECT_EQ(MemberInformation->GetNumMaxConnections(), 12);
	FCustomOnlineSessionSetting Setting;
	EXPECT_FALSE(MemberInformation->GetCustomSetting(FName("HostOnly"), Setting)) << "a setting that is not public is not taken in";
	EXPECT_FALSE(MemberInformation->GetCustomSetting(FName("Map"), Setting));
	ASSERT_TRUE(MemberInformation->GetCustomSetting(FName("Ranked"), Setting));
	EXPECT_EQ(Setting.Name, FName("Ranked"));
	EXPECT_TRUE(Setting.Data.GetBoolean());

	// The host's own information follows the same update.
	Host.Process->Enter();
	ASSERT_TRUE(HostInformation->GetCustomSetting(FName("Mode"), Setting));
	EXPECT_EQ(Setting.Data.GetInt64(), 3);
	EXPECT_EQ(HostInformation->GetNumMaxConnections(), 12);
}

// The host's recent-players report to the legacy subsystem, every ten seconds for as long as
// the session information lives, across a map load.
class RecentPlayersScenario : public FSessionInformationTest
{
};

// Each round changes one condition and then runs about ten seconds, so the number of reports shows
// whether that condition alone stops or allows the report.
TEST_F(RecentPlayersScenario, ReportedEveryTenSecondsAcrossTravel)
{
	FPlayer Host = StartPlayer(true, "Host");
	USessionInformationPrivate* Information = AdoptSession(Host, HostSession(Host));
	AddAccount("Epic", "Ann");
	AddAccount("Epic", "Bob");
	Host.Process->Enter();
	FOnlineSubsystemInMemory* Epic = FOnlineSubsystemModule::Get().AddInMemorySubsystem(FName("EPIC"));
	// The report is made under this id, which belongs to local player 0; clearing it further down
	// is enough to stop the reports.
	Epic->SetUniquePlayerId(0, std::make_shared<const FUniqueNetId>(FName("EPIC"), FString("host-epic-id")));
	// The host's own player (a local controller) is never reported.
	Information->AddSessionMember(Host.Process->GetGameInstance()->GetFirstLocalPlayerController()->PlayerState);
	Information->AddSessionMember(SpawnRemotePlayerState(Host, "Ann"));

	// The two runs bracket the ten-second period: nothing at 9.8 seconds, one report at 10.2. The
	// margin keeps the check independent of the exact frame on which the timer fires.
	RunSeconds(9.8f);
	EXPECT_TRUE(Epic->GetRecentPlayersReports().IsEmpty());
	RunSeconds(0.4f);
	ASSERT_EQ(Epic->GetRecentPlayersReports().Num(), 1);
	const FOnlineSubsystemInMemory::FRecentPlayersReport& Report = Epic->GetRecentPlayersReports()[0];
	EXPECT_EQ(Report.UserId->ToString(), "host-epic-id");
	EXPECT_TRUE(Report.ListName.IsEmpty());
	ASSERT_EQ(Report.Players.Num(), 1);
	EXPECT_EQ(Report.Players[0].UserId->ToString(), ToUniqueNetId(AccountId("Epic", "Ann")).ToString());

	// A map load ends the old world's players; the timer goes on for the new world's.
	Host.Process->Enter();
	ASSERT_TRUE(Host.Process->GetGameInstance()->GetWorld()->ServerTravel("/Game/Maps/Arena?listen", true));
	Simulation.RunFrames(2);
	Information->AddSessionMember(SpawnRemotePlayerState(Host, "Bob"));
	// The clock now stands a little past 20 seconds, so exactly one more report is due. It names
	// Bob alone, which shows that Ann went away with the old world while the information and its
	// timer stayed.
	RunSeconds(10.0f);
	ASSERT_EQ(Epic->GetRecentPlayersReports().Num(), 2);
	ASSERT_EQ(Epic->GetRecentPlayersReports()[1].Players.Num(), 1);
	EXPECT_EQ(Epic->GetRecentPlayersReports()[1].Players[0].UserId->ToString(), ToUniqueNetId(AccountId("Epic", "Bob")).ToString());

	// Without a selected player, a signed-in id or the legacy subsystem nothing is reported.
	Host.Process->Enter();
	Information->RemoveSessionMember(Information->FindMember(AccountId("Epic", "Bob"))->GetPlayerState());
	RunSeconds(10.0f);
	EXPECT_EQ(Epic->GetRecentPlayersReports().Num(), 2);
	// With Ann back there is someone to report again, so the cleared id on the next line is the
	// only thing left that can hold the report back.
	Information->AddSessionMember(SpawnRemotePlayerState(Host, "Ann"));
	Epic->SetUniquePlayerId(0, nullptr);
	RunSeconds(10.0f);
	EXPECT_EQ(Epic->GetRecentPlayersReports().Num(), 2);
	Host.Process->Enter();
	// The Epic pointer is not used after this removal; the round only has to pass through a timer
	// tick with no subsystem to report to.
	FOnlineSubsystemModule::Get().RemoveSubsystem(FName("EPIC"));
	RunSeconds(10.0f);

	// The timer ends with the information.
	Host.User->SetGameSession(nullptr);
	Simulation.RunFrames(2);
	Host.Process->Enter();
	RunSeconds(10.0f);
	// This counts the timers of the whole game instance, so a timer left behind by something else
	// would fail it too.
	EXPECT_EQ(Host.Process->GetGameInstance()->GetTimerManager().GetNumTimers(), 0);
}
