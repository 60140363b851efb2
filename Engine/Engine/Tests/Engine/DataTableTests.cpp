/*
 * Checks a table of named rows: adding, replacing, finding, listing and removing rows, choosing
 * the row structure, and filling the table from CSV text or from a text asset on disk. Small
 * reflected structures serve as row types, and their registered field names are what the CSV
 * columns are matched against. Every test gets a new process, table and log capture from the
 * fixture, so neither rows nor log lines carry over. Refused operations are checked three ways: by
 * the returned value, by the message logged, and by what the table still holds afterwards.
 */
#include "Engine/DataTable.h"
#include "Misc/FileHelper.h"
#include "UObject/AssetRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	struct FTestStatRowBase : public FTableRowBase
	{
		DECLARE_USTRUCT(FTestStatRowBase)
		FString StatId;
	};

	struct FTestStatRow : public FTestStatRowBase
	{
		// The default is not zero, so a test can tell a field left alone by an import (7) from one
		// that was cleared or parsed as 0.
		DECLARE_USTRUCT(FTestStatRow)
		int32 Points = 7;
		bool bHidden = false;
		TArray<FString> Tags;
	};

	struct FTestActivityRow : public FTableRowBase
	{
		DECLARE_USTRUCT(FTestActivityRow)
		FString ActivityId;
	};

	// Reflected, but not a table row.
	struct FTestNotARow
	{
		DECLARE_USTRUCT(FTestNotARow)
		int32 Value = 0;
	};

	FTestStatRow MakeStat(const char* StatId, int32 Points)
	{
		FTestStatRow Row;
		Row.StatId = StatId;
		Row.Points = Points;
		return Row;
	}

	class DataTable : public ::testing::Test
	{
	protected:
		// The order of these members matters. The process must exist before its scope is entered,
		// and the table must be created inside that scope. Destruction runs the other way, so the
		// table's reference is released while the process is still current and alive.
		FProcessContext Process{"Game"};
		FProcessScope Scope{Process};
		TStrongObjectPtr<UDataTable> Table{NewObject<UDataTable>(nullptr, nullptr, FName("StatTable"))};
		FLogCapture Capture;

		bool Logged(ELogVerbosity::Type Verbosity, const char* Message) const { return Capture.Contains(FName("LogDataTable"), Verbosity, Message); }
	};
}

// The path given here and the structure's name without its F form the name that assets use, such
// as /Script/EngineTests.TestStatRow. Renaming a structure or changing the path breaks the asset
// test and the expected messages.
IMPLEMENT_USTRUCT(FTestStatRowBase, "/Script/EngineTests")
{
	Builder.Base<FTableRowBase>();
	Builder.Property("StatId", &FTestStatRowBase::StatId);
}

IMPLEMENT_USTRUCT(FTestStatRow, "/Script/EngineTests")
{
	// Naming the base makes the inherited StatId usable as a CSV column and lets FindRow read
	// these rows as FTestStatRowBase.
	Builder.Base<FTestStatRowBase>();
	Builder.Property("Points", &FTestStatRow::Points);
	Builder.Property("bHidden", &FTestStatRow::bHidden);
	Builder.Property("Tags", &FTestStatRow::Tags);
}

IMPLEMENT_USTRUCT(FTestActivityRow, "/Script/EngineTests")
{
	Builder.Base<FTableRowBase>();
	Builder.Property("ActivityId", &FTestActivityRow::ActivityId);
}

// No base is registered, which gives SetRowStruct a known structure that it has to refuse.
IMPLEMENT_USTRUCT(FTestNotARow, "/Script/EngineTests")
{
	Builder.Property("Value", &FTestNotARow::Value);
}

