/*
 * Gives the fault sweep one scenario to run: a player signs in to Steam and Epic, privileges are
 * queried and one gameplay event moves two stats. The road function sets up accounts, stat tables
 * and a privilege observer, then starts the sign-in; the rest happens later in a login delegate.
 * The check function shares no variables with it and finds the process again by the name "Host"
 * and the user by local player index 0. Finally the test looks at the recorded call sites to prove
 * that the sweep reached the calls it is meant to cover.
 */
#include "ChimewellSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/DataTable.h"
#include "Engine/GameInstance.h"
#include "GameFramework/PlayerController.h"
#include "GameplayTagsManager.h"
#include "LocalUserInfo.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlinePrivilegeObserver.h"
#include "OnlineUserBackendLink.h"
#include "SessionDefinition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace UE::Online;

namespace
{
	// Run.SignIn picks this sequence by its section name, "SignIn". The Developer login type
	// matches the credential each account gets in the road.
	const char* const SignInSequence =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n";

	// A session definition that needs cross-play on Epic and online play on Steam, read as its
	// asset would be.
	USessionDefinition* MakeDefinition(FTestProcess& Process)
	{
		USessionDefinition* Definition = Process.Keep(NewObject<USessionDefinition>());
		const FProperty* Required = USessionDefinition::StaticClass()->FindPropertyByName(FName("RequiredPrivileges"));
		// The list is filled by reflection from text. If the property is renamed, the null test
		// makes bRead false and the expectation fails instead of a null pointer being used; the
		// count of 2 then shows that both entries were parsed.
		const bool bRead = Required && Required->ImportText(FString("((BackendName=Epic,Privilege=CanUseCrossPlay),(BackendName=Steam,Privilege=CanPlayOnline))"), static_cast<UObject*>(Definition));
		EXPECT_TRUE(bRead);
		EXPECT_EQ(Definition->GetRequiredPrivileges().Num(), 2);
		return Definition;
	}

	UDataTable* MakeTable(FTestProcess& Process, const UScriptStruct* RowStruct, const char* Csv)
	{
		UDataTable* Table = Process.Keep(NewObject<UDataTable>());
		// The row struct must be set before the CSV is read, because the columns are matched to
		// its properties.
		Table->SetRowStruct(RowStruct);
		Table->CreateTableFromCSVString(FString(Csv));
		return Table;
	}

	// The first player's user watches the definition with an observer of its own and signs in to
	// Steam and Epic ("alice" is too young for cross-play there); once logged in on both, it
	// refreshes its privilege caches and wins a match, whose gameplay event updates a stat on both
	// backends, and that stat's update raises the aggregated stat that counts it.
	void PrivilegesAndStatisticsRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Steam", "Epic"});
		FOnlineCloud& Cloud = Run.GetCloud();
		Backends.AddProvidersTo(Cloud);
		// Both accounts belong to platform user 0, the same id the host's user is initialized with
		// below.
		Cloud.AddAccount("Steam", "alice_steam").Credential("Developer").PlatformUser(0);
		Cloud.AddAccount("Epic", "alice").Credential("Developer").PlatformUser(0).Privilege(EUserPrivileges::CanUseCrossPlay, EPrivilegeResults::AgeRestrictionFailure);
		for (const char* Provider : {"Steam", "Epic"})
		{
			Cloud.DefineStat(Provider, "stat_veteran", EStatModifyMethod::Sum);
		}
		// Added before the tables are read, since their cells name the tag as text.
		const FGameplayTag Win = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Sweep.Stat.Win"));

		FTestProcess& Host = Run.StartProcess("Host", Backends, SignInSequence);
		UCommonUserSubsystem* Users = Host.Users();
		Users->RegisterStats(MakeTable(Host, FOnlineStatData::StaticStruct(), "Name,StatId,GameplayEvent\nWins,stat_wins,Sweep.Stat.Win\n"));
		// The aggregated row refers to the other stat by its event tag, not by "stat_wins". One
		// win should therefore take stat_wins to 1 and then stat_veteran to 1.
		Users->RegisterStats(MakeTable(Host, FOnlineStatDataAggregated::StaticStruct(), "Name,StatId,AggregatedStatList\nVeteran,stat_veteran,(Sweep.Stat.Win)\n"));

		FCommonUserInitializeParams Params;
		Params.PlatformUser = FPlatformUserId::CreateFromInternalId(0);
		ULocalUserInfo* User = Users->TryToInitializeUser(Params);
		USessionDefinition* Definition = MakeDefinition(Host);
		UOnlinePrivilegeObserver* Observer = NewObject<UOnlinePrivilegeObserver>(User);
		// The observer is initialized and tracked before the sign-in starts, so no login result
		// can arrive ahead of it. The check reads it back from the user's last tracked definition.
		Observer->Initialize(User, Definition);
		FTrackedSessionDefinition& Tracked = User->TrackedSessionDefinitions.Emplace_GetRef();
		Tracked.SessionDefinition = Definition;
		Tracked.PrivilegeObserver = Observer;

