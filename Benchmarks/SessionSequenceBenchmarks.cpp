#include "BenchmarkSupport.h"
#include "CommonSessionCreationSettings.h"
#include "CommonSessionStatics.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfo.h"
#include "Online/Auth.h"
#include "Online/OnlineCloud.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "SessionCreationSequence.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"
#include "Simulation/Simulation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

// A creation sequence from its start to its finish (old sessions left, the main session on Epic
// and mirrors on Steam and PSN, their cross-references, the server travel), and a joining
// sequence from its start to its finish (old sessions left, the joins on Epic and Steam, the
// client travel), each beside as many empty frames of the same processes in the same run.

namespace
{
	using namespace OnlineBenchmarks;
	using namespace UE::Online;
	using FClock = std::chrono::steady_clock;

	const char* const HostProviders[] = {"Epic", "Steam", "PSN"};
	const char* const ClientProviders[] = {"Epic", "Steam"};
	constexpr int32 MaxFrames = 60;

	// A listen host signed in to three backends that hosts "Mirrored" (main session on Epic,
	// mirrors on Steam and PSN), and a client signed in to Epic and Steam.
	struct FSequenceWorld
	{
		FSequenceWorld()
		{
			FOnlineCloud& Cloud = SharedCloud();
			for (const char* Provider : HostProviders)
			{
				Cloud.AddProvider(FName(Provider));
			}
			Host = StartSignedIn("SequenceBenchmarkHost", HostProviders, "+MirrorSessionBackends=Steam\n+MirrorSessionBackends=PSN\n", HostUser);
			Client = StartSignedIn("SequenceBenchmarkClient", ClientProviders, FString(), ClientUser);

			FProcessScope Scope(Host->GetContext());
			Definition = NewObject<USessionDefinition>(nullptr, nullptr, FName("Mirrored"));
			Definition->AddToRoot();
			for (const auto& [Name, Text] : {std::pair{"HostingBackend", "Epic"}, std::pair{"bCreateMirrorSessions", "True"}, std::pair{"NetDriverClassName", "/Script/Engine.IpNetDriver"}})
			{
				check(USessionDefinition::StaticClass()->FindPropertyByName(FName(Name))->ImportText(FString(Text), Definition));
			}
		}

		FGameProcess* StartSignedIn(const char* Name, std::span<const char* const> Providers, const FString& FirstBackendLines, ULocalUserInfo*& OutUser)
		{
			FGameProcessParams Params;
			Params.Name = Name;
			Params.ConfigTexts.Add({FString("Engine"), BackendsConfig(Providers, FirstBackendLines)});
			FGameProcess* Process = &Simulation.AddProcess(Params);
			FProcessScope Scope(Process->GetContext());
			UGameInstance* GameInstance = Process->GetGameInstance();
			UOnlineIntegrationState* State = GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState();
			FCommonUserInitializeParams UserParams;
			UserParams.PlatformUser = FPlatformUserId::CreateFromInternalId(0);
			OutUser = GameInstance->GetSubsystem<UCommonUserSubsystem>()->TryToInitializeUser(UserParams);
			check(OutUser);
			for (const char* Provider : Providers)
			{
				LogInDeveloper(Simulation, *State, UserParams.PlatformUser, FName(Provider), FString::Printf("%s_%s", Name, Provider));
			}
			Simulation.RunFrames(30);
			return Process;
		}

		// Ticks until the sequence finished, at most MaxFrames; the frames it took.
		int32 TickUntilFinished(const UOnlineAsyncOperation& Sequence)
		{
			int32 Frames = 0;
			while (!Sequence.IsFinished() && Frames < MaxFrames)
			{
				Simulation.Tick();
				++Frames;
			}
			return Frames;
		}

		// Runs the host's creation sequence to its end; the frames it took, or -1.
		int32 Create()
		{
			FProcessScope Scope(Host->GetContext());
			FCommonSessionCreationSettings Settings;
			Settings.SessionDefinition = Definition;
			Settings.Host = HostUser;
			Settings.MapID = FTopLevelAssetPath(FString("/Game/Maps/Arena.Arena"));
			USessionCreationSequence* Sequence = Host->GetGameInstance()->GetSubsystem<UCommonSessionSubsystem>()->CreateSessionCreationSequence(Settings);
			if (!Sequence || !Sequence->Start())
			{
				return -1;
			}
			// Held for the count of its sessions at the end.
			Sequence->AddToRoot();
			const int32 Frames = TickUntilFinished(*Sequence);
			const bool bHosted = Sequence->IsFinished() && Sequence->GetCreatedSessions().Num() == 3;
			Sequence->RemoveFromRoot();
			return bHosted ? Frames : -1;
		}

