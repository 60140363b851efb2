/*
 * Runs a simulated host, and in one test a client, against a cloud of three providers and checks
 * how gameplay events become stored stats. The registered tables map an event's tag to a stat id,
 * and the value goes to the signed-in backends; a stats update then leads to a query that may
 * raise the aggregated stat. These steps finish over later frames, so the tests run the simulation
 * before they read the cloud or the logs. Tags have to exist before a table is parsed, and the
 * stat table has to be registered before the aggregated one.
 */
#include "ChimewellSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/DataTable.h"
#include "GameFramework/PlayerController.h"
#include "GameplayTagsManager.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"

using namespace UE::Online;

namespace
{
	// Adds the tag and returns it, so the same call registers a name in SetUp and gets its tag
	// again in the tests.
	FGameplayTag EventTag(const char* Name)
	{
		return UGameplayTagsManager::Get().AddNativeGameplayTag(FName(Name));
	}

	// The blanks around stat_kills have to stay: the lookup for Test.Stat.Kill is expected to give
	// the id without them.
	const char* const StatRows =
		"Name,StatId,GameplayEvent\n"
		"Kills,  stat_kills  ,Test.Stat.Kill\n"
		"Wins,stat_wins,Test.Stat.Win\n"
		"Flags,stat_flags,Test.Stat.Flag\n";
	// The list names event tags, not stat ids; registration turns each into the id the stat table
	// gives it. The quotes keep the list's commas inside one CSV cell.
	const char* const AggregatedRows =
		"Name,StatId,AggregatedStatList\n"
		"Veteran,stat_veteran,\"(Test.Stat.Kill,Test.Stat.Win,Test.Stat.Flag)\"\n";
}

// A host whose first player is signed in to Epic and Steam as "alice" and to nothing on Google;
// clients started later read what the host wrote.
class StatisticsScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		EventTag("Test.Stat.Kill");
		EventTag("Test.Stat.Win");
		EventTag("Test.Stat.Flag");
		EventTag("Test.Stat.Unmapped");
		for (const char* Provider : {"Epic", "Steam", "Google"})
		{
			Cloud.AddProvider(Provider);
			// Sum adds what is sent to what is stored, so raising a stored 1 to 2 takes an update
			// of 1, not of 2.
			Cloud.DefineStat(Provider, "stat_veteran", EStatModifyMethod::Sum);
		}
		AddAccount("Epic", "alice").PlatformUser(0, "Host");
		AddAccount("Steam", "alice").PlatformUser(0, "Host");
		AddAccount("Epic", "bob").PlatformUser(0, "Client1");
		StartHost(Backends()).Enter();
		User = Host().InitializeUser(0, 0);
		// A fatal failure in SetUp makes gtest skip the test body, so the tests can use User
		// without checking it again.
		ASSERT_NE(User, nullptr);
		AliceEpic = Host().SignIn(0, "Epic");
		AliceSteam = Host().SignIn(0, "Steam");
		Simulation.RunFrames(2);
		ASSERT_EQ(User->GetLoginStatusForBackend(Backend("Epic")), ECommonUserLoginStatus::LoggedIn);
		ASSERT_EQ(User->GetLoginStatusForBackend(Backend("Steam")), ECommonUserLoginStatus::LoggedIn);
	}

	static FBackendConfig Backends() { return FBackendConfig::ForProviders({"Epic", "Steam", "Google"}); }

	UDataTable* MakeTable(const UScriptStruct* RowStruct, const char* Csv)
	{
		UDataTable* Table = Host().Keep(NewObject<UDataTable>());
		// The struct has to be set before the parse, which matches the CSV columns to its
		// properties. The parse returns its problems, so an empty list means success.
		Table->SetRowStruct(RowStruct);
		EXPECT_TRUE(Table->CreateTableFromCSVString(FString(Csv)).IsEmpty());
		return Table;
	}

	// The order matters: aggregated rows resolve their tags against the stats known at that
	// moment, and in reverse order the entry would end up with no stats to count.
	void RegisterTables()
	{
		Users()->RegisterStats(MakeTable(FOnlineStatData::StaticStruct(), StatRows));
		Users()->RegisterStats(MakeTable(FOnlineStatDataAggregated::StaticStruct(), AggregatedRows));
	}

	APlayerController* HostController() const { return GetGameInstance()->GetFirstLocalPlayerController(); }

	void Dispatch(const char* Tag, const FVariant& Payload, TArray<TWeakObjectPtr<UObject>> Objects)
	{
		FGameplayEvent Event;
		Event.GameplayTag = EventTag(Tag);
		Event.InvolvedObjects = std::move(Objects);
		Event.Payload = Payload;
		GetSubsystem<UChimewellSubsystem>()->DispatchGameplayEvent(Event);
	}

	int64 StoredInt(const char* Provider, const char* Stat) const
	{
		const TOptional<FStatValue> Value = Cloud.GetStat(Provider, "alice", Stat);
		// A stat that was never written reads as -999, a value no test expects, so it cannot pass
		// for a stored 0.
		return Value ? Value->GetInt64() : -999;
	}

	ULocalUserInfoPrivate* User = nullptr;
	FAccountId AliceEpic;
	FAccountId AliceSteam;
};

