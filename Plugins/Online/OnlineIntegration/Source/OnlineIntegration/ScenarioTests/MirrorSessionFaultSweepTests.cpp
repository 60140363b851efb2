// The mirror-session protocol under faults: a listen host on Epic and three Steam clients, the
// first of which hosts the Steam mirror, the others joining and added, the session's presence
// fanned out, one member leaving, then the mirror host leaving and handing the mirror over.
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineIntegrationTestSupport/MirrorSessionTest.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "SessionDefinition.h"
#include "SessionInformationPrivate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace UE::Online;

namespace
{
	const FName Steam("Steam");
	const char* const Clients[] = {"A", "B", "C"};
	// The presence property CheckFlow looks for on each client once the host has published.
	const FString TimestampKey = UE::OnlineIntegration::SessionKeys::LastGameSessionUpdateTimestampUTC().ToString();

	// Gives config text for a sign-in sequence object named SignIn, the same name StartSignIn asks
	// for, with one Developer login step at the given provider.
	FString SignInTo(const char* Provider)
	{
		return FString::Printf("[SignIn OnlineAuthenticationSequence]\n+AuthenticationSteps=(ServiceProvider=%s,LoginTypes=(Developer))\n", Provider);
	}

	// Frames after the host listens and every client's sign-in ended: each step once.
	enum : int32
	{
		// The values are offsets from ReadyAt, not from the start of the run, and StepFlow acts
		// only on the frame whose offset equals one of them. The gaps between them are the time
		// each step gets to take effect before the next one looks at it.
		ConnectA = 0,
		ConnectB = 10,
		ConnectC = 20,
		PublishPresence = 30,
		CLeaves = 40,
		ALeaves = 50,
		FlowEnds = 70,
		// Longest wait for the host and the sign-ins, after which the flow ends where it stands.
		ReadyDeadline = 60,
	};

	// Shared by the ticker, the sign-in callbacks and the session-creation callback, all of which
	// outlive MirrorRoad, so they hold it by shared pointer. Each run makes a fresh one.
	struct FMirrorRoadState
	{
		int32 Frame = 0;
		// The frame that counts as step 0, or -1 while the host and the sign-ins are still
		// awaited. A run that hits the deadline keeps -1, which is how CheckFlow tells it from a
		// finished one.
		int32 ReadyAt = -1;
		// Counts ended sign-ins, the host's included. The callback carries no result, so this
		// number says nothing about who is logged in.
		int32 SignInsEnded = 0;
		bool bDone = false;
		// Stays null when the login or the session creation failed, and does not keep the
		// information alive; PublishPresence is then skipped.
		TWeakObjectPtr<USessionInformationPrivate> HostSession;
		// What the plain run must show, noted on the way.
		TArray<FString> MembersBeforeCLeft;
		// Noted at ALeaves, ten frames after C was sent away and just before A is, so it still
		// describes A's mirror.
		TArray<FString> MembersAfterCLeft;
		FString FirstMirror;
	};
	// CheckFlow receives only the run, so this is its way to the state. A new run replaces the
	// pointer, while callbacks of an earlier run keep their own state alive.
	std::shared_ptr<FMirrorRoadState> LatestRun;

	UOnlineSessionCoordinatorSubsystem* CoordinatorOf(FTestProcess& Host)
	{
		UWorld* World = Host.GetGameInstance() ? Host.GetGameInstance()->GetWorld() : nullptr;
		return World ? World->GetSubsystem<UOnlineSessionCoordinatorSubsystem>() : nullptr;
	}

	// The server copies of the remote players' components in the host's world.
	TArray<UOnlineIntegrationControllerComponent*> RemoteComponents(FTestProcess& Host)
	{
		TArray<UOnlineIntegrationControllerComponent*> Components;
		const UWorld* World = Host.GetGameInstance() ? Host.GetGameInstance()->GetWorld() : nullptr;
		if (!World)
		{
			return Components;
		}
		for (auto It = World->GetPlayerControllerIterator(); It; ++It)
		{
			const APlayerController* Controller = It->Get();
			// The host's own player is local and takes no part in the mirrors, so only controllers
			// of connected clients count.
			if (IsValid(Controller) && !Controller->IsLocalController())
			{
				if (auto* Component = Cast<UOnlineIntegrationControllerComponent>(Controller->FindComponentByClass(UOnlineIntegrationControllerComponent::StaticClass())))
				{
					Components.Add(Component);
				}
			}
		}
		return Components;
	}

