#include "BenchmarkSupport.h"
#include "CommonSessionSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "SessionDefinition.h"
#include "SessionInformationPrivate.h"
#include "Simulation/Simulation.h"

#include <benchmark/benchmark.h>

// The coordinator taking in the registrations of a whole server: 8 and 64 players spread over 4
// platform backends whose mirror sessions exist, so each registration records the player, tells it
// to join and asks the mirror host to add it. The cost per registration must not grow with the
// number of players already in.

namespace
{
	using namespace UE::Online;

	const FName PlatformBackends[] = {FName("Steam"), FName("PSN"), FName("Xbox"), FName("Nintendo")};
	const EOnlineServices PlatformServices[] = {EOnlineServices::Steam, EOnlineServices::PSN, EOnlineServices::Xbox, EOnlineServices::Nintendo};

	// A player's component as the server knows it after its registration call.
	class UBenchmarkControllerComponent : public UOnlineIntegrationControllerComponent
	{
		DECLARE_UCLASS(UBenchmarkControllerComponent, UOnlineIntegrationControllerComponent)
	public:
		void SetPlayer(FName Backend, const FAccountId& Account)
		{
			PlayerPlatformBackend = Backend;
			PlatformAccountId = Account;
		}
	};

	// A coordinator whose session, definition and hosted mirrors are set directly.
	class UBenchmarkCoordinator : public UOnlineSessionCoordinatorSubsystem
	{
		DECLARE_UCLASS(UBenchmarkCoordinator, UOnlineSessionCoordinatorSubsystem)
	public:
		void Prepare(USessionDefinition* Definition, USessionInformation* Information, const TArray<UOnlineIntegrationControllerComponent*>& Hosts)
		{
			SessionDefinition = Definition;
			SessionInformation = Information;
			for (int32 Index = 0; Index < Hosts.Num(); ++Index)
			{
				FPerBackendSessionMemberData& Entry = PerBackendSessionMemberData.FindOrAdd(PlatformBackends[Index]);
				Entry.MirrorSessionIdStr = FString::Printf("%s://0%d", *PlatformBackends[Index].ToString(), Index + 1);
				Entry.Host = Hosts[Index];
				Entry.Members.Reset();
				Entry.Members.Add(Hosts[Index]);
			}
		}
	};
}

IMPLEMENT_UCLASS(UBenchmarkControllerComponent, "/Script/OnlineIntegrationBenchmarks", CLASS_None)
{
}

IMPLEMENT_UCLASS(UBenchmarkCoordinator, "/Script/OnlineIntegrationBenchmarks", CLASS_None)
{
}

namespace
{
	constexpr int32 MaxPlayers = 64;

	struct FCoordinatorWorld
	{
		FCoordinatorWorld()
		{
			OnlineBenchmarks::SharedCloud();
			FGameProcessParams Params;
			Params.Name = "CoordinatorBenchmarkHost";
			Params.ConfigTexts.Add({FString("Engine"), FString(OnlineBenchmarks::EpicBackendConfig)});
			Process = &Simulation.AddProcess(Params);
			FProcessScope Scope(Process->GetContext());
			// The remote calls of a server with no clients are dropped with a warning each.
			FLog::SetConsoleVerbosity(ELogVerbosity::NoLogging);
			UGameInstance* GameInstance = Process->GetGameInstance();
			UWorld* World = GameInstance->GetWorld();
			UCommonSessionSubsystem* Sessions = GameInstance->GetSubsystem<UCommonSessionSubsystem>();
			Definition = NewObject<USessionDefinition>(nullptr, nullptr, FName("BenchmarkDefinition"));
			Definition->AddToRoot();
			Information = NewObject<USessionInformationPrivate>(Sessions);
			Information->AddToRoot();
			Information->AddSessionBackend(Sessions->CreateSessionBackendLink(FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 1)), true, nullptr);
			Coordinator = NewObject<UBenchmarkCoordinator>(World);
			Coordinator->AddToRoot();
			for (int32 Index = 0; Index < MaxPlayers + 4; ++Index)
			{
				APlayerController* Controller = World->SpawnActor<APlayerController>();
				UBenchmarkControllerComponent* Component = NewObject<UBenchmarkControllerComponent>(Controller);
				Component->RegisterComponent();
				Component->AddToRoot();
				const int32 Platform = Index % 4;
				Component->SetPlayer(PlatformBackends[Platform], FOnlineIdRegistryRegistry::Get().FindOrAddAccountId(PlatformServices[Platform], 1000 + Index));
				(Index < 4 ? Hosts : Players).Add(Component);
			}
		}

		// Nanoseconds per registration of NumPlayers players into freshly hosted mirrors.
		double TimeRegistrations(int32 NumPlayers)
		{
			Coordinator->Prepare(Definition, Information, Hosts);
			return OnlineBenchmarks::TimePerCall(NumPlayers, [this](int64 Index) { Coordinator->RegisterControllerComponent(Players[static_cast<int32>(Index)]); });
		}

		FSimulation Simulation;
		FGameProcess* Process = nullptr;
		USessionDefinition* Definition = nullptr;
		USessionInformationPrivate* Information = nullptr;
		UBenchmarkCoordinator* Coordinator = nullptr;
		TArray<UOnlineIntegrationControllerComponent*> Hosts;
		TArray<UOnlineIntegrationControllerComponent*> Players;
	};

	FCoordinatorWorld& World()
	{
		// Never destroyed: the run ends with the process.
		static FCoordinatorWorld* Instance = new FCoordinatorWorld();
		return *Instance;
	}

	// A: per registration at 64 players; B: at 8; Ratio: A over B.
	void BM_CoordinatorRegistration64Against8(benchmark::State& State)
	{
		FCoordinatorWorld& Data = World();
		FProcessScope Scope(Data.Process->GetContext());
		OnlineBenchmarks::FPair Pair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < OnlineBenchmarks::Repetitions; ++Repetition)
			{
				const double At64 = Data.TimeRegistrations(64);
				const double At8 = Data.TimeRegistrations(8);
				Pair.Add(At64, At8);
			}
		}
		Pair.Report(State, "PerRegistrationAt64", "PerRegistrationAt8", "Ratio64To8");
	}
	BENCHMARK(BM_CoordinatorRegistration64Against8)->Iterations(1)->Unit(benchmark::kMicrosecond);
}