TEST_F(StatisticsScenario, GameplayEventUpdatesItsStatOnEveryLinkAndAnotherProcessReadsItBack)
{
	RegisterTables();
	EXPECT_EQ(Users()->GetStatIdForGameplayEvent(EventTag("Test.Stat.Kill")), FString("stat_kills"));
	Cloud.ClearCallLog();

	// Another actor after the controller changes nothing: the last local controller decides.
	Dispatch("Test.Stat.Kill", FVariant(static_cast<int32>(-3)), {HostController(), User});
	Simulation.RunFrames(2);

	// The count of one also fits the payload: -3 is not positive, so stat_veteran has nothing to
	// count and no second update follows for it.
	ASSERT_EQ(Cloud.CountCalls("Epic", "UpdateStats"), 1);
	ASSERT_EQ(Cloud.CountCalls("Steam", "UpdateStats"), 1);
	// The Google link has no account.
	EXPECT_EQ(Cloud.CountCalls("Google", "UpdateStats"), 0);
	EXPECT_EQ(StoredInt("Epic", "stat_kills"), -3);
	EXPECT_EQ(StoredInt("Steam", "stat_kills"), -3);

	// A client signed in as someone else reads alice's stat from the services.
	StartClient(Backends()).Enter();
	const FAccountId Bob = Client(1).SignIn(0, "Epic");
	ASSERT_TRUE(Bob.IsValid());
	// The client never signed alice in, so her id comes from the cloud; bob is only the local
	// account that asks.
	const FAccountId AliceOnClient = Cloud.GetAccountId("Epic", "alice");
	FQueryStats::Params Query{Bob, AliceOnClient, {FString("stat_kills")}};
	TOnlineAsyncOpHandle<FQueryStats> Handle = Client(1).Backend("Epic")->GetServices()->GetStatsInterface()->QueryStats(std::move(Query));
	Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
	ASSERT_TRUE(Handle.TryGetResult() && Handle.TryGetResult()->IsOk());
	const FStatValue* Read = Handle.TryGetResult()->GetOkValue().Stats.Find(FString("stat_kills"));
	ASSERT_NE(Read, nullptr);
	EXPECT_EQ(Read->GetInt64(), -3);
}

