/*
 * Runs tables of cases through the two ways of merging session settings into a stored map. A
 * snapshot is the complete state, so a stored name it lacks is removed; an update names only its
 * differences and leaves the rest alone. In both, the merge edits the stored map in place and
 * lists what was removed, added and updated in a result. The helpers build the inputs from short
 * literals and turn maps and lists into text, so a case states its expectations as plain strings.
 */
#include "SessionSettingsMerge.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::OnlineIntegration;

namespace
{
	struct FSetting
	{
		const char* Name;
		FSchemaVariant Value;
		// Public unless a case says otherwise. Only incoming settings make use of it.
		ESchemaAttributeVisibility Visibility = ESchemaAttributeVisibility::Public;
	};

	// Visibility is dropped here, because a stored setting keeps just its name and value. A merge
	// can therefore judge visibility by the incoming side alone.
	FCustomSettingsByName MakeStored(const std::vector<FSetting>& Settings)
	{
		FCustomSettingsByName Stored;
		for (const FSetting& Setting : Settings)
		{
			Stored.Add(FName(Setting.Name), FCustomOnlineSessionSetting(FName(Setting.Name), Setting.Value));
		}
		return Stored;
	}

	FCustomSessionSettingsMap MakeIncoming(const std::vector<FSetting>& Settings)
	{
		FCustomSessionSettingsMap Incoming;
		for (const FSetting& Setting : Settings)
		{
			Incoming.Add(FName(Setting.Name), FCustomSessionSetting{Setting.Value, Setting.Visibility, 0});
		}
		return Incoming;
	}

	// The text holds the type as well as the value, such as "Mode=Int64:2 ", and each entry ends
	// in a space. Entries follow the map's iteration order, so the expected strings depend on that
	// order too.
	FString Describe(const FCustomSettingsByName& Stored)
	{
		FString Out;
		for (const TPair<FName, FCustomOnlineSessionSetting>& Pair : Stored)
		{
			EXPECT_EQ(Pair.Key, Pair.Value.Name) << "a setting's name is its key";
			Out += Pair.Key.ToString() + "=" + Pair.Value.Data.ToLogString() + " ";
		}
		return Out;
	}

	// Added and updated settings are printed with their values, which shows that the result
	// carries the new value and not the old one.
	FString Names(const TArray<FCustomOnlineSessionSetting>& Settings)
	{
		FString Out;
		for (const FCustomOnlineSessionSetting& Setting : Settings)
		{
			Out += Setting.Name.ToString() + "=" + Setting.Data.ToLogString() + " ";
		}
		return Out;
	}

	// Removed settings are reported by name alone.
	FString Names(const TArray<FName>& Removed)
	{
		FString Out;
		for (const FName& Name : Removed)
		{
			Out += Name.ToString() + " ";
		}
		return Out;
	}

	constexpr ESchemaAttributeVisibility NotPublic = ESchemaAttributeVisibility::Private;
}