	// Finds a client by the platform account its component registered, so the result is null until
	// that registration has arrived, and again after the player left.
	UOnlineIntegrationControllerComponent* ServerComponentOf(FOnlineSweepRun& Run, FTestProcess& Host, const char* Client)
	{
		const FAccountId Account = Run.GetCloud().GetAccountId(Steam, FString::Printf("%s-Steam", Client));
		for (UOnlineIntegrationControllerComponent* Component : RemoteComponents(Host))
		{
			// Without the validity check, an unknown account would match a component that has not
			// registered and holds an invalid id too.
			if (Account.IsValid() && Component->GetPlatformAccountId() == Account)
			{
				return Component;
			}
		}
		return nullptr;
	}

	// The Steam mirror's members by account name, as the services list them; host scope.
	TArray<FString> MirrorMembers(FOnlineSweepRun& Run, FTestProcess& Host)
	{
		const UOnlineSessionCoordinatorSubsystem* Coordinator = CoordinatorOf(Host);
		const FPerBackendSessionMemberData* Entry = Coordinator ? Coordinator->GetPerBackendSessionMemberData().Find(Steam) : nullptr;
		if (!Entry || Entry->MirrorSessionIdStr.IsEmpty())
		{
			return {};
		}
		// The coordinator keeps the id as text, so it is turned back into a session id before the
		// cloud can look it up. A key of 0 means no such session and gives an empty list.
		const uint64 Key = Run.GetCloud().GetSessionKey(UCommonSessionSubsystem::MakeOnlineSessionId(Entry->MirrorSessionIdStr));
		return Key ? Run.GetCloud().GetSessionMembers(Steam, Key) : TArray<FString>();
	}

	// Whatever the faults did, the coordinator speaks only of players still in the world, and a
	// mirror host is one of its members.
	void CheckCoordinator(FOnlineSweepRun& Run, FTestProcess& Host, const char* When)
	{
		const UOnlineSessionCoordinatorSubsystem* Coordinator = CoordinatorOf(Host);
		if (!Coordinator)
		{
			return;
		}
		const TArray<UOnlineIntegrationControllerComponent*> Present = RemoteComponents(Host);
		// A null pointer passes, since an empty slot names no player; only a component that is set
		// but no longer in the world counts as stale.
		const auto Known = [&Present](const UOnlineIntegrationControllerComponent* Component) { return !Component || Present.Contains(Component); };
		for (const TPair<FName, FPerBackendSessionMemberData>& Pair : Coordinator->GetPerBackendSessionMemberData())
		{
			const FPerBackendSessionMemberData& Entry = Pair.Value;
			// A backend with a native session only records its players and needs no mirror, so the
			// rules below do not apply to it.
			if (Entry.bHasNativeSession)
			{
				continue;
			}
			// Host, pending host, members and pending members feed one flag, so an entry with
			// several stale players adds a single problem.
			bool bAllKnown = Known(Entry.Host.Get()) && Known(Entry.PendingHost.Get());
			for (const auto& Member : Entry.Members)
			{
				bAllKnown &= Known(Member.Get());
			}
			for (const auto& Member : Entry.PendingMembers)
			{
				bAllKnown &= Known(Member.Get());
			}
			if (!bAllKnown)
			{
				Run.Problems.Add(FString::Printf("%s: the %s entry holds a player who left", When, Pair.Key.GetPlainNameString()));
			}
			if (Entry.Host.Get() && !Entry.Members.Contains(Entry.Host))
			{
				Run.Problems.Add(FString::Printf("%s: the %s mirror host is not a member", When, Pair.Key.GetPlainNameString()));
			}
			// A mirror still being created passes: its player is in PendingHost and the id is
			// still empty.
			if (Entry.Host.Get() == nullptr && !Entry.MirrorSessionIdStr.IsEmpty())
			{
				Run.Problems.Add(FString::Printf("%s: the %s entry names a mirror nobody hosts", When, Pair.Key.GetPlainNameString()));
			}
		}
	}