TEST_F(StatisticsScenario, EventsThatFeedNoStatOrNameNoLocalPlayerUpdateNothing)
{
	RegisterTables();
	struct FCase
	{
		const char* Name;
		const char* Tag;
		FVariant Payload;
		bool bWithController;
		bool bDisabled;
		int32 ExpectedPayloadErrors;
	};
	// The payload has to be an int32 by type, not just by value: the int64 4 would fit but is
	// refused like the float. Epic and Steam each log the error, which makes 2.
	const FCase Cases[] = {
		// Once per link that has a stats interface and an account.
		{"float payload", "Test.Stat.Kill", FVariant(1.5f), true, false, 2},
		{"int64 payload", "Test.Stat.Kill", FVariant(static_cast<int64>(4)), true, false, 2},
		{"no payload", "Test.Stat.Kill", FVariant(), true, false, 2},
		{"unmapped tag", "Test.Stat.Unmapped", FVariant(static_cast<int32>(1)), true, false, 0},
		{"no controller", "Test.Stat.Kill", FVariant(static_cast<int32>(1)), false, false, 0},
		{"updates disabled", "Test.Stat.Kill", FVariant(static_cast<int32>(1)), true, true, 0},
	};
	const FString PayloadError("UCommonUserSubsystem::OnGameplayEventTriggered - Gameplay Stat Event stat_kills has no int payload and it cannot be processed.");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Cloud.ClearCallLog();
		Log.Clear();
		Users()->SetAchievementsEnabled(!Case.bDisabled);
		// User is listed in every case, so "no controller" shows that the local user object alone
		// does not name a player.
		TArray<TWeakObjectPtr<UObject>> Objects{User};
		if (Case.bWithController)
		{
			Objects.Add(HostController());
		}
		Dispatch(Case.Tag, Case.Payload, Objects);
		Simulation.RunFrames(2);
		EXPECT_EQ(Cloud.CountCalls(NAME_None, "UpdateStats"), 0);
		EXPECT_EQ(Log.Count(PayloadError), Case.ExpectedPayloadErrors);
	}
	EXPECT_FALSE(Cloud.GetStat("Epic", "alice", "stat_kills").IsSet());
}

TEST_F(StatisticsScenario, BackendsWithoutAStatsInterfaceAreSkipped)
{
	RegisterTables();
	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All & ~EOnlineInterfaces::Stats);
	Cloud.ClearCallLog();
	Log.Clear();

	Dispatch("Test.Stat.Win", FVariant(static_cast<int32>(1)), {HostController()});
	// Keep this at two frames. A win of 1 also makes stat_veteran count 1, and the write for that,
	// which another test gives four frames to arrive, would add to Steam's count.
	Simulation.RunFrames(2);

	EXPECT_EQ(Cloud.CountCalls("Epic", "UpdateStats"), 0);
	EXPECT_EQ(Cloud.CountCalls("Steam", "UpdateStats"), 1);
	EXPECT_EQ(StoredInt("Steam", "stat_wins"), 1);
	// Lower verbosity values are more severe, so this also catches errors: a backend without the
	// interface has to be passed over silently.
	EXPECT_TRUE(Log.GetLines().FindByPredicate([](const FLogLine& Line) { return Line.Verbosity <= ELogVerbosity::Warning && Line.Category == FName("LogCommonUser"); }) == nullptr);
}

TEST_F(StatisticsScenario, AggregatedStatCountsPositiveStatsAndNeverDecreases)
{
	// The stored value rises to the count of 2 but is never lowered, so 3 stays 3. The large
	// values catch a cut to 32 bits: 4294967297 would turn into 1 and look too low, and
	// -4294967296 would turn into 0, so that adding 2 instead of 4294967298 would miss the
	// expected 2.
	struct FCase
	{
		const char* Name;
		int64 StoredAggregate;
		int64 Expected;
	};
	// Kills 5, wins 0, flags true: two positive stats.
	const FCase Cases[] = {
		{"below the count", 1, 2},
		{"at the count", 2, 2},
		{"above the count", 3, 3},
		{"beyond 32 bits", (int64{1} << 32) + 1, (int64{1} << 32) + 1},
		{"negative beyond 32 bits", -(int64{1} << 32), 2},
	};
	RegisterTables();
	ASSERT_EQ(Users()->GetAggregatedOnlineStats().Num(), 1);
	EXPECT_EQ(Users()->GetAggregatedOnlineStats()[0].AggregatedStats, (TArray<FString>{"stat_kills", "stat_wins", "stat_flags"}));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Cloud.FindAccount("Epic", "alice").Stat("stat_kills", FStatValue(static_cast<int64>(5))).Stat("stat_wins", FStatValue(static_cast<int64>(0))).Stat("stat_flags", FStatValue(true)).Stat("stat_veteran", FStatValue(Case.StoredAggregate));
		Users()->UpdateAllAggregatedStats(AliceEpic, Backend("Epic"));
		Simulation.RunFrames(3);
		EXPECT_EQ(StoredInt("Epic", "stat_veteran"), Case.Expected);
	}
}

