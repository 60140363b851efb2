// Players who join a listen host's game session through the joining sequence, on the host's
// platform and on a console platform that gets a mirror session, and what stays behind when they
// go or the host ends the session.
#include "CommonSessionStatics.h"
#include "CommonSessionSubsystem.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineIntegrationTestSupport/MirrorSessionTest.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"

#include <gtest/gtest.h>

#include <memory>

using namespace UE::Online;

namespace
{
	const FName Epic("Epic");
	const FName PSN("PSN");
}

class SessionDepartureScenario : public FMirrorSessionTest
{
protected:
	void SetUp() override
	{
		StartListenHost("host", {"Epic"});
		// Clients read the hosting backend from the main session when they resolve it.
		FSessionSettingsUpdate Home;
		Home.UpdatedCustomSettings.Add(FName("SessionBackend"), FCustomSessionSetting{FSchemaVariant("Epic")});
		ASSERT_TRUE(UpdateSettings(Host, std::move(Home)));
		Host.Process->Enter();
		MainIdText = UCommonSessionSubsystem::OnlineSessionIdToString(MainSessionId);
	}

	// The client resolves the main session, joins it with the joining sequence and travels to the
	// host; true once the host has its registered controller.
	bool ResolveAndJoin(const FPlayer& Client)
	{
		Client.Process->Enter();
		const std::shared_ptr<USessionInformation*> Answer = std::make_shared<USessionInformation*>(nullptr);
		FTestProcess* Process = Client.Process;
		Sessions(Client)->ResolveOnlineSession(Client.User, UCommonSessionSubsystem::MakeOnlineSessionId(MainIdText)).Next([Answer, Process](USessionInformation* Information)
		{
			*Answer = Process->Keep(Information);
		});
		Simulation.RunUntil([&Answer] { return *Answer != nullptr; }, 20);
		Client.Process->Enter();
		if (!*Answer)
		{
			return false;
		}
		APlayerController* Player = Client.Process->GetGameInstance()->GetWorld()->GetFirstPlayerController();
		USessionJoiningSequence* Join = Client.Process->Keep(Cast<USessionJoiningSequence>(UCommonSessionStatics::JoinSession(Player, *Answer)));
		if (!Join)
		{
			return false;
		}
		Simulation.RunUntil([Join] { return Join->IsFinished(); }, 40);
		Simulation.RunUntil([this, &Client] { return ServerComponentOf(Client) != nullptr; }, 30);
		// Let the registration and what the coordinator answers land.
		Simulation.RunFrames(8);
		return Join->IsFinished() && !Join->HasErrors() && ServerComponentOf(Client) != nullptr;
	}

	FString MainIdText;
};

TEST_F(SessionDepartureScenario, TheHostsOwnPlayerHostsTheMainBackendsEntry)
{
	const FPlayer Erin = StartPlayerClient("erin", {"PSN", "Epic"});
	ASSERT_TRUE(ResolveAndJoin(Erin));
	const FPerBackendSessionMemberData* Main = EntryOf(Epic);
	ASSERT_NE(Main, nullptr);
	EXPECT_TRUE(Main->bIsMainSessionBackend);
	EXPECT_TRUE(Main->bHasNativeSession);
	// The first component of the world when play began: the listen host's own.
	Host.Process->Enter();
	const APlayerController* HostController = Host.Process->GetGameInstance()->GetWorld()->GetFirstPlayerController();
	ASSERT_TRUE(HostController && HostController->IsLocalController());
	EXPECT_EQ(Main->Host, HostController->FindComponentByClass(UOnlineIntegrationControllerComponent::StaticClass()));
	// The console player is in the main session with its Epic account and hosts the PSN mirror.
	EXPECT_TRUE(GameSessionMembers(Host, Epic).Contains(AccountOf(Erin, Epic)));
	const FPerBackendSessionMemberData* Console = EntryOf(PSN);
	ASSERT_NE(Console, nullptr);
	EXPECT_EQ(Console->Host, ServerComponentOf(Erin));
	EXPECT_FALSE(Console->MirrorSessionIdStr.IsEmpty());
}

