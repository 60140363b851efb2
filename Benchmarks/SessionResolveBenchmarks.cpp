/*
 * Times the session subsystem inside whole simulation frames and sets each timing beside frames of
 * the same process that have no such work. Both benchmarks share one host world, built on first
 * use and kept between them, so each sample has to leave no pending work for the next. A sample
 * starts the work, ticks the simulation under the clock, then ticks again for the empty figure.
 * The means of each repetition go into a pair, which reports both sides at the end.
 */
#include "BenchmarkSupport.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "Online/Auth.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineUserBackendLink.h"
#include "SessionInformationPrivate.h"
#include "Simulation/Simulation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The session subsystem's per-frame tick with 100 refreshes queued across the first player's
// accounts on 4 backends, and 10 resolves of one session id merged into one search, each beside
// the empty frame of the same process in the same run.

namespace
{
	using namespace OnlineBenchmarks;
	using namespace UE::Online;
	using FClock = std::chrono::steady_clock;

	const char* const Providers[] = {"Epic", "Steam", "PSN", "Xbox"};
	constexpr int32 NumRefreshes = 100;
	constexpr int32 NumMergedResolves = 10;

	// A session that is never created through a sessions interface: just its id is set, and the
	// rest answers defaults. Settings and members are returned by reference, so they are fields
	// that live as long as the session.
	class FBenchmarkSession final : public ISession
	{
	public:
		FAccountId GetOwnerAccountId() const override { return FAccountId(); }
		FOnlineSessionId GetSessionId() const override { return Id; }
		uint32 GetNumOpenConnections() const override { return 0; }
		const FSessionSettings& GetSessionSettings() const override { return Settings; }
		const TArray<FAccountId>& GetSessionMembers() const override { return NoMembers; }
		bool IsJoinable() const override { return true; }
		FString ToLogString() const override { return FString(); }

		FOnlineSessionId Id;
		FSessionSettings Settings;
		TArray<FAccountId> NoMembers;
	};

	// A host whose first player is signed in to four backends and hosts a game session on Epic,
	// with 100 session informations spread over the four backends to refresh.
	struct FResolveWorld
	{
		FResolveWorld()
		{
			FOnlineCloud& Cloud = SharedCloud();
			for (const char* Provider : Providers)
			{
				Cloud.AddProvider(FName(Provider));
			}
			FGameProcessParams Params;
			Params.Name = "ResolveBenchmarkHost";
			Params.ConfigTexts.Add({FString("Engine"), BackendsConfig(Providers)});
			Process = &Simulation.AddProcess(Params);
			// Held to the end of the constructor, so all the objects made below are created in
			// this process's context.
			FProcessScope Scope(Process->GetContext());
			UGameInstance* GameInstance = Process->GetGameInstance();
			Sessions = GameInstance->GetSubsystem<UCommonSessionSubsystem>();
			UOnlineIntegrationState* State = GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState();
			FCommonUserInitializeParams UserParams;
			UserParams.PlatformUser = FPlatformUserId::CreateFromInternalId(0);
			User = GameInstance->GetSubsystem<UCommonUserSubsystem>()->TryToInitializeUser(UserParams);
			check(User);
			for (const char* Provider : Providers)
			{
				LogInDeveloper(Simulation, *State, UserParams.PlatformUser, FName(Provider), FString::Printf("ResolveBenchmark_%s", Provider));
			}
			Simulation.RunFrames(30);

			const ISessionsPtr Epic = Sessions->GetSessionsInterface(State->GetBackendByProvider(FName("Epic")));
			FCreateSession::Params Create;
			Create.LocalAccountId = User->GetUserBackend(State->GetBackendByProvider(FName("Epic")))->GetAccountId();
			Create.SessionName = NAME_GameSession;
			Create.SchemaName = FName("GameSession");
			Create.NumMaxConnections = 4;
			TOnlineAsyncOpHandle<FCreateSession> Created = Epic->CreateSession(std::move(Create));
			Simulation.RunUntil([&Created] { return Created.IsComplete(); }, 10);
			// Looked up by the name the session was created under, so the creation has to have
			// completed before this line.
			HostedId = Epic->GetSessionByName({NAME_GameSession}).GetOkValue().Session->GetSessionId();

			for (int32 Index = 0; Index < NumRefreshes; ++Index)
			{
				// Round robin over the providers: 100 informations give 25 to each, and index 5
				// goes to Steam. The 4 has to match the length of Providers.
				const char* Provider = Providers[Index % 4];
				const EOnlineServices Services = State->GetBackendByProvider(FName(Provider))->GetServices()->GetServicesProvider();
				std::shared_ptr<FBenchmarkSession> Session = std::make_shared<FBenchmarkSession>();
				// The handles run from 1000 to 1099, one for each information, so no two refreshes
				// ask for the same session.
				Session->Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(Services, 1000 + static_cast<uint64>(Index));
				USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Sessions);
				// Informations is a plain array that the garbage collector does not see, so the
				// root set is what keeps these objects alive between frames.
				Information->AddToRoot();
				Information->AddSessionBackend(Sessions->CreateSessionBackendLink(Session->Id), true, TSharedRef<const ISession>(std::static_pointer_cast<const ISession>(Session)));
				check(Information->GetSessionBackend());
				Informations.Add(Information);
			}
			Simulation.RunFrames(30);
		}