TEST_F(StatisticsScenario, AggregatedStatsFollowStatsUpdatesEvenWithEventUpdatesOff)
{
	RegisterTables();
	Cloud.FindAccount("Steam", "alice").Stat("stat_wins", FStatValue(static_cast<int64>(2)));

	Dispatch("Test.Stat.Kill", FVariant(static_cast<int32>(1)), {HostController()});
	// Four frames leave room for the whole chain: the stat update, the query it sets off and the
	// update of the aggregate.
	Simulation.RunFrames(4);
	// Steam: kills and wins are positive; Epic: only kills.
	EXPECT_EQ(StoredInt("Epic", "stat_veteran"), 1);
	EXPECT_EQ(StoredInt("Steam", "stat_veteran"), 2);

	// A stats update the game sends itself still moves the aggregate while event updates are off.
	Users()->SetAchievementsEnabled(false);
	FUpdateStats::Params Update;
	Update.LocalAccountId = AliceEpic;
	// The id is in upper case while the table has stat_wins, so matching must ignore case for the
	// aggregate to go from 1 (kills) to 2 (kills and wins).
	Update.UpdateUsersStats.Add(FUserStats{AliceEpic, {{FString("STAT_WINS"), FStatValue(static_cast<int64>(1))}}});
	Backend("Epic")->GetServices()->GetStatsInterface()->UpdateStats(std::move(Update));
	Simulation.RunFrames(4);
	EXPECT_EQ(StoredInt("Epic", "stat_veteran"), 2);

	// Updates of an account that belongs to no local user here change nothing.
	Cloud.ClearCallLog();
	FStatsUpdated Foreign;
	Foreign.LocalAccountId = AliceEpic;
	// The local account is still alice, but the changed stats are carol's. The owner of the stats
	// decides, so not even a query may follow.
	Foreign.UpdateUsersStats.Add(FUserStats{Cloud.AddAccount("Epic", "carol").GetId(), {{FString("stat_wins"), FStatValue(static_cast<int64>(1))}}});
	Cloud.RaiseEvent(Host().GetContext(), "Epic", Foreign);
	Simulation.RunFrames(2);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, "QueryStats"), 0);
}

TEST_F(StatisticsScenario, AggregatedTableBeforeItsStatsKeepsAnEntryThatCountsNothing)
{
	Users()->RegisterStats(MakeTable(FOnlineStatDataAggregated::StaticStruct(), AggregatedRows));
	for (const char* Tag : {"Test.Stat.Kill", "Test.Stat.Win", "Test.Stat.Flag"})
	{
		EXPECT_TRUE(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Error,
			FString::Printf("UCommonUserSubsystem::RegisterStats - Unable to find stat id for stat \"%s\" in aggregated stat \"stat_veteran\". Make sure the stat table it's mapped in has been registered first.", Tag)));
	}
	ASSERT_EQ(Users()->GetAggregatedOnlineStats().Num(), 1);
	EXPECT_TRUE(Users()->GetAggregatedOnlineStats()[0].AggregatedStats.IsEmpty());

	Cloud.ClearCallLog();
	Users()->UpdateAllAggregatedStats(AliceEpic, Backend("Epic"));
	Simulation.RunFrames(3);
	ASSERT_EQ(Cloud.CountCalls("Epic", "QueryStats"), 1);
	// With no tag resolved, the query asks for the aggregate's own id alone; a further name before
	// or after it would break this ending.
	EXPECT_TRUE(Cloud.FindCalls("Epic", "QueryStats")[0].GetParams().EndsWith(FString(" StatNames=stat_veteran"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Cloud.CountCalls("Epic", "UpdateStats"), 0);

	// An aggregated stat the services do not know is missing from the answer.
	Log.Clear();
	// SetUp defines stat_ghost on no provider, unlike stat_veteran, so the query succeeds without
	// returning it.
	Users()->RegisterStats(MakeTable(FOnlineStatDataAggregated::StaticStruct(), "Name,StatId,AggregatedStatList\nGhost,stat_ghost,()\n"));
	Users()->UpdateAllAggregatedStats(AliceEpic, Backend("Epic"));
	Simulation.RunFrames(3);
	EXPECT_TRUE(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Error, "UCommonUserSubsystem::UpdateAggregatedStat - Aggregated stat \"stat_ghost\" was not successfully fetched from query despite Ok result!"));
}