		// The delegate outlives this function, so it holds the game weakly and finds null once the
		// game is gone. The flag is shared for the same reason.
		TWeakObjectPtr<UGameInstance> WeakGame(Host.GetGameInstance());
		auto bWon = std::make_shared<bool>(false);
		User->AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate::CreateLambda([WeakGame, Win, bWon](ULocalUserInfo* SignedIn, const TSharedRef<FAccountInfo>&, UOnlineIntegrationBackend*)
		{
			UGameInstance* Game = WeakGame.Get();
			UChimewellSubsystem* Events = Game ? Game->GetSubsystem<UChimewellSubsystem>() : nullptr;
			if (*bWon || !Events)
			{
				return;
			}
			// Each login change runs this loop. With Steam logged in and Epic still pending it
			// returns; the change that completes the second login gets through. If one login
			// fails, no event is sent.
			for (const UOnlineUserBackendLink* Link : SignedIn->GetUserBackends())
			{
				if (Link->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
				{
					return;
				}
			}
			*bWon = true;
			// The flag is already set, so a login change raised from within these calls cannot
			// send a second event.
			SignedIn->UpdatePrivileges();
			FGameplayEvent Event;
			Event.GameplayTag = Win;
			Event.InvolvedObjects.Add(Game->GetFirstLocalPlayerController());
			Event.Payload = FVariant(static_cast<int32>(1));
			Events->DispatchGameplayEvent(Event);
		}));
		Run.SignIn(Users, FName("SignIn"));
	}

	void CheckPrivilegesAndStatistics(FOnlineSweepRun& Run)
	{
		const FOnlineCloud& Cloud = Run.GetCloud();
		struct FAccount
		{
			const char* Provider;
			const char* Name;
		};
		for (const FAccount& Account : {FAccount{"Steam", "alice_steam"}, FAccount{"Epic", "alice"}})
		{
			for (const char* Stat : {"stat_wins", "stat_veteran"})
			{
				const TOptional<FStatValue> Value = Cloud.GetStat(Account.Provider, Account.Name, Stat);
				// An unset stat and a wrong value are both reported, and only a set one is
				// dereferenced. A win counted twice would show here as 2.
				if (!Value || Value->GetInt64() != 1)
				{
					Run.Problems.Add(FString::Printf("%s of %s on %s is %s, not 1", Stat, Account.Name, Account.Provider, Value ? *Value->ToLogString() : "not set"));
				}
			}
		}
		const UCommonUserSubsystem* Users = Run.FindProcess("Host")->Users();
		const ULocalUserInfo* User = Users->GetUserInfoForLocalPlayerIndex(0);
		// The emptiness test comes first because Last() needs an element. A missing user,
		// definition or observer all end as a null observer and are reported as one problem below.
		const UOnlinePrivilegeObserver* Observer = User && !User->TrackedSessionDefinitions.IsEmpty() ? User->TrackedSessionDefinitions.Last().PrivilegeObserver.Get() : nullptr;
		const TArray<TObjectPtr<UFailedPrivilegeCheckResult>>* Checks = Observer ? &Observer->GetFailedPrivilegeChecks() : nullptr;
		// Of the two required privileges only Epic's cross-play is restricted, so exactly one
		// failed check must remain; Steam's online play is granted.
		if (!Checks || Checks->Num() != 1 || (*Checks)[0]->Result != ECommonUserPrivilegeResult::AgeRestricted)
		{
			Run.Problems.Add("the observer does not show the one age-restricted check");
		}
		// Starts as a failure, so a call that returns true without writing a result does not pass
		// as granted.
		EPrivilegeResults CanPlayOnline = EPrivilegeResults::GenericFailure;
		if (!User || !User->GetPrivilegeResult(CanPlayOnline, EUserPrivileges::CanPlayOnline) || CanPlayOnline != EPrivilegeResults::NoFailures)
		{
			Run.Problems.Add("the online-play privilege is not cached as granted");
		}
	}
}

TEST(PrivilegesAndStatisticsFaultSweep, EveryCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"privileges and statistics", &PrivilegesAndStatisticsRoad};
	Road.CheckPlainRun = &CheckPrivilegesAndStatistics;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// Both logins, the privilege queries, the stat updates and the aggregated stat's query.
	TArray<FName> Calls;
	for (const FOnlineSweepCallSite& Site : Stats.Sites)
	{
		Calls.AddUnique(Site.Call);
	}
	// A sweep over a road that stopped early would have little to fail. These names prove that
	// privileges and stats were reached; AddUnique has merged the sites that share a call name.
	for (const char* Call : {"QueryUserPrivilege", "UpdateStats", "QueryStats"})
	{
		EXPECT_TRUE(Calls.Contains(FName(Call))) << Call;
	}
}
