/*
 * Compares the same service call at a small and a large scale, to show how its cost depends on the
 * number of accounts or watchers. Each world bundles a cloud, a process and the service interfaces
 * obtained for it, and calls complete before they return, so no frames have to be run. Both worlds
 * of a benchmark are filled before timing starts. Process scopes select whose services are being
 * used, and the call log is cleared inside the timed bodies.
 */
#include "BenchmarkSupport.h"
#include "Containers/Ticker.h"
#include "Online/Auth.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineServices.h"
#include "Online/Presence.h"

#include <memory>

// The in-memory services themselves: a login beside the same login on a provider with far more
// accounts, and a presence update fanned out to many watchers beside one fanned out to few.

namespace
{
	using namespace OnlineBenchmarks;
	using namespace UE::Online;

	// A cloud of its own (active while it lives) with an Epic provider completing calls inside
	// the call, and one process using it.
	struct FCloudWorld
	{
		// The member order matters: Cloud is declared before Process, so it is constructed first
		// and destroyed last.
		explicit FCloudWorld(const FString& ProcessName) : Process(ProcessName)
		{
			Cloud.AddProvider(FName("Epic"));
			// Login depends on this timing, because it reads its result straight after the call
			// without running any frames.
			Cloud.SetCallTiming(FName("Epic"), EOnlineCallTiming::InCall);
			// GetServices is not told which process it is for, so this world's process has to be
			// the current one.
			FProcessScope Scope(Process);
			Services = GetServices(EOnlineServices::Epic);
			Auth = Services->GetAuthInterface();
		}
		// Takes things down in dependency order while the process is still current: the listener
		// first, since its callback refers to a counter outside the world, then the interfaces,
		// then the process. The cloud goes afterwards with the members.
		~FCloudWorld()
		{
			FProcessScope Scope(Process);
			PresenceListener.Unbind();
			Auth.Reset();
			Services.Reset();
			Process.Shutdown();
		}

		// The caller must have made this world's process current and added the account with the
		// password used here.
		FAccountId Login(int32 PlatformUser, const FString& AccountName)
		{
			FAuthLogin::Params Params;
			Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUser);
			Params.CredentialsType = LoginCredentialsType::Password;
			Params.CredentialsId = AccountName;
			Params.CredentialsToken = FCredentialsToken(FString("secret"));
			TOnlineAsyncOpHandle<FAuthLogin> Handle = Auth->Login(std::move(Params));
			const TOnlineResult<FAuthLogin>* Result = Handle.TryGetResult();
			// A call that had not completed would leave no result, so this catches both a failed
			// login and a provider with another call timing.
			check(Result && Result->IsOk());
			return Result->GetOkValue().AccountInfo->AccountId;
		}