	// Enters the client's scope for the call, also when StepFlow is already in the host's scope. A
	// client without a world is left where it is, which a fault run may bring about.
	void Travel(FTestProcess& Client, const TCHAR* Url)
	{
		FProcessScope InClient = Client.Scope();
		UWorld* World = Client.GetGameInstance() ? Client.GetGameInstance()->GetWorld() : nullptr;
		if (World)
		{
			GEngine->SetClientTravel(World, Url, TRAVEL_Absolute);
		}
	}

	// One step of the flow, each frame, in the host's process.
	bool StepFlow(FOnlineSweepRun& Run, FMirrorRoadState& State)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		if (!Host || State.bDone)
		{
			// Setting the flag here also releases KeepBusyWhile when the host process is gone, and
			// returning false removes the ticker.
			State.bDone = true;
			return false;
		}
		const int32 Frame = State.Frame++;
		if (State.ReadyAt < 0)
		{
			const UOnlineSessionCoordinatorSubsystem* Coordinator = CoordinatorOf(*Host);
			// Four sign-ins must have ended, the host's and three clients', and the host's world
			// must have a coordinator that knows its session.
			if (Coordinator && Coordinator->GetSessionInformation() && State.SignInsEnded == 1 + static_cast<int32>(std::size(Clients)))
			{
				// Step 0 falls on the next call: if all is ready at frame 12, ReadyAt is 13, and
				// frame 13 gives step 0, ConnectA.
				State.ReadyAt = Frame + 1;
			}
			else if (Frame >= ReadyDeadline)
			{
				State.bDone = true;
				return false;
			}
			return true;
		}
		const int32 Step = Frame - State.ReadyAt;
		const auto ClientNamed = [&Run](const char* Name) { return Run.FindProcess(Name); };
		switch (Step)
		{
		case ConnectA:
		case ConnectB:
		case ConnectC:
			// The division turns the step into an index: 0 / 10 is A, 10 / 10 is B, 20 / 10 is C.
			// It holds only while the three connect steps are evenly spaced from 0.
			if (FTestProcess* Client = ClientNamed(Clients[Step / ConnectB]))
			{
				Travel(*Client, TEXT("Host:7777"));
			}
			break;
		case PublishPresence:
			if (USessionInformationPrivate* Information = State.HostSession.Get())
			{
				FProcessScope InHost = Host->Scope();
				// Giving the information its game-session actor is what publishes the presence
				// that the coordinator passes on to the members.
				Information->SetGameSessionActor(Host->GetGameInstance()->GetWorld()->GetAuthGameMode()->GameSession);
			}
			break;
		case CLeaves:
		{
			FProcessScope InHost = Host->Scope();
			// The members and the mirror id are noted before C travels; afterwards A may already
			// be removing C.
			State.MembersBeforeCLeft = MirrorMembers(Run, *Host);
			if (const UOnlineSessionCoordinatorSubsystem* Coordinator = CoordinatorOf(*Host))
			{
				const FPerBackendSessionMemberData* Entry = Coordinator->GetPerBackendSessionMemberData().Find(Steam);
				// Copied as text, because the entry gets another id when B takes over.
				State.FirstMirror = Entry ? Entry->MirrorSessionIdStr : FString();
			}
			CheckCoordinator(Run, *Host, "before a member left");
			if (FTestProcess* Client = ClientNamed("C"))
			{
				Travel(*Client, TEXT("/Game/Maps/Offline"));
			}
			break;
		}
		case ALeaves:
		{
			FProcessScope InHost = Host->Scope();
			State.MembersAfterCLeft = MirrorMembers(Run, *Host);
			CheckCoordinator(Run, *Host, "after a member left");
			if (FTestProcess* Client = ClientNamed("A"))
			{
				Travel(*Client, TEXT("/Game/Maps/Offline"));
			}
			break;
		}
		case FlowEnds:
		{
			FProcessScope InHost = Host->Scope();
			CheckCoordinator(Run, *Host, "after the mirror host left");
			State.bDone = true;
			return false;
		}
		default:
			break;
		}
		return true;
	}

	// The host creates its Epic game session, adopts it as its information and listens.
	void HostTheSession(FOnlineSweepRun& Run, const std::shared_ptr<FMirrorRoadState>& State)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		const UOnlineIntegrationBackend* Backend = Host ? Host->Backend("Epic") : nullptr;
		const ISessionsPtr Sessions = Backend && Backend->GetServices() ? Backend->GetServices()->GetSessionsInterface() : nullptr;
		// The sign-in callback also runs after a failed login. Without a login no session is
		// created, and StepFlow gives up at ReadyDeadline.
		if (!Sessions || !Run.GetCloud().IsLoggedIn("Epic", "Host-Epic", "Host"))
		{
			return;
		}
		FCreateSession::Params Params;
		Params.LocalAccountId = Run.GetCloud().GetAccountId("Epic", "Host-Epic");
		Params.SessionName = NAME_GameSession;
		Params.SchemaName = FName("GameSession");
		Params.NumMaxConnections = 8;
		// Captures only the run and the state and looks up the process and its services again, so
		// an answer that comes late relies on no pointer from the time of the call.
		Sessions->CreateSession(std::move(Params)).OnComplete([&Run, State](const TOnlineResult<FCreateSession>& Created)
		{
			FTestProcess* Host = Run.FindProcess("Host");
			const UOnlineIntegrationBackend* Backend = Host ? Host->Backend("Epic") : nullptr;
			const ISessionsPtr Sessions = Backend && Backend->GetServices() ? Backend->GetServices()->GetSessionsInterface() : nullptr;
			// A failed creation is turned into NotFound, so the one check of Named below covers
			// both calls.
			const TOnlineResult<FGetSessionByName> Named = Sessions && Created.IsOk() ? Sessions->GetSessionByName({NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::NotFound());
			ULocalUserInfoPrivate* User = Host ? Cast<ULocalUserInfoPrivate>(Host->Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0))) : nullptr;
			if (!Named.IsOk() || !User)
			{
				return;
			}
			UCommonSessionSubsystem* SessionSubsystem = Host->GetSubsystem<UCommonSessionSubsystem>();
			USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(SessionSubsystem);
			// The user, the backend link and the profile are all set before ServerTravel, so the
			// listening world starts with complete session information.
			User->SetGameSession(Information);
			const TSharedRef<const ISession>& Session = Named.GetOkValue().Session;
			Information->AddSessionBackend(SessionSubsystem->CreateSessionBackendLink(Session->GetSessionId()), true, Session);
			Information->SetCurrentProfile(FName("Open"));
			State->HostSession = Information;
			Host->GetGameInstance()->GetWorld()->ServerTravel(FString("/Game/Maps/Arena?listen?SessionDefinition=MirrorSessionDefinition"), true);
		});
	}

	UOnlineAsyncOperation* StartSignIn(FOnlineSweepRun& Run, FTestProcess& Process, const std::shared_ptr<FMirrorRoadState>& State, bool bHost)
	{
		return Run.SignIn(Process.Users(), FName("SignIn"), [&Run, State, bHost]()
		{
			++State->SignInsEnded;
			if (bHost)
			{
				HostTheSession(Run, State);
			}
		});
	}

	// Only sets the scene: it starts the processes and sign-ins and returns. From then on the
	// callbacks and StepFlow's ticker drive the run.
	void MirrorRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig HostBackends = FBackendConfig::ForProviders({"Epic"});
		const FBackendConfig ClientBackends = FBackendConfig::ForProviders({"Steam"});
		HostBackends.AddProvidersTo(Run.GetCloud());
		ClientBackends.AddProvidersTo(Run.GetCloud());
		// Platform user 0 is the one HostTheSession looks up to hand the session to.
		Run.GetCloud().AddAccount("Epic", "Host-Epic").Credential("Developer").PlatformUser(0, FString("Host"));
		for (const char* Client : Clients)
		{
			Run.GetCloud().AddAccount("Steam", FString::Printf("%s-Steam", Client)).Credential("Developer").PlatformUser(0, FString(Client));
		}
		const std::shared_ptr<FMirrorRoadState> State = std::make_shared<FMirrorRoadState>();
		LatestRun = State;
		// Keeps the run going through the quiet frames between steps, until StepFlow sets bDone.
		Run.KeepBusyWhile([State] { return !State->bDone; });

		FTestProcess& Host = Run.StartProcess("Host", HostBackends, MirrorSessionGameModeConfig() + SignInTo("Epic"));
		LoadMirrorSessionDefinition(Host);
		StartSignIn(Run, Host, State, true);
		// Frames are counted from here, so ReadyDeadline covers the clients' sign-ins as well as
		// the host's.
		FTSTicker::GetCoreTicker().AddTicker(FTSTicker::FTickerDelegate::CreateLambda([&Run, State](float) { return StepFlow(Run, *State); }));
		for (const char* Client : Clients)
		{
			FTestProcess& Process = Run.StartProcess(Client, ClientBackends, SignInTo("Steam"));
			LoadMirrorSessionDefinition(Process);
			StartSignIn(Run, Process, State, false);
		}
	}

	// Compares without regard to order. The equal count rules out extra members, and the suffix
	// turns a client's name into its account name, A into A-Steam.
	bool SameMembers(TArray<FString> Members, std::initializer_list<const char*> Expected)
	{
		if (Members.Num() != static_cast<int32>(Expected.size()))
		{
			return false;
		}
		for (const char* Name : Expected)
		{
			if (!Members.Contains(FString::Printf("%s-Steam", Name)))
			{
				return false;
			}
		}
		return true;
	}

	// A hosted the mirror with B and C in it and removed C; B took the mirror over when A left;
	// every client wrote the session's moment into its presence.
	void CheckFlow(FOnlineSweepRun& Run)
	{
		const std::shared_ptr<FMirrorRoadState> State = LatestRun;
		FTestProcess* Host = Run.FindProcess("Host");
		// bDone alone is not enough, since the deadline sets it too; ReadyAt shows that the steps
		// really began.
		if (!State || !Host || State->ReadyAt < 0 || !State->bDone)
		{
			Run.Problems.Add("the flow did not run to its end");
			return;
		}
		if (!SameMembers(State->MembersBeforeCLeft, {"A", "B", "C"}) || !SameMembers(State->MembersAfterCLeft, {"A", "B"}))
		{
			Run.Problems.Add(FString::Printf("the first mirror had %d members, then %d", State->MembersBeforeCLeft.Num(), State->MembersAfterCLeft.Num()));
		}
		FProcessScope InHost = Host->Scope();
		const UOnlineSessionCoordinatorSubsystem* Coordinator = CoordinatorOf(*Host);
		const FPerBackendSessionMemberData* Entry = Coordinator ? Coordinator->GetPerBackendSessionMemberData().Find(Steam) : nullptr;
		// The id must differ from the one noted at CLeaves: B hosts a new mirror and does not
		// inherit A's session.
		if (!Entry || Entry->Host.Get() != ServerComponentOf(Run, *Host, "B") || Entry->MirrorSessionIdStr.IsEmpty() || Entry->MirrorSessionIdStr == State->FirstMirror)
		{
			Run.Problems.Add("B did not take the mirror over");
		}
		for (const char* Client : Clients)
		{
			// Read from the cloud, not from the clients, as A and C have left the host by now.
			// Their presence was due at step 30, before either was sent away.
			const TOptional<FUserPresence> Presence = Run.GetCloud().GetPresence(Steam, FString::Printf("%s-Steam", Client));
			if (!Presence || !Presence->Properties.Contains(TimestampKey))
			{
				Run.Problems.Add(FString::Printf("%s wrote no session timestamp", Client));
			}
		}
	}
}

TEST(MirrorSessionFaultSweep, EveryCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"mirror session", &MirrorRoad};
	Road.CheckPlainRun = &CheckFlow;
	// Leaves ample room: readiness is accepted at frame 60 at the latest, which makes ReadyAt 61
	// and puts FlowEnds at frame 131.
	Road.MaxFrames = 300;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	bool bSweptMemberCalls = false;
	for (const FOnlineSweepCallSite& Site : Stats.Sites)
	{
		// A hosts the first mirror, so the removal of C must show up as a call from A's process.
		// Without this check the sweep could pass without ever having reached the member calls.
		bSweptMemberCalls |= Site.Process == "A" && Site.Call == FName("RemoveSessionMember");
	}
	EXPECT_TRUE(bSweptMemberCalls);
}