TEST_F(StatisticsScenario, FailedOrLateQueriesChangeNothingAndAnswersOutliveTheirEntry)
{
	RegisterTables();
	Cloud.FindAccount("Epic", "alice").Stat("stat_kills", FStatValue(static_cast<int64>(5)));

	Cloud.FailCalls("Epic", "QueryStats", Errors::RequestFailure(), 1);
	Users()->UpdateAllAggregatedStats(AliceEpic, Backend("Epic"));
	Simulation.RunFrames(3);
	EXPECT_FALSE(Cloud.GetStat("Epic", "alice", "stat_veteran").IsSet());

	// Held, then the table is registered again (the array may move) before the answer arrives.
	Cloud.HoldCalls("Epic", "QueryStats");
	Users()->UpdateAllAggregatedStats(AliceEpic, Backend("Epic"));
	// Only later calls go through again; the query already held stays open until it is released
	// below.
	Cloud.StopHolding();
	Users()->RegisterStats(MakeTable(FOnlineStatDataAggregated::StaticStruct(), AggregatedRows));
	// The 1 proves that a query was really waiting while the table was registered again.
	EXPECT_EQ(Cloud.ReleaseHeldCalls("Epic", "QueryStats"), 1);
	Simulation.RunFrames(3);
	EXPECT_EQ(StoredInt("Epic", "stat_veteran"), 1);

	// Answered inside the call.
	Cloud.SetCallTiming("Epic", EOnlineCallTiming::InCall);
	// A second positive stat lifts the count from 1 to 2, so the result shows a new write and not
	// the earlier one.
	Cloud.FindAccount("Epic", "alice").Stat("stat_wins", FStatValue(static_cast<int64>(1)));
	Users()->UpdateAllAggregatedStats(AliceEpic, Backend("Epic"));
	Simulation.RunFrames(3);
	EXPECT_EQ(StoredInt("Epic", "stat_veteran"), 2);
}

TEST_F(StatisticsScenario, ActivityTablesAreStoredOnlyWhenBothAreGiven)
{
	UDataTable* Activities = MakeTable(FOnlineActivityDataRow::StaticStruct(),
		"Name,GameplayEvent,Data\n"
		"Start,Test.Stat.Win,\"(ActivityId=act_first,ActivityToStartAfterThis=Test.Stat.Kill)\"\n"
		"Again,Test.Stat.Win,(ActivityId=act_second)\n");
	UDataTable* StatToActivity = MakeTable(FOnlineStatToActivityRow::StaticStruct(), "Name,StatTag,ActivityTag\nKills,Test.Stat.Kill,Test.Stat.Win\n");

	// Either table alone is refused whole, so both maps stay empty.
	Users()->RegisterActivities(Activities, nullptr);
	Users()->RegisterActivities(nullptr, StatToActivity);
	EXPECT_EQ(Users()->GetActivityDataByEventTag().Num(), 0);
	EXPECT_EQ(Users()->GetActivityTagByStatTag().Num(), 0);

	Users()->RegisterActivities(Activities, StatToActivity);
	// A later row of the same event replaces the earlier one.
	const FOnlineActivityData* Data = Users()->GetActivityDataByEventTag().Find(EventTag("Test.Stat.Win"));
	ASSERT_NE(Data, nullptr);
	EXPECT_EQ(Data->ActivityId, FString("act_second"));
	// The two maps chain: the stat tag Test.Stat.Kill gives Test.Stat.Win, which is the key that
	// finds act_second in the activity map.
	const FGameplayTag* Activity = Users()->GetActivityTagByStatTag().Find(EventTag("Test.Stat.Kill"));
	ASSERT_NE(Activity, nullptr);
	EXPECT_EQ(*Activity, EventTag("Test.Stat.Win"));
}
