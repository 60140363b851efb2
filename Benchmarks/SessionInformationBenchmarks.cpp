#include "BenchmarkSupport.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "Online/OnlineCloud.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"
#include "Simulation/Simulation.h"

#include <benchmark/benchmark.h>

#include <unordered_map>

// The session information's per-event paths beside plain hash maps doing the same by key:
// a session update that adds one member to a session of 64 and of 250 members, and a snapshot of
// 20 custom settings merged into the information.

namespace
{
	using namespace UE::Online;

	// One host process with an Epic backend and a first local user, made once for the whole run.
	struct FSessionWorld
	{
		FSessionWorld()
		{
			OnlineBenchmarks::SharedCloud();
			FGameProcessParams Params;
			Params.Name = "SessionBenchmarkHost";
			Params.ConfigTexts.Add({FString("Engine"), FString(OnlineBenchmarks::EpicBackendConfig)});
			Process = &Simulation.AddProcess(Params);
			FProcessScope Scope(Process->GetContext());
			UGameInstance* GameInstance = Process->GetGameInstance();
			Users = GameInstance->GetSubsystem<UCommonUserSubsystem>();
			Sessions = GameInstance->GetSubsystem<UCommonSessionSubsystem>();
			Backend = GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState()->GetBackendByProvider(FName("Epic"));
			FCommonUserInitializeParams UserParams;
			UserParams.PlatformUser = FPlatformUserId::CreateFromInternalId(0);
			LocalUser = Users->TryToInitializeUser(UserParams);
		}

		// An id the user registry already resolved, so that placing it completes inside the call.
		FAccountId MakeKnownAccount()
		{
			const FAccountId Id(EOnlineServices::Epic, NextHandle++);
			Users->ResolveOnlineUser(nullptr, Id).Get();
			return Id;
		}

		USessionInformationPrivate* MakeInformation()
		{
			USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Sessions);
			Information->AddToRoot();
			return Information;
		}

