#include "BenchmarkSupport.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineCloud.h"
#include "Online/Presence.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineUserBackendLink.h"
#include "OnlineAuthenticationSequence.h"
#include "Simulation/Simulation.h"

// A local user's friends: one presence update of one friend with 10 and with 2,000 friends (the
// update finds its friend by account, so the cost per update stays flat), and a full friends
// query of 500 and of 2,000 friends from the call to the last friend with its presence, each beside
// a plain hash-map look-up.

namespace
{
	using namespace OnlineBenchmarks;
	using namespace UE::Online;

	const FString FriendsConfig = FString(EpicBackendConfig)
		+ "[BenchFriends OnlineAuthenticationSequence]\n"
		  "+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal))\n";

	// A process whose local user has NumFriends friends, each with its presence.
	struct FFriendsWorld
	{
		FFriendsWorld(FSimulation& InSimulation, int32 NumFriends)
			: Simulation(InSimulation)
			, Name(FString::Printf("Friends%d", NumFriends))
		{
			FOnlineCloud& Cloud = SharedCloud();
			const FString Owner = Name + "_owner";
			Cloud.AddAccount(FName("Epic"), Owner).Credential(LoginCredentialsType::AccountPortal, FString()).PlatformUser(0, Name);
			for (int32 Index = 0; Index < NumFriends; ++Index)
			{
				const FString Friend = FString::Printf("%s_friend%d", *Name, Index);
				Cloud.AddAccount(FName("Epic"), Friend);
				Cloud.MakeFriends(FName("Epic"), Owner, Friend);
				FriendNames.Add(Friend);
			}
			FGameProcessParams Params;
			Params.Name = Name;
			Params.ConfigTexts.Add({FString("Engine"), FriendsConfig});
			Process = &Simulation.AddProcess(Params);
			FProcessScope Scope(Process->GetContext());
			Users = Process->GetGameInstance()->GetSubsystem<UCommonUserSubsystem>();
			const TStrongObjectPtr<UOnlineAsyncOperation> Sequence(Users->CreateAuthenticationSequence(FPlatformUserId::CreateFromInternalId(0), FName("BenchFriends"), false));
			Users->EnqueueAuthenticationSequence(Sequence.Get());
			for (int32 Frame = 0; Frame < 300 && Users->IsProcessingAuthenticationSequences(); ++Frame)
			{
				Simulation.Tick();
			}
			User = Cast<ULocalUserInfoPrivate>(Users->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0)));
			check(User);
			Backend = Process->GetGameInstance()->GetSubsystem<UOnlineIntegrationSubsystem>()->GetBackendByName(FName("EpicBackend"));
		}

		~FFriendsWorld()
		{
			Simulation.RemoveProcess(Name);
			SharedCloud().ClearCallLog();
		}

		// Asks for the friends and runs frames until each is there with its presence.
		void QueryAll()
		{
			User->QueryFriendsAll();
			for (int32 Frame = 0; Frame < 300 && (User->GetFriends().Num() < FriendNames.Num() || User->NumRootedFriends() > 0); ++Frame)
			{
				Simulation.Tick();
			}
			check(User->GetFriends().Num() == FriendNames.Num());
		}

		FSimulation& Simulation;
		FString Name;
		TArray<FString> FriendNames;
		FGameProcess* Process = nullptr;
		UCommonUserSubsystem* Users = nullptr;
		ULocalUserInfoPrivate* User = nullptr;
		UOnlineIntegrationBackend* Backend = nullptr;
	};

	// Nanoseconds per presence update of one friend, as the services report it to the user.
	double TimePresenceUpdates(FFriendsWorld& World, int64 Calls)
	{
		FProcessScope Scope(World.Process->GetContext());
		const FAccountId Target = SharedCloud().GetAccountId(FName("Epic"), World.FriendNames[World.FriendNames.Num() / 2]);
		const FAccountId Owner = World.User->GetPlatformBackend()->GetAccountId();
		TSharedRef<FUserPresence> Lobby = MakeShared<FUserPresence>();
		Lobby->AccountId = Target;
		Lobby->Status = EUserPresenceStatus::Online;
		Lobby->RichPresenceString = "In the lobby";
		TSharedRef<FUserPresence> Match = MakeShared<FUserPresence>(*Lobby);
		Match->RichPresenceString = "In a match";
		const FPresenceUpdated Updates[2] = {FPresenceUpdated{Owner, Lobby}, FPresenceUpdated{Owner, Match}};
		return TimePerCall(Calls, [&](int64 Call) { World.User->HandlePresenceUpdated(Updates[Call % 2], World.Backend); });
	}

	void BM_FriendPresenceUpdate(benchmark::State& State)
	{
		FSimulation Simulation;
		FBaselineMap Baseline(2000);
		FPair Pair;
		std::vector<double> Few;
		for (auto _ : State)
		{
			FFriendsWorld Small(Simulation, 10);
			FFriendsWorld Large(Simulation, 2000);
			{
				FProcessScope Scope(Small.Process->GetContext());
				Small.QueryAll();
			}
			{
				FProcessScope Scope(Large.Process->GetContext());
				Large.QueryAll();
			}
			for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
			{
				const double SmallNs = TimePresenceUpdates(Small, 20000);
				const double LargeNs = TimePresenceUpdates(Large, 20000);
				Few.push_back(SmallNs);
				// The large list's figure over the small one's: the flat cost per update.
				Pair.Add(LargeNs, SmallNs);
				(void)Baseline.TimeLookups(200000);
			}
		}
		Pair.Report(State, "Update2000Friends", "Update10Friends", "LargeOverSmall");
		std::vector<double> BaselineNs;
		for (int32 Repetition = 0; Repetition < Repetitions; ++Repetition)
		{
			BaselineNs.push_back(Baseline.TimeLookups(200000));
		}
		State.counters["HashMapNs"] = Median(BaselineNs);
	}
	BENCHMARK(BM_FriendPresenceUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

	// A full query of 500 and of 2,000 friends: the larger should cost about four times the smaller.
	void BM_FriendsQuery(benchmark::State& State)
	{
		const int32 NumFriends = static_cast<int32>(State.range(0));
		FSimulation Simulation;
		FBaselineMap Baseline(2000);
		FPair Pair;
		for (auto _ : State)
		{
			FFriendsWorld World(Simulation, NumFriends);
			for (int32 Repetition = 0; Repetition < 3; ++Repetition)
			{
				FProcessScope Scope(World.Process->GetContext());
				// A forced refresh builds the list anew each time.
				World.User->ResetFriends();
				const double QueryNs = TimePerCall(1, [&](int64) { World.QueryAll(); });
				Pair.Add(QueryNs, Baseline.TimeLookups(200000));
			}
		}
		Pair.Report(State, "QueryFriends", "HashMap");
	}
	BENCHMARK(BM_FriendsQuery)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
}
