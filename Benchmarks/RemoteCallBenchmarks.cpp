/*
 * Times remote calls between two simulated processes by sending numbered pings from the client and
 * having the host answer each with a pong. The component carries both directions, the controller
 * brings the component along, and the game mode makes the host use that controller. The client
 * must have travelled to the host and found its component before anything is timed. The last
 * number that came back then shows whether the batches made the whole trip.
 */
#include "BenchmarkSupport.h"
#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "Simulation/Simulation.h"

// One reliable remote call from a client to its listen host and one back, each carrying a text
// and a number, beside one look-up of a plain hash map of 10,000 ids. The cost of a round trip is
// a frame that delivers a batch of them less an idle frame, over the batch.

class UPingComponent : public UActorComponent
{
	DECLARE_UCLASS(UPingComponent, UActorComponent)
public:
	// Remote calls travel through a replicated component, so replication is switched on in the
	// constructor.
	UPingComponent() { SetIsReplicatedByDefault(true); }

	void Server_Ping(const FString& Text, int32 Sequence) { CallRemote("Server_Ping", &UPingComponent::Server_Ping_Implementation, Text, Sequence); }
	// Answers from within the handler, so each ping that arrives sends one pong with the same text
	// and number.
	virtual void Server_Ping_Implementation(const FString& Text, int32 Sequence) { Client_Pong(Text, Sequence); }
	void Client_Pong(const FString& Text, int32 Sequence) { CallRemote("Client_Pong", &UPingComponent::Client_Pong_Implementation, Text, Sequence); }
	// The text is ignored here; it is there to give the call a payload to carry both ways.
	virtual void Client_Pong_Implementation(const FString& Text, int32 Sequence) { LastPong = Sequence; }

	// -1 means that no pong has come yet; the numbers sent start at 1.
	int32 LastPong = -1;
};

class APingController : public APlayerController
{
	DECLARE_UCLASS(APingController, APlayerController)
public:
	APingController() { CreateDefaultSubobject<UPingComponent>(FName("Ping")); }
};

class APingGameMode : public AGameModeBase
{
	DECLARE_UCLASS(APingGameMode, AGameModeBase)
public:
	APingGameMode() { PlayerControllerClass = APingController::StaticClass(); }
};

IMPLEMENT_UCLASS(UPingComponent, "/Script/Benchmarks", CLASS_None)
{
	// The names must match the strings passed to CallRemote, and the flag gives the direction:
	// this one runs on the server, the next on the owning client.
	Builder.RemoteFunction("Server_Ping", &UPingComponent::Server_Ping_Implementation, FUNC_NetServer);
	Builder.RemoteFunction("Client_Pong", &UPingComponent::Client_Pong_Implementation, FUNC_NetClient);
}

IMPLEMENT_UCLASS(APingController, "/Script/Benchmarks", CLASS_None)
{
}

IMPLEMENT_UCLASS(APingGameMode, "/Script/Benchmarks", CLASS_None)
{
}

namespace
{
	using namespace OnlineBenchmarks;

	struct FPingPair
	{
		// The host is added first, so that it is there to be reached when the client travels.
		FPingPair()
		{
			FGameProcessParams HostParams;
			HostParams.Name = "PingHost";
			HostParams.StartURL = "/Game/Maps/Arena?listen";
			HostParams.GameModeClass = APingGameMode::StaticClass();
			Simulation.AddProcess(HostParams);
			FGameProcessParams ClientParams;
			ClientParams.Name = "PingClient";
			Client = &Simulation.AddProcess(ClientParams);
			{
				// GEngine is read for the current process, so the client has to be current for its
				// own controller to do the travelling.
				FProcessScope Scope(Client->GetContext());
				GEngine->GetGameWorld()->GetFirstPlayerController()->ClientTravel("PingHost:7777", TRAVEL_Absolute);
			}
			// The client's process is given no game mode here, so finding the component shows that
			// it has received the host's kind of controller.
			check(Simulation.RunUntil([this] { return FindComponent() != nullptr; }, 20));
			Component = FindComponent();
			Simulation.RunFrames(5);
		}

		// Polled during travel, when the world or its controller may be absent; either case yields
		// null, which the wait reads as not yet joined.
		UPingComponent* FindComponent() const
		{
			FProcessScope Scope(Client->GetContext());
			APlayerController* Controller = Client->GetWorld() ? Client->GetWorld()->GetFirstPlayerController() : nullptr;
			return Controller ? Controller->FindComponentByClass<UPingComponent>() : nullptr;
		}

		FSimulation Simulation;
		FGameProcess* Client = nullptr;
		UPingComponent* Component = nullptr;
	};

	void BM_RemoteCallRoundTrip(benchmark::State& State)
	{
		const int32 Batch = static_cast<int32>(State.range(0));
		FBaselineMap& Baseline = Baseline10k();
		FPingPair Pair;
		const FString Text("Mirror:0123456789");
		constexpr int64 Frames = 200;
		FPair Figures;
		// Counts on across repetitions instead of restarting, so a pong left from an earlier
		// repetition cannot pass the check below.
		int32 Sequence = 0;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				const double Idle = TimePerCall(Frames, [&](int64) { Pair.Simulation.Tick(); });
				const double Busy = TimePerCall(Frames, [&](int64)
				{
					{
						// Closed again before the tick: the client is current while it sends, not
						// while the simulation advances both processes.
						FProcessScope Scope(Pair.Client->GetContext());
						for (int32 Call = 0; Call < Batch; ++Call)
						{
							Pair.Component->Server_Ping(Text, ++Sequence);
						}
					}
					Pair.Simulation.Tick();
				});
				// Holds only if the last ping and its pong were both delivered by the final tick,
				// so the busy frames contain complete round trips.
				check(Pair.Component->LastPong == Sequence);
				const double Map = Baseline.TimeLookups(Frames * Batch);
				// Taking away the idle frame leaves the cost of the calls: a busy frame of 67,000
				// ns, an idle one of 3,000 ns and a batch of 64 give 1,000 ns per round trip.
				Figures.Add((Busy - Idle) / Batch, Map);
			}
		}
		Figures.Report(State, "RoundTrip", "HashMap");
	}
	// The batch of 1 shows a lone call with the cost of its delivery, while 64 spreads that cost
	// over many calls.
	BENCHMARK(BM_RemoteCallRoundTrip)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
}