TEST_F(DataTable, RowsAreFoundByNameInInsertionOrder)
{
	// The table has no row structure yet; the first row added sets it, as the GetRowStruct check
	// below confirms.
	EXPECT_TRUE(Table->AddRow(FName("Wins"), MakeStat("stat_wins", 1)));
	EXPECT_TRUE(Table->AddRow(FName("Kills"), MakeStat("stat_kills", 2)));
	EXPECT_TRUE(Table->AddRow(FName("Deaths"), MakeStat("stat_deaths", 3)));
	EXPECT_EQ(Table->GetRowStruct(), FTestStatRow::StaticStruct());
	// Replacing keeps the row's place.
	EXPECT_TRUE(Table->AddRow(FName("kills"), MakeStat("stat_kills_v2", 4)));

	// FName ignores case, so adding "kills" replaced "Kills" instead of making a fourth row, and
	// the name keeps its first spelling.
	EXPECT_EQ(Table->GetRowNames(), (TArray<FName>{FName("Wins"), FName("Kills"), FName("Deaths")}));
	const FTestStatRow* Kills = Table->FindRow<FTestStatRow>(FName("Kills"), "Test");
	ASSERT_NE(Kills, nullptr);
	EXPECT_EQ(Kills->StatId, "stat_kills_v2");
	EXPECT_EQ(Kills->Points, 4);
	// A base of the row structure reads the same rows.
	const FTestStatRowBase* AsBase = Table->FindRow<FTestStatRowBase>(FName("Deaths"), "Test");
	ASSERT_NE(AsBase, nullptr);
	EXPECT_EQ(AsBase->StatId, "stat_deaths");

	TArray<FTestStatRow*> Rows;
	Table->GetAllRows("Test", Rows);
	ASSERT_EQ(Rows.Num(), 3);
	EXPECT_EQ(Rows[2]->StatId, "stat_deaths");
	TArray<FString> Visited;
	Table->ForeachRow<FTestStatRow>("Test", [&Visited](const FName& Name, const FTestStatRow& Row) { Visited.Add(Name.ToString() + "=" + Row.StatId); });
	EXPECT_EQ(Visited, (TArray<FString>{"Wins=stat_wins", "Kills=stat_kills_v2", "Deaths=stat_deaths"}));

	EXPECT_TRUE(Table->RemoveRow(FName("Wins")));
	EXPECT_FALSE(Table->RemoveRow(FName("Wins")));
	EXPECT_EQ(Table->GetNumRows(), 2);
	// Removing a row that is already gone answers false without logging anything.
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

TEST_F(DataTable, MissingRowsAndOtherStructuresYieldNothing)
{
	ASSERT_TRUE(Table->AddRow(FName("Wins"), MakeStat("stat_wins", 1)));

	EXPECT_EQ(Table->FindRow<FTestStatRow>(FName("Losses"), "Stats"), nullptr);
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "FindRow: row 'Losses' is not in DataTable 'StatTable' (Stats)"));
	Capture.Clear();
	// Passing false turns off the missing-row warning. The capture was cleared just before, so the
	// first look-up's warning can't be mistaken for a new one.
	EXPECT_EQ(Table->FindRow<FTestStatRow>(FName("Losses"), "Stats", false), nullptr);
	EXPECT_TRUE(Capture.GetLines().IsEmpty());

	// The row name exists, so only the structure can be the reason for null. A wrong structure is
	// an Error, while a missing row is a Warning.
	EXPECT_EQ(Table->FindRow<FTestActivityRow>(FName("Wins"), "Activities"), nullptr);
	EXPECT_TRUE(Logged(ELogVerbosity::Error, "FindRow: DataTable 'StatTable' holds TestStatRow rows, not TestActivityRow (Activities)"));
	// The array starts with one null entry: a count still at 1 shows that the refused call neither
	// emptied the array nor added to it.
	TArray<FTestActivityRow*> Activities{nullptr};
	Table->GetAllRows("Context?", Activities);
	EXPECT_EQ(Activities.Num(), 1);
	EXPECT_TRUE(Logged(ELogVerbosity::Error, "GetAllRows: DataTable 'StatTable' holds TestStatRow rows, not TestActivityRow (Context?)"));

	FTestActivityRow Activity;
	EXPECT_FALSE(Table->AddRow(FName("Start"), Activity));
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "AddRow: DataTable 'StatTable' holds TestStatRow rows, not TestActivityRow"));
	EXPECT_FALSE(Table->AddRow(NAME_None, MakeStat("x", 0)));
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "AddRow: a row needs a name (DataTable 'StatTable')"));

	TStrongObjectPtr<UDataTable> Empty(NewObject<UDataTable>(nullptr, nullptr, FName("EmptyTable")));
	EXPECT_EQ(Empty->FindRow<FTestStatRow>(FName("Wins"), "Stats"), nullptr);
	EXPECT_TRUE(Logged(ELogVerbosity::Error, "FindRow: DataTable 'EmptyTable' has no row structure (Stats)"));
}