		FSimulation Simulation;
		FGameProcess* Process = nullptr;
		UCommonUserSubsystem* Users = nullptr;
		UCommonSessionSubsystem* Sessions = nullptr;
		UOnlineIntegrationBackend* Backend = nullptr;
		ULocalUserInfo* LocalUser = nullptr;
		uint32 NextHandle = 1;
	};

	FSessionWorld& World()
	{
		// Never destroyed: the run ends with the process.
		static FSessionWorld* Instance = new FSessionWorld();
		return *Instance;
	}

	struct FAccountIdHash
	{
		size_t operator()(const FAccountId& Id) const { return GetTypeHash(Id); }
	};

	struct FNameHash
	{
		size_t operator()(const FName& Name) const { return GetTypeHash(Name); }
	};

	// A session information with NumMembers members from the services, and one more account
	// that joins and leaves.
	struct FPopulatedSession
	{
		explicit FPopulatedSession(int32 NumMembers)
		{
			FSessionWorld& W = World();
			Information = W.MakeInformation();
			FSessionUpdate Joined;
			for (int32 Index = 0; Index < NumMembers; ++Index)
			{
				Joined.AddedSessionMembers.Add(W.MakeKnownAccount());
			}
			Information->HandleSessionUpdated(Joined, W.Backend);
			check(Information->GetMembers().Num() == NumMembers);
			Joiner = W.MakeKnownAccount();
			AddJoiner.AddedSessionMembers.Add(Joiner);
			RemoveJoiner.RemovedSessionMembers.Add(Joiner);
			for (const FAccountId& Id : Joined.AddedSessionMembers)
			{
				Map.emplace(Id, Information->FindMember(Id));
			}
		}

		USessionInformationPrivate* Information = nullptr;
		FAccountId Joiner;
		FSessionUpdate AddJoiner;
		FSessionUpdate RemoveJoiner;
		std::unordered_map<FAccountId, USessionMemberInformation*, FAccountIdHash> Map;
	};

	FPopulatedSession& Populated(int32 NumMembers)
	{
		static std::unordered_map<int32, FPopulatedSession*> Sessions;
		FPopulatedSession*& Found = Sessions[NumMembers];
		if (!Found)
		{
			Found = new FPopulatedSession(NumMembers);
		}
		return *Found;
	}

	// The update that adds the member is timed; the one that takes it out again is not.
	void BM_SessionUpdateAddsOneMember(benchmark::State& State)
	{
		FProcessScope Scope(World().Process->GetContext());
		FPopulatedSession& Session = Populated(static_cast<int32>(State.range(0)));
		UOnlineIntegrationBackend* Backend = World().Backend;
		for (auto _ : State)
		{
			Session.Information->HandleSessionUpdated(Session.AddJoiner, Backend);
			State.PauseTiming();
			Session.Information->HandleSessionUpdated(Session.RemoveJoiner, Backend);
			State.ResumeTiming();
		}
		State.counters["Members"] = static_cast<double>(State.range(0));
	}
	BENCHMARK(BM_SessionUpdateAddsOneMember)->Arg(64)->Arg(250);

	// The same by key: the member looked up by account in a hash map, then added to it.
	void BM_HashMapAddsOneMember(benchmark::State& State)
	{
		FProcessScope Scope(World().Process->GetContext());
		FPopulatedSession& Session = Populated(static_cast<int32>(State.range(0)));
		USessionMemberInformation* Member = Session.Map.begin()->second;
		for (auto _ : State)
		{
			const bool bKnown = Session.Map.find(Session.Joiner) != Session.Map.end();
			benchmark::DoNotOptimize(bKnown);
			Session.Map.emplace(Session.Joiner, Member);
			State.PauseTiming();
			Session.Map.erase(Session.Joiner);
			State.ResumeTiming();
		}
		State.counters["Members"] = static_cast<double>(State.range(0));
	}
	BENCHMARK(BM_HashMapAddsOneMember)->Arg(64)->Arg(250);

	class FBenchmarkSession final : public ISession
	{
	public:
		FAccountId GetOwnerAccountId() const override { return FAccountId(); }
		FOnlineSessionId GetSessionId() const override { return FOnlineSessionId(); }
		uint32 GetNumOpenConnections() const override { return 0; }
		const FSessionSettings& GetSessionSettings() const override { return Settings; }
		const TArray<FAccountId>& GetSessionMembers() const override { return NoMembers; }
		bool IsJoinable() const override { return true; }
		FString ToLogString() const override { return FString(); }

		FSessionSettings Settings;
		TArray<FAccountId> NoMembers;
	};

	constexpr int32 NumCustomSettings = 20;

	// Two snapshots of 20 settings whose values all differ, so that every merge changes them all.
	struct FSettingsSnapshots
	{
		FSettingsSnapshots()
		{
			for (int32 Variant = 0; Variant < 2; ++Variant)
			{
				std::shared_ptr<FBenchmarkSession> Session = std::make_shared<FBenchmarkSession>();
				Session->Settings.NumMaxConnections = 16;
				for (int32 Index = 0; Index < NumCustomSettings; ++Index)
				{
					const FName Name(*FString::Printf("Setting%d", Index));
					FSchemaVariant Value = Index % 2 == 0 ? FSchemaVariant(int64(Index * 10 + Variant)) : FSchemaVariant(FString::Printf("Value%d-%d", Index, Variant));
					Session->Settings.CustomSettings.Add(Name, FCustomSessionSetting{std::move(Value), ESchemaAttributeVisibility::Public, 0});
				}
				Snapshots.Add(TSharedRef<const ISession>(std::static_pointer_cast<const ISession>(Session)));
			}
			Information = World().MakeInformation();
			// The recent-players timer is set by the first snapshot; later ones only merge.
			Information->UpdateFromOnlineSession(Snapshots[0], nullptr);
		}

		TArray<TSharedRef<const ISession>> Snapshots;
		USessionInformationPrivate* Information = nullptr;
	};

	FSettingsSnapshots& Snapshots()
	{
		static FSettingsSnapshots* Instance = new FSettingsSnapshots();
		return *Instance;
	}

	// Arg 0: the snapshot repeats the stored values; 1: every value changed.
	void BM_SnapshotMergesCustomSettings(benchmark::State& State)
	{
		FProcessScope Scope(World().Process->GetContext());
		FSettingsSnapshots& Data = Snapshots();
		const bool bChanging = State.range(0) != 0;
		int32 Next = 0;
		for (auto _ : State)
		{
			if (bChanging)
			{
				Next = 1 - Next;
			}
			Data.Information->UpdateFromOnlineSession(Data.Snapshots[Next], nullptr);
		}
		State.counters["Settings"] = NumCustomSettings;
	}
	BENCHMARK(BM_SnapshotMergesCustomSettings)->Arg(0)->Arg(1);

	// The same merge by key into a plain hash map of values.
	void BM_HashMapMergesCustomSettings(benchmark::State& State)
	{
		FProcessScope Scope(World().Process->GetContext());
		FSettingsSnapshots& Data = Snapshots();
		const bool bChanging = State.range(0) != 0;
		std::unordered_map<FName, FSchemaVariant, FNameHash> Stored;
		int32 Next = 0;
		for (auto _ : State)
		{
			if (bChanging)
			{
				Next = 1 - Next;
			}
			for (const TPair<FSchemaAttributeId, FCustomSessionSetting>& Pair : Data.Snapshots[Next]->GetSessionSettings().CustomSettings)
			{
				FSchemaVariant& Value = Stored[Pair.Key];
				if (!(Value == Pair.Value.Data))
				{
					Value = Pair.Value.Data;
				}
			}
			benchmark::DoNotOptimize(Stored.size());
		}
		State.counters["Settings"] = NumCustomSettings;
	}
	BENCHMARK(BM_HashMapMergesCustomSettings)->Arg(0)->Arg(1);
}