		FOnlineCloud Cloud;
		FProcessContext Process;
		TSharedPtr<IOnlineServices> Services;
		IAuthPtr Auth;
		FOnlineEventDelegateHandle PresenceListener;
	};

	std::unique_ptr<FCloudWorld> MakeLoginWorld(int32 NumAccounts)
	{
		auto World = std::make_unique<FCloudWorld>(FString::Printf("Login%d", NumAccounts));
		for (int32 Index = 0; Index < NumAccounts; ++Index)
		{
			const FString Name = FString::Printf("user%d", Index);
			World->Cloud.AddAccount(FName("Epic"), Name).Credential(LoginCredentialsType::Password, Name, FString("secret")).PlatformUser(Index % 8);
		}
		return World;
	}

	// A login and logout, cycling over every account, of a provider with 10,000 accounts beside
	// one with 16 (Ratio: 10,000 over 16).
	void BM_Login(benchmark::State& State)
	{
		std::unique_ptr<FCloudWorld> Few = MakeLoginWorld(16);
		std::unique_ptr<FCloudWorld> Many = MakeLoginWorld(10000);
		auto TimeLogins = [](FCloudWorld& World, int32 NumAccounts)
		{
			// Opened once around the whole run, so entering the scope is not part of the time per
			// call.
			FProcessScope Scope(World.Process);
			// 20,000 calls make 2 passes over 10,000 accounts and 1,250 over 16, so both worlds
			// reach each of their accounts.
			return TimePerCall(20000, [&World, NumAccounts](int64 Call)
			{
				const FAccountId Id = World.Login(0, FString::Printf("user%d", static_cast<int32>(Call % NumAccounts)));
				// Each call reuses platform user 0, so its login is ended before the next one
				// begins. The cost of the logout is part of the figure on both sides.
				World.Auth->Logout(FAuthLogout::Params{Id, false});
				// Keeps the log from growing over thousands of calls and adding its own cost to
				// the later ones.
				World.Cloud.ClearCallLog();
			});
		};
		FPair Pair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				const double ManyNs = TimeLogins(*Many, 10000);
				const double FewNs = TimeLogins(*Few, 16);
				Pair.Add(ManyNs, FewNs);
			}
		}
		Pair.Report(State, "Login10000", "Login16");
		// The worlds go in the reverse order of their creation, the later cloud before the
		// earlier.
		Many.reset();
		Few.reset();
	}
	BENCHMARK(BM_Login)->Iterations(1)->Unit(benchmark::kMillisecond);

	// One process whose NumWatchers local users listen to the presence of one more.
	std::unique_ptr<FCloudWorld> MakePresenceWorld(int32 NumWatchers, FAccountId& OutTarget, int64& OutReceived)
	{
		auto World = std::make_unique<FCloudWorld>(FString::Printf("Presence%d", NumWatchers));
		TArray<FAccountId> Watchers;
		// The bound is inclusive because index 0 becomes the watched account: 10 watchers need 11
		// accounts, each logged in as its own platform user.
		for (int32 Index = 0; Index <= NumWatchers; ++Index)
		{
			const FString Name = FString::Printf("watcher%d", Index);
			World->Cloud.AddAccount(FName("Epic"), Name).Credential(LoginCredentialsType::Password, Name, FString("secret"));
			FProcessScope Scope(World->Process);
			Watchers.Add(World->Login(Index, Name));
		}
		OutTarget = Watchers[0];
		FProcessScope Scope(World->Process);
		IPresencePtr Presence = World->Services->GetPresenceInterface();
		for (int32 Index = 1; Index <= NumWatchers; ++Index)
		{
			// The last argument asks to listen for later changes too; without it the query would
			// fetch the presence once and subscribe to nothing.
			Presence->QueryPresence(FQueryPresence::Params{Watchers[Index], OutTarget, true});
		}
		// Bound after the queries, so events raised while they ran are not counted. The counter is
		// captured by reference and must outlive the binding.
		World->PresenceListener = Presence->OnPresenceUpdated().Add([&OutReceived](const FPresenceUpdated&) { ++OutReceived; });
		World->Cloud.ClearCallLog();
		return World;
	}

	// A presence update of one account fanned out to 2,000 watchers beside one fanned out to 10,
	// per watcher (Ratio: 2,000 over 10).
	void BM_PresenceFanOut(benchmark::State& State)
	{
		FAccountId FewTarget;
		FAccountId ManyTarget;
		int64 FewReceived = 0;
		int64 ManyReceived = 0;
		std::unique_ptr<FCloudWorld> Few = MakePresenceWorld(10, FewTarget, FewReceived);
		std::unique_ptr<FCloudWorld> Many = MakePresenceWorld(2000, ManyTarget, ManyReceived);
		auto TimeUpdates = [](FCloudWorld& World, const FAccountId& Target, int32 NumWatchers, int64 Updates)
		{
			FProcessScope Scope(World.Process);
			IPresencePtr Presence = World.Services->GetPresenceInterface();
			return TimePerCall(Updates, [&](int64 Call)
			{
				FPresenceUpdate Update;
				// The two texts alternate so that each update is a real change. Both call counts
				// used below are even, so a run ends on one text and the next run of the same
				// world starts with the other.
				Update.RichPresenceString = (Call % 2) ? FString("In the lobby") : FString("In a match");
				Presence->PartialUpdatePresence(FPartialUpdatePresence::Params{Target, std::move(Update)});
				World.Cloud.ClearCallLog();
			}) / NumWatchers;
		};
		FPair Pair;
		for (auto _ : State)
		{
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				// 50 updates to 2,000 watchers and 10,000 updates to 10 both come to 100,000
				// watcher deliveries, so the two runs do a like amount of work.
				const double ManyNs = TimeUpdates(*Many, ManyTarget, 2000, 50);
				const double FewNs = TimeUpdates(*Few, FewTarget, 10, 10000);
				Pair.Add(ManyNs, FewNs);
			}
		}
		// If no event had arrived, the figures would describe updates that reached nobody.
		check(FewReceived > 0 && ManyReceived > 0);
		Pair.Report(State, "PerWatcher2000", "PerWatcher10");
		// The total over all repetitions, not a figure per update.
		State.counters["Events2000"] = static_cast<double>(ManyReceived);
		Many.reset();
		Few.reset();
	}
	BENCHMARK(BM_PresenceFanOut)->Iterations(1)->Unit(benchmark::kMillisecond);
}