TEST_F(DataTable, RowStructureMustBeATableRowAndChangingItEmptiesTheTable)
{
	ASSERT_TRUE(Table->AddRow(FName("Wins"), MakeStat("stat_wins", 1)));
	EXPECT_FALSE(Table->SetRowStruct(FTestNotARow::StaticStruct()));
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "SetRowStruct: TestNotARow is not a table row structure (DataTable 'StatTable')"));
	EXPECT_EQ(Table->GetNumRows(), 1);
	// Setting the structure the table already has keeps its rows; only a real change empties it.
	EXPECT_TRUE(Table->SetRowStruct(FTestStatRow::StaticStruct()));
	EXPECT_EQ(Table->GetNumRows(), 1);
	EXPECT_TRUE(Table->SetRowStruct(FTestActivityRow::StaticStruct()));
	EXPECT_EQ(Table->GetNumRows(), 0);
	EXPECT_EQ(Table->GetRowStruct(), FTestActivityRow::StaticStruct());
}

TEST_F(DataTable, ImportsCsvThroughTheRowFieldsAndSkipsBadRows)
{
	ASSERT_TRUE(Table->SetRowStruct(FTestStatRow::StaticStruct()));
	ASSERT_TRUE(Table->AddRow(FName("Old"), MakeStat("stat_old", 1)));
	const FString Csv =
		"Name,StatId,Points,Tags,Colour\r\n"
		"Wins, stat_wins ,3,\"(Match.Won,Match.Played)\",red\r\n"
		"\r\n"
		"Quote,\"say \"\"hi\"\", then, go\",,,\n"
		"BadPoints,stat_bad,three,,\n"
		"Short,stat_short\n"
		"Wins,stat_wins_again,1,,\n"
		",stat_nameless,1,,\n"
		"Multi,\"two\nlines\",-2,(),\n";
	const TArray<FString> Problems = Table->CreateTableFromCSVString(Csv);

	const TArray<FString> ExpectedProblems{
		"column 'Colour' is not a field of TestStatRow and is ignored",
		"row 'BadPoints' (line 5): 'three' is not a value of field 'Points'; row skipped",
		"row 'Short' (line 6) has 2 cells, the header has 5; row skipped",
		"row 'Wins' (line 7) appears twice; the later one is skipped",
		"line 8 has no row name; row skipped",
	};
	// The whole list is compared, so the order counts too: the header's problem first, then the
	// rows by line number.
	EXPECT_EQ(Problems, ExpectedProblems);
	for (const FString& Problem : ExpectedProblems)
	{
		SCOPED_TRACE(*Problem);
		EXPECT_TRUE(Logged(ELogVerbosity::Warning, *(FString("CreateTableFromCSVString: DataTable 'StatTable': ") + Problem)));
	}

	// The import replaces the old rows.
	EXPECT_EQ(Table->GetRowNames(), (TArray<FName>{FName("Wins"), FName("Quote"), FName("Multi")}));
	const FTestStatRow* Wins = Table->FindRow<FTestStatRow>(FName("Wins"), "Test");
	ASSERT_NE(Wins, nullptr);
	EXPECT_TRUE(Wins->StatId.Equals("stat_wins"));
	EXPECT_EQ(Wins->Points, 3);
	EXPECT_EQ(Wins->Tags, (TArray<FString>{"Match.Won", "Match.Played"}));
	const FTestStatRow* Quote = Table->FindRow<FTestStatRow>(FName("Quote"), "Test");
	ASSERT_NE(Quote, nullptr);
	EXPECT_TRUE(Quote->StatId.Equals("say \"hi\", then, go"));
	// Empty cells keep the defaults.
	EXPECT_EQ(Quote->Points, 7);
	const FTestStatRow* Multi = Table->FindRow<FTestStatRow>(FName("Multi"), "Test");
	ASSERT_NE(Multi, nullptr);
	EXPECT_TRUE(Multi->StatId.Equals("two\nlines"));
	EXPECT_EQ(Multi->Points, -2);
}