TEST_F(SessionDepartureScenario, APlayerWhoTravelsAwayLeavesTheSessionsItJoined)
{
	const FPlayer Erin = StartPlayerClient("erin", {"PSN", "Epic"});
	const FPlayer Frank = StartPlayerClient("frank", {"PSN", "Epic"});
	ASSERT_TRUE(ResolveAndJoin(Erin));
	ASSERT_TRUE(ResolveAndJoin(Frank));
	ASSERT_TRUE(GameSessionMembers(Host, Epic).Contains(AccountOf(Frank, Epic)));
	ASSERT_EQ(GameSessionMembers(Erin, PSN).Num(), 2);

	// A mirror member, then the mirror host.
	Disconnect(Frank);
	Simulation.RunFrames(5);
	const TArray<FAccountId> AfterFrank = GameSessionMembers(Host, Epic);
	EXPECT_FALSE(AfterFrank.Contains(AccountOf(Frank, Epic)));
	EXPECT_TRUE(AfterFrank.Contains(AccountOf(Erin, Epic)));
	const TArray<FAccountId> Mirror = GameSessionMembers(Erin, PSN);
	EXPECT_EQ(Mirror, TArray<FAccountId>({AccountOf(Erin, PSN)}));
	Frank.Process->Enter();
	EXPECT_EQ(Frank.User->GetGameSession(), nullptr);

	Disconnect(Erin);
	Simulation.RunFrames(5);
	const TArray<FAccountId> AfterErin = GameSessionMembers(Host, Epic);
	EXPECT_EQ(AfterErin, TArray<FAccountId>({AccountOf(Host, Epic)}));
	EXPECT_TRUE(Cloud.GetSessions(PSN).IsEmpty());
	// The host keeps its session.
	Host.Process->Enter();
	EXPECT_NE(Host.User->GetGameSession(), nullptr);
}

TEST_F(SessionDepartureScenario, AHostWhoseNextMapIsNotListeningKeepsItsSession)
{
	const FPlayer Erin = StartPlayerClient("erin", {"PSN", "Epic"});
	ASSERT_TRUE(ResolveAndJoin(Erin));
	Host.Process->Enter();
	USessionInformation* Hosted = Host.User->GetGameSession();
	ASSERT_NE(Hosted, nullptr);
	ASSERT_TRUE(Host.Process->GetGameInstance()->GetWorld()->ServerTravel(FString("/Game/Maps/Offline"), true));
	Simulation.RunUntil([this] { Host.Process->Enter(); return Host.Process->GetGameInstance()->GetWorld()->GetNetMode() == NM_Standalone; }, 10);
	Simulation.RunFrames(5);
	Host.Process->Enter();
	ASSERT_EQ(Host.Process->GetGameInstance()->GetWorld()->GetNetMode(), NM_Standalone);
	EXPECT_EQ(Host.User->GetGameSession(), Hosted);
	EXPECT_TRUE(GameSessionMembers(Host, Epic).Contains(AccountOf(Host, Epic)));
}

TEST_F(SessionDepartureScenario, TheMirrorSessionEndsWithTheHostsSession)
{
	const FPlayer Erin = StartPlayerClient("erin", {"PSN", "Epic"});
	const FPlayer Frank = StartPlayerClient("frank", {"PSN", "Epic"});
	ASSERT_TRUE(ResolveAndJoin(Erin));
	ASSERT_TRUE(ResolveAndJoin(Frank));
	ASSERT_EQ(Cloud.GetSessions(PSN).Num(), 1);

	// The host ends its game session while its players are still connected.
	Host.Process->Enter();
	TFuture<TOnlineResult<FLeaveSession>> Ended = Sessions(Host)->DestroySession(Host.User, NAME_GameSession, BackendOf(Host, Epic));
	Simulation.RunUntil([&Ended] { return Ended.IsReady(); }, 10);
	ASSERT_TRUE(Ended.IsReady() && Ended.Get().IsOk());
	Simulation.RunFrames(10);
	EXPECT_TRUE(Cloud.GetSessions(Epic).IsEmpty());
	EXPECT_TRUE(Cloud.GetSessions(PSN).IsEmpty());
	EXPECT_TRUE(GameSessionMembers(Erin, PSN).IsEmpty());
	EXPECT_TRUE(GameSessionMembers(Frank, PSN).IsEmpty());
	const FPerBackendSessionMemberData* Console = EntryOf(PSN);
	ASSERT_NE(Console, nullptr);
	EXPECT_EQ(Console->Host, nullptr);
	EXPECT_TRUE(Console->MirrorSessionIdStr.IsEmpty());
	EXPECT_TRUE(Console->Members.IsEmpty());

	// A player who registers afterwards is asked to host nothing.
	const FPlayer Gina = StartPlayerClient("gina", {"PSN", "Epic"});
	ConnectToHost(Gina);
	Simulation.RunFrames(5);
	EXPECT_TRUE(Cloud.GetSessions(PSN).IsEmpty());
	EXPECT_EQ(EntryOf(PSN)->PendingHost, nullptr);
}