// In the second case Map and Mode=2 meet a snapshot of Mode=3 and Ranked: Map is missing and goes,
// Ranked is new and is added, and Mode is updated to 3.
TEST(SessionSettingsMerge, Snapshots)
{
	struct FCase
	{
		const char* Label;
		std::vector<FSetting> Stored;
		std::vector<FSetting> Incoming;
		const char* ExpectedStored;
		const char* ExpectedRemoved;
		const char* ExpectedAdded;
		const char* ExpectedUpdated;
	};
	// Visibility matters only for names not stored yet: an unknown private setting is skipped,
	// while a stored one still takes the new value. Types are compared too, so the number 1 and
	// the text "1" differ. A variant without a value is still added, as None.
	const FCase Cases[] = {
		{"identical", {{"Map", "Arena"}, {"Mode", int64(2)}}, {{"Map", "Arena"}, {"Mode", int64(2)}}, "Map=String:Arena Mode=Int64:2 ", "", "", ""},
		{"one new, one changed, one missing", {{"Map", "Arena"}, {"Mode", int64(2)}}, {{"Mode", int64(3)}, {"Ranked", true}},
			"Mode=Int64:3 Ranked=Bool:true ", "Map ", "Ranked=Bool:true ", "Mode=Int64:3 "},
		{"a change of type is a change", {{"Mode", int64(1)}}, {{"Mode", "1"}}, "Mode=String:1 ", "", "", "Mode=String:1 "},
		{"a new setting that is not public is ignored", {}, {{"Secret", "x", NotPublic}}, "", "", "", ""},
		{"a stored setting met as not public is kept and follows its value", {{"Secret", "x"}}, {{"Secret", "y", NotPublic}}, "Secret=String:y ", "", "",
			"Secret=String:y "},
		{"an empty snapshot removes everything", {{"A", true}, {"B", false}}, {}, "", "A B ", "", ""},
		{"an empty setting value is a value", {}, {{"Empty", FSchemaVariant()}}, "Empty=None ", "", "Empty=None ", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCustomSettingsByName Stored = MakeStored(Case.Stored);
		FSessionSettingsMergeResult Result;
		MergeSessionSnapshot(Stored, MakeIncoming(Case.Incoming), Result);
		EXPECT_EQ(Describe(Stored), Case.ExpectedStored);
		EXPECT_EQ(Names(Result.Removed), Case.ExpectedRemoved);
		EXPECT_EQ(Names(Result.Added), Case.ExpectedAdded);
		EXPECT_EQ(Names(Result.Updated), Case.ExpectedUpdated);
		// The flag must agree with the three lists, so the identical and the ignored cases have to
		// report no change.
		EXPECT_EQ(Result.HasChanges(), !Result.Removed.IsEmpty() || !Result.Added.IsEmpty() || !Result.Updated.IsEmpty());
	}
}

// An update is applied in a fixed order: added, then removed, then changed settings.
TEST(SessionSettingsMerge, Updates)
{
	struct FCase
	{
		const char* Label;
		std::vector<FSetting> Stored;
		std::vector<FSetting> Added;
		std::vector<const char*> Removed;
		std::vector<FSetting> Changed;
		const char* ExpectedStored;
		const char* ExpectedRemoved;
		const char* ExpectedAdded;
		const char* ExpectedUpdated;
	};
	// What a setting is reported as depends on the stored map and not on the group it came in: a
	// changed Mode that is not stored counts as added. The case with X shows the order: X=1 is
	// added, X is removed, and X=2 then finds no entry and is added again, so Added lists X twice
	// and Updated stays empty.
	const FCase Cases[] = {
		{"added, removed and changed", {{"Map", "Arena"}, {"Mode", int64(2)}}, {{"Ranked", true}}, {"Map"}, {{"Mode", int64(5)}}, "Mode=Int64:5 Ranked=Bool:true ",
			"Map ", "Ranked=Bool:true ", "Mode=Int64:5 "},
		{"settings the update does not name stay", {{"Map", "Arena"}}, {}, {}, {{"Mode", int64(1)}}, "Map=String:Arena Mode=Int64:1 ", "", "Mode=Int64:1 ", ""},
		{"removing a name that is not stored does nothing", {{"Map", "Arena"}}, {}, {"Nope"}, {}, "Map=String:Arena ", "", "", ""},
		{"an unchanged value is no change", {{"Map", "Arena"}}, {{"Map", "Arena"}}, {}, {{"Map", "Arena"}}, "Map=String:Arena ", "", "", ""},
		{"added first, then removed, then changed", {}, {{"X", int64(1)}}, {"X"}, {{"X", int64(2)}}, "X=Int64:2 ", "X ", "X=Int64:1 X=Int64:2 ", ""},
		{"a new setting that is not public is ignored", {}, {{"Secret", "x", NotPublic}}, {}, {{"Hidden", int64(1), NotPublic}}, "", "", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		FCustomSettingsByName Stored = MakeStored(Case.Stored);
		FSessionSettingsChanges Changes;
		Changes.AddedCustomSettings = MakeIncoming(Case.Added);
		Changes.ChangedCustomSettings = MakeIncoming(Case.Changed);
		// Removals carry names only, so they need no settings map.
		for (const char* Name : Case.Removed)
		{
			Changes.RemovedCustomSettings.Add(FName(Name));
		}
		FSessionSettingsMergeResult Result;
		MergeSessionSettingsChanges(Stored, Changes, Result);
		EXPECT_EQ(Describe(Stored), Case.ExpectedStored);
		EXPECT_EQ(Names(Result.Removed), Case.ExpectedRemoved);
		EXPECT_EQ(Names(Result.Added), Case.ExpectedAdded);
		EXPECT_EQ(Names(Result.Updated), Case.ExpectedUpdated);
	}
}