TEST_F(DataTable, CsvWithoutStructureOrHeaderLeavesTheTableAsItWas)
{
	struct FCase
	{
		const char* Csv;
		const char* Problem;
	};
	// These problems reject the whole text, unlike a bad row, which is skipped alone. In the last
	// case the header is valid, yet the unclosed quote must still leave the old row in place.
	const FCase Cases[] = {
		{"", "no header line"},
		{"\n\n", "no header line"},
		{"Name,StatId\nWins,\"open", "a quoted cell is not closed"},
	};
	ASSERT_TRUE(Table->AddRow(FName("Old"), MakeStat("stat_old", 1)));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Csv);
		EXPECT_EQ(Table->CreateTableFromCSVString(Case.Csv), TArray<FString>{Case.Problem});
		EXPECT_EQ(Table->GetRowNames(), TArray<FName>{FName("Old")});
	}
	TStrongObjectPtr<UDataTable> Unset(NewObject<UDataTable>(nullptr, nullptr, FName("Unset")));
	EXPECT_EQ(Unset->CreateTableFromCSVString("Name,StatId\nWins,x\n"), TArray<FString>{"the table has no row structure"});
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "CreateTableFromCSVString: DataTable 'Unset': the table has no row structure"));
}

TEST_F(DataTable, LoadsAsATextAsset)
{
	const FString Content = FString(::testing::TempDir().c_str()) / "DataTableTests_Content";
	// The +CSV lines form one CSV text, header first. The Kills line is quoted twice: the file
	// holds "\"Kills\",\"stat_kills, total\",\"\"", the asset reader strips the outer quotes and
	// backslashes, and the CSV reader then sees "Kills","stat_kills, total","". The last cell is
	// empty, so Points stays at 7.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		"Class=/Script/Engine.DataTable\n"
		"RowStruct=/Script/EngineTests.TestStatRow\n"
		"+CSV=Name,StatId,Points\n"
		"+CSV=Wins,stat_wins,3\n"
		// A line that starts and ends with a quote, quoted itself.
		"+CSV=\"\\\"Kills\\\",\\\"stat_kills, total\\\",\\\"\\\"\"\n",
		Content / "Data/Stats.asset"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile("Class=/Script/Engine.DataTable\nRowStruct=/Script/EngineTests.Missing\n+CSV=Name,StatId\n", Content / "Data/Broken.asset"));
	// Maps /Game to this folder, so /Game/Data/Stats.Stats is read from Data/Stats.asset beneath
	// it.
	ASSERT_TRUE(FAssetRegistry::Get().SetContentDirectory(Content));

	UDataTable* Stats = Cast<UDataTable>(FAssetRegistry::Get().LoadAsset(FSoftObjectPath("/Game/Data/Stats.Stats")));
	ASSERT_NE(Stats, nullptr);
	EXPECT_EQ(Stats->GetRowStruct(), FTestStatRow::StaticStruct());
	EXPECT_EQ(Stats->GetRowNames(), (TArray<FName>{FName("Wins"), FName("Kills")}));
	const FTestStatRow* Kills = Stats->FindRow<FTestStatRow>(FName("Kills"), "Test");
	ASSERT_NE(Kills, nullptr);
	EXPECT_TRUE(Kills->StatId.Equals("stat_kills, total"));
	EXPECT_EQ(Kills->Points, 7);
	// Has to come before the broken asset is loaded, since that load logs warnings.
	EXPECT_TRUE(Capture.GetLines().IsEmpty());

	UDataTable* Broken = Cast<UDataTable>(FAssetRegistry::Get().LoadAsset(FSoftObjectPath("/Game/Data/Broken.Broken")));
	// An unknown row structure doesn't stop the load: the table object is returned without rows,
	// and two warnings follow, one for the structure and one for the CSV that could not be
	// imported without it.
	ASSERT_NE(Broken, nullptr);
	EXPECT_EQ(Broken->GetNumRows(), 0);
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "DataTable 'Broken': RowStruct /Script/EngineTests.Missing is not a known structure"));
	EXPECT_TRUE(Logged(ELogVerbosity::Warning, "CreateTableFromCSVString: DataTable 'Broken': the table has no row structure"));
	std::filesystem::remove_all(*Content);
}