		// The client resolves the host's main session once, for every join after.
		void Resolve()
		{
			FProcessScope Scope(Client->GetContext());
			{
				FProcessScope InHost(Host->GetContext());
				const USessionInformation* Hosted = HostUser->GetGameSession();
				check(Hosted && Hosted->GetSessionBackend());
				MainIdText = UCommonSessionSubsystem::OnlineSessionIdToString(Hosted->GetSessionBackend()->GetSessionId());
			}
			USessionInformation* Answer = nullptr;
			Client->GetGameInstance()->GetSubsystem<UCommonSessionSubsystem>()->ResolveOnlineSession(ClientUser, UCommonSessionSubsystem::MakeOnlineSessionId(MainIdText), TArray<FName>(), true)
				.Next([&Answer](USessionInformation* Information)
			{
				// Held from the answer on: nothing else keeps it past the frame's collection.
				Answer = Information;
				if (Answer)
				{
					Answer->AddToRoot();
				}
			});
			Simulation.RunUntil([&Answer] { return Answer != nullptr; }, 30);
			// The main session and the Steam mirror: the client has no PSN backend.
			check(Answer && Answer->GetBackends().Num() == 2);
			if (Resolved)
			{
				Resolved->RemoveFromRoot();
			}
			Resolved = Answer;
		}

		// Runs the client's joining sequence to its end (the client is then connected); the
		// frames it took, or -1.
		int32 Join()
		{
			FProcessScope Scope(Client->GetContext());
			APlayerController* Player = Client->GetGameInstance()->GetWorld()->GetFirstPlayerController();
			USessionMigrationSequence* Sequence = UCommonSessionStatics::JoinSession(Player, Resolved);
			if (!Sequence)
			{
				return -1;
			}
			Sequence->AddToRoot();
			const int32 Frames = TickUntilFinished(*Sequence);
			const bool bJoined = Sequence->IsFinished() && !Sequence->HasErrors() && Client->GetGameInstance()->GetWorld()->GetNetMode() == NM_Client;
			Sequence->RemoveFromRoot();
			return bJoined ? Frames : -1;
		}

		// The client travels away (leaving the sessions it joined) and the host sees it go.
		void Leave()
		{
			{
				FProcessScope Scope(Client->GetContext());
				check(GEngine->SetClientTravel(Client->GetGameInstance()->GetWorld(), TEXT("/Game/Maps/Offline"), TRAVEL_Absolute));
			}
			Simulation.RunFrames(8);
			FProcessScope Scope(Client->GetContext());
			check(Client->GetGameInstance()->GetWorld()->GetNetMode() != NM_Client);
			check(ClientUser->GetGameSession() == nullptr);
		}

		FSimulation Simulation;
		FGameProcess* Host = nullptr;
		FGameProcess* Client = nullptr;
		ULocalUserInfo* HostUser = nullptr;
		ULocalUserInfo* ClientUser = nullptr;
		USessionDefinition* Definition = nullptr;
		USessionInformation* Resolved = nullptr;
		FString MainIdText;
	};

	FSequenceWorld& World()
	{
		// Never destroyed: the run ends with the processes.
		static FSequenceWorld* Instance = new FSequenceWorld();
		return *Instance;
	}

	// Times as many empty frames as the sequence took.
	double EmptyFrames(FSequenceWorld& W, int32 Frames)
	{
		const FClock::time_point Start = FClock::now();
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			W.Simulation.Tick();
		}
		return Nanoseconds(Start);
	}

	// Samples of one sequence from its start to its finish (Run answers its frames) beside as many
	// empty frames, then AfterSample's untimed clean-up; reported as <Name>Ns, EmptyFramesNs and
	// FramesPer<Name>.
	template <typename RunType, typename AfterSampleType>
	void MeasureSequence(benchmark::State& State, FSequenceWorld& W, const char* Name, RunType&& Run, AfterSampleType&& AfterSample)
	{
		constexpr int32 Samples = 40;
		FPair Pair;
		int64 Frames = 0;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				double Sequence = 0.0;
				double Empty = 0.0;
				for (int32 Sample = 0; Sample < Samples; ++Sample)
				{
					// Untimed, and kept short: the call log grows with every call of the run.
					SharedCloud().ClearCallLog();
					const FClock::time_point Start = FClock::now();
					const int32 SampleFrames = Run();
					Sequence += Nanoseconds(Start);
					check(SampleFrames > 0);
					Frames += SampleFrames;
					Empty += EmptyFrames(W, SampleFrames);
					AfterSample();
				}
				Pair.Add(Sequence / Samples, Empty / Samples);
			}
		}
		Pair.Report(State, Name, "EmptyFrames");
		State.counters[std::string("FramesPer") + Name] = static_cast<double>(Frames) / static_cast<double>(Repetitions * Samples);
	}

	void BM_CreationSequenceWithTwoMirrors(benchmark::State& State)
	{
		FSequenceWorld& W = World();
		// Untimed: from here on every creation has the previous sessions to leave first.
		if (W.Create() < 0)
		{
			State.SkipWithError("the host could not host");
			return;
		}
		MeasureSequence(State, W, "Creation", [&W] { return W.Create(); }, [] {});
	}
	BENCHMARK(BM_CreationSequenceWithTwoMirrors)->Iterations(1)->Unit(benchmark::kMillisecond);

	void BM_JoiningSequence(benchmark::State& State)
	{
		FSequenceWorld& W = World();
		if (W.Create() < 0)
		{
			State.SkipWithError("the host could not host");
			return;
		}
		W.Resolve();
		// The empty frames run while the client is connected, as the join's last ones did.
		MeasureSequence(State, W, "Join", [&W] { return W.Join(); }, [&W] { W.Leave(); });
	}
	BENCHMARK(BM_JoiningSequence)->Iterations(1)->Unit(benchmark::kMillisecond);
}