		// Ticks until no search is queued and no resolve is pending. Leftover searches would add
		// to the empty frame and spoil the next sample's count of queued requests.
		void Drain()
		{
			Simulation.RunUntil([this] { return Sessions->GetNumQueuedFindSessionsRequests() == 0 && Sessions->GetNumPendingResolves() == 0; }, 200);
			check(Sessions->GetNumQueuedFindSessionsRequests() == 0);
		}

		FSimulation Simulation;
		FGameProcess* Process = nullptr;
		UCommonSessionSubsystem* Sessions = nullptr;
		ULocalUserInfo* User = nullptr;
		FOnlineSessionId HostedId;
		TArray<USessionInformationPrivate*> Informations;
	};

	FResolveWorld& World()
	{
		// Never destroyed: the run ends with the process.
		static FResolveWorld* Instance = new FResolveWorld();
		return *Instance;
	}

	// One frame with 100 refreshes queued (they become searches and the four accounts' heads
	// start) beside the empty frame; the searches are drained between samples, untimed.
	void BM_TickWithQueuedRefreshes(benchmark::State& State)
	{
		FResolveWorld& W = World();
		FProcessScope Scope(W.Process->GetContext());
		constexpr int32 Samples = 200;
		FPair Pair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				double Queued = 0.0;
				double Empty = 0.0;
				for (int32 Sample = 0; Sample < Samples; ++Sample)
				{
					for (USessionInformationPrivate* Information : W.Informations)
					{
						W.Sessions->EnqueueSessionDataUpdate(Information);
					}
					// The clock starts after the refreshes are enqueued, so the figure holds the
					// frame that handles them and not the enqueuing.
					FClock::time_point Start = FClock::now();
					W.Simulation.Tick();
					Queued += Nanoseconds(Start);
					// Every refresh has to have become its own request, still counted after one
					// frame; with two merged or one finished the count would be 99.
					check(W.Sessions->GetNumQueuedFindSessionsRequests() == NumRefreshes);
					W.Drain();
					SharedCloud().ClearCallLog();
					Start = FClock::now();
					W.Simulation.Tick();
					Empty += Nanoseconds(Start);
				}
				Pair.Add(Queued / Samples, Empty / Samples);
			}
		}
		Pair.Report(State, "QueuedFrame", "EmptyFrame");
	}
	// One iteration is enough because the body repeats its own samples. The library's own time
	// also covers the drains, so the reported pair is the figure to read.
	BENCHMARK(BM_TickWithQueuedRefreshes)->Iterations(1)->Unit(benchmark::kMillisecond);

	// Ten resolves of the hosted session's id, forced, from the calls to the last answer (one
	// search, then the information built once for all ten), beside as many empty frames.
	void BM_MergedResolvesOfOneId(benchmark::State& State)
	{
		FResolveWorld& W = World();
		FProcessScope Scope(W.Process->GetContext());
		constexpr int32 Samples = 200;
		FPair Pair;
		int64 Frames = 0;
		int64 Finds = 0;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				double Resolving = 0.0;
				double Empty = 0.0;
				for (int32 Sample = 0; Sample < Samples; ++Sample)
				{
					// Untimed, and kept short: the call log grows with every call of the run.
					SharedCloud().ClearCallLog();
					// The callbacks write to this local by reference, so the sample must not end
					// before all ten have answered.
					int32 Answered = 0;
					int32 SampleFrames = 0;
					FClock::time_point Start = FClock::now();
					for (int32 Index = 0; Index < NumMergedResolves; ++Index)
					{
						W.Sessions->ResolveOnlineSession(W.User, W.HostedId, TArray<FName>(), true).Next([&Answered](USessionInformation* Information)
						{
							// A null information is not counted, so a failed resolve leaves the
							// count short: the loop below stops at its limit of 10 frames and the
							// check after it fails.
							Answered += Information ? 1 : 0;
						});
					}
					while (Answered < NumMergedResolves && SampleFrames < 10)
					{
						W.Simulation.Tick();
						++SampleFrames;
					}
					Resolving += Nanoseconds(Start);
					check(Answered == NumMergedResolves);
					Frames += SampleFrames;
					// Read before the empty frames and after the clear at the sample's start, so
					// it counts this sample's searches alone.
					Finds += SharedCloud().CountCalls(FName("Epic"), FName("FindSessions"));
					Start = FClock::now();
					// Matches the frame count of the resolve: if the answers took 3 frames, 3
					// empty ones are timed, and the difference is the cost of resolving.
					for (int32 Frame = 0; Frame < SampleFrames; ++Frame)
					{
						W.Simulation.Tick();
					}
					Empty += Nanoseconds(Start);
				}
				Pair.Add(Resolving / Samples, Empty / Samples);
			}
		}
		Pair.Report(State, "Resolve", "EmptyFrames");
		// The number of samples behind both totals, which holds because the benchmark runs a
		// single iteration. A FindsPerResolve of 1 means the ten calls shared one search; 10 would
		// mean none were merged.
		const double Runs = static_cast<double>(Repetitions * Samples);
		State.counters["FramesPerResolve"] = static_cast<double>(Frames) / Runs;
		State.counters["FindsPerResolve"] = static_cast<double>(Finds) / Runs;
	}
	BENCHMARK(BM_MergedResolvesOfOneId)->Iterations(1)->Unit(benchmark::kMillisecond);
}
