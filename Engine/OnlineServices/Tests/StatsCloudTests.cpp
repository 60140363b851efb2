/*
 * Checks how stat updates are combined, stored and announced across processes. The fixture signs a
 * host and a client process in to one shared cloud; updates go in through the host's stats
 * interface, and the results are read back through queries, recorded events or the cloud itself.
 * Work on behalf of a process runs inside an FProcessScope for it. The last test needs no cloud
 * and checks the combining rule directly, row by row.
 */
#include "Online/OnlineCloudFixture.h"

#include "StatsCloud.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

namespace
{
	struct FStatsCloudTest : ::testing::Test
	{
		// Must stay the first member: Host and Client are references that the fixture hands out
		// while the members are initialised in order.
		FOnlineCloudFixture Fixture{GetTwoPlayerConfig()};
		FProcessContext& Host = Fixture.AddProcess("Host");
		FProcessContext& Client = Fixture.AddProcess("Client");

		void SetUp() override
		{
			// No test writes Badges, so a query for it shows what a defined but untouched stat
			// answers.
			Fixture->DefineStat("Epic", "Badges", EStatModifyMethod::Sum);
			// Both sign-ins use local user 0, which works because each process counts its own
			// local users.
			ASSERT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
			ASSERT_TRUE(Fixture.Login(Client, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
		}

		IStatsPtr Stats(FProcessContext& Process)
		{
			return Fixture.GetServices(Process, EOnlineServices::Epic)->GetStatsInterface();
		}
	};
}

TEST_F(FStatsCloudTest, UpdatesAddUpAndQueriesAnswerWhatTheAccountHas)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	// 5 and then -3 must give 2. Replacing or keeping the smaller would leave -3, and keeping the
	// larger would leave 5, so only adding passes.
	for (const int64 Value : {int64(5), int64(-3)})
	{
		FUpdateStats::Params Params{Alice, {FUserStats{Alice, {{"Kills", FStatValue(Value)}}}}};
		ASSERT_TRUE(Fixture.Wait(Stats(Host)->UpdateStats(std::move(Params))).IsOk());
	}
	const TOnlineResult<FQueryStats> Result = Fixture.Wait(Stats(Host)->QueryStats({Alice, Alice, {"Kills", "Badges", "Unknown"}}));
	ASSERT_TRUE(Result.IsOk());
	EXPECT_EQ(Result.GetOkValue().Stats.FindChecked("Kills").GetInt64(), 2);
	// A defined stat the account never had starts at zero; an undefined one is left out.
	EXPECT_EQ(Result.GetOkValue().Stats.FindChecked("Badges"), FStatValue(int64(0)));
	EXPECT_FALSE(Result.GetOkValue().Stats.Contains("Unknown"));
	// Reads the cloud directly as well, so the sum is known to be stored there and not just in the
	// host's answer.
	EXPECT_EQ(Fixture->GetStat("Epic", "alice", "Kills")->GetInt64(), 2);
}

TEST_F(FStatsCloudTest, ProcessesOfTheUpdaterAndTheUpdatedAccountsHearOfIt)
{
	// Both recorders have to exist before the update, or its event would go unrecorded.
	TOnlineEventRecorder<FStatsUpdated> OnHost(Stats(Host)->OnStatsUpdated());
	TOnlineEventRecorder<FStatsUpdated> OnClient(Stats(Client)->OnStatsUpdated());
	{
		// The host's server updates a stat of bob.
		FProcessScope Scope(Host);
		const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
		const FAccountId Bob = Fixture->GetAccountId("Epic", "bob");
		ASSERT_TRUE(Fixture.Wait(Stats(Host)->UpdateStats({Alice, {FUserStats{Bob, {{"Wins", FStatValue(int64(1))}}}}})).IsOk());
	}
	Fixture.Tick();
	ASSERT_EQ(OnHost.Num(), 1);
	ASSERT_EQ(OnClient.Num(), 1);
	// The host's scope ended with the block above, so the expected ids are looked up again under
	// the client's.
	FProcessScope Scope(Client);
	// LocalAccountId names alice, who made the update, even in the client's process; the account
	// whose stat changed is in UpdateUsersStats.
	EXPECT_EQ(OnClient.Last().LocalAccountId, Fixture->GetAccountId("Epic", "alice"));
	ASSERT_EQ(OnClient.Last().UpdateUsersStats.Num(), 1);
	EXPECT_EQ(OnClient.Last().UpdateUsersStats[0].AccountId, Fixture->GetAccountId("Epic", "bob"));
	EXPECT_TRUE(OnClient.Last().UpdateUsersStats[0].Stats.Contains("Wins"));
}

TEST_F(FStatsCloudTest, UpdatesOfUnknownAccountsChangeNothing)
{
	FProcessScope Scope(Host);
	const FAccountId Alice = Fixture->GetAccountId("Epic", "alice");
	// Alice's valid entry comes before the unknown account 500. Applying entries one by one until
	// the failure would leave her Kills at 1, so the unset stat below shows that the update is all
	// or nothing.
	const TOnlineResult<FUpdateStats> Result = Fixture.Wait(Stats(Host)->UpdateStats(
		{Alice, {FUserStats{Alice, {{"Kills", FStatValue(int64(1))}}}, FUserStats{FAccountId(EOnlineServices::Epic, 500), {{"Kills", FStatValue(int64(1))}}}}}));
	EXPECT_EQ(Result.GetErrorValue(), Errors::NotFound());
	EXPECT_FALSE(Fixture->GetStat("Epic", "alice", "Kills").IsSet());
}

TEST(FStatsCloud, CombinesAsTheStatIsDefined)
{
	struct FCase
	{
		const char* Name;
		// Unset stands for a stat without a stored value; GetPtrOrNull turns it into the null that
		// Combine takes.
		TOptional<FStatValue> Stored;
		FStatValue Update;
		EStatModifyMethod Method;
		FStatValue Expected;
	};
	// Sum adds only numbers: int64 1 and double 0.5 give the double 1.5, while a bool or a text
	// replaces what was stored even under Sum.
	const FCase Cases[] = {
		{"first value", TOptional<FStatValue>(), FStatValue(int64(4)), EStatModifyMethod::Sum, FStatValue(int64(4))},
		{"integers add", FStatValue(int64(4)), FStatValue(int64(-1)), EStatModifyMethod::Sum, FStatValue(int64(3))},
		{"a double makes a double", FStatValue(int64(1)), FStatValue(0.5), EStatModifyMethod::Sum, FStatValue(1.5)},
		{"bools replace", FStatValue(true), FStatValue(false), EStatModifyMethod::Sum, FStatValue(false)},
		{"set replaces", FStatValue(int64(9)), FStatValue(int64(2)), EStatModifyMethod::Set, FStatValue(int64(2))},
		{"largest keeps the larger", FStatValue(int64(9)), FStatValue(int64(2)), EStatModifyMethod::Largest, FStatValue(int64(9))},
		{"smallest keeps the smaller", FStatValue(int64(9)), FStatValue(int64(2)), EStatModifyMethod::Smallest, FStatValue(int64(2))},
		{"text replaces a number", FStatValue(int64(9)), FStatValue("gold"), EStatModifyMethod::Sum, FStatValue("gold")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FStatsCloud::Combine(Case.Stored.GetPtrOrNull(), Case.Update, Case.Method), Case.Expected);
	}
}
