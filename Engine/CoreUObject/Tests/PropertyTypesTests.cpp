/*
 * Checks how property types read values from text and write them back. Most tests hand a table of
 * texts to ExpectImports, which looks up the type with GetPropertyType, imports each text over a
 * known starting value and compares the result with the expected value, or with the starting value
 * when the text must be refused. The others feed exported text back into import, add container
 * elements one by one, or look at the fields and base of a reflected structure. Each test builds
 * its own values, so their order does not matter.
 */
#include "ObjectTestTypes.h"

// Has no registered value names, so import can go only by the number and the uint8 range.
enum class ETestPlain : uint8
{
	Zero,
	One,
};

namespace
{
	template <typename T>
	struct TImportCase
	{
		const char* Text;
		bool bAccepted;
		// Compared only when bAccepted is true; rejected rows just fill it with something like 0
		// or {}.
		T Expected;
	};

	// Imports each text into a copy of Initial; a rejected text must leave the value as it was.
	template <typename T>
	void ExpectImports(const T& Initial, std::initializer_list<TImportCase<T>> Cases)
	{
		const FPropertyType* Type = GetPropertyType<T>();
		// A failed ASSERT returns from this helper only: the rest of the table is skipped, but the
		// calling test goes on.
		ASSERT_NE(Type, nullptr);
		for (const TImportCase<T>& Case : Cases)
		{
			// All rows share the two checks below, so the text has to be in the failure output to
			// tell which row failed.
			SCOPED_TRACE(Case.Text);
			T Value = Initial;
			EXPECT_EQ(Type->ImportText(FString(Case.Text), &Value), Case.bAccepted);
			// Equality is whatever operator== of T says; tests that must tell letter case apart
			// call Equals or IsEqual themselves.
			EXPECT_TRUE(Value == (Case.bAccepted ? Case.Expected : Initial));
		}
	}

	// Points, Tags and Color keep the defaults of FTestShape unless the caller sets them.
	FTestShape MakeShape(const char* Label, int32 X, int32 Y)
	{
		FTestShape Shape;
		Shape.Label = Label;
		Shape.Origin = FTestPoint{X, Y};
		return Shape;
	}
}

TEST(FPropertyType, ImportsBoolAsTheEngineReadsIt)
{
	// Starts from false and expects true, so an import that reports success without writing would
	// fail; the next table starts from true for the same reason. "2" shows that a number other
	// than 1 also counts as true.
	ExpectImports<bool>(false, {{"True", true, true}, {"true", true, true}, {"YES", true, true}, {"on", true, true}, {"1", true, true}, {"2", true, true}, {"\"True\"", true, true}, {" yes ", true, true}});
	// "truely" starts with a true word but is refused, so the whole text has to match. Empty text
	// is no bool, though it is a valid string or name.
	ExpectImports<bool>(true, {{"False", true, false}, {"no", true, false}, {"Off", true, false}, {"0", true, false}, {"maybe", false, true}, {"", false, true}, {"truely", false, true}});
}

TEST(FPropertyType, ImportsIntegersInRange)
{
	// No accepted row expects 9, so each success must show as a change. A leading zero does not
	// mean octal ("010" is 10), while 0x means hexadecimal ("0x1F" is 16 + 15 = 31). The minimum
	// is spelled -2147483647 - 1 because 2147483648 does not fit an int32 before the minus
	// applies.
	ExpectImports<int32>(9, {
		{"42", true, 42}, {"-7", true, -7}, {"+5", true, 5}, {" 12 ", true, 12}, {"\"5\"", true, 5},
		{"0x1F", true, 31}, {"010", true, 10}, {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
		{"2147483648", false, 0}, {"-2147483649", false, 0}, {"12abc", false, 0}, {"1.5", false, 0}, {"", false, 0},
		{"-", false, 0}, {"0x", false, 0}, {"- 5", false, 0},
	});
	// Values out of range are refused, not wrapped: 256 must not become 0, nor -1 become 255.
	ExpectImports<uint8>(9, {{"255", true, 255}, {"256", false, 0}, {"-1", false, 0}, {"0xff", true, 255}});
	ExpectImports<int64>(9, {
		{"9223372036854775807", true, INT64_MAX}, {"-9223372036854775808", true, INT64_MIN}, {"9223372036854775808", false, 0},
	});
	// The largest uint64 lies above INT64_MAX, so parsing by way of a signed 64-bit number would
	// break the first row.
	ExpectImports<uint64>(9, {{"18446744073709551615", true, UINT64_MAX}, {"18446744073709551616", false, 0}});
}

TEST(FPropertyType, ImportsFiniteFloats)
{
	// 1e39 is a finite double but above the float maximum of about 3.4028e38, so the range must be
	// checked for float itself; 3.4e38 is just inside. A trailing f is accepted, another trailing
	// letter such as x is not.
	ExpectImports<float>(9.f, {{"1.5", true, 1.5f}, {"1.5f", true, 1.5f}, {"-2", true, -2.f}, {"1e3", true, 1000.f}, {"inf", false, 0}, {"nan", false, 0}, {"abc", false, 0}, {"", false, 0}, {"1.5x", false, 0}, {"1e39", false, 0}, {"-1e39", false, 0}, {"3.4e38", true, 3.4e38f}});
	ExpectImports<double>(9.0, {{"0.25", true, 0.25}, {"\"-0.5\"", true, -0.5}, {"1e999", false, 0}});
}

TEST(FPropertyType, ImportsStringsAndNames)
{
	ExpectImports<FString>(FString("old"), {
		{"hello", true, FString("hello")},
		{"\"quoted, with comma\"", true, FString("quoted, with comma")},
		{"\"esc \\\"q\\\" \\\\ b\"", true, FString("esc \"q\" \\ b")},
		{"  spaced  ", true, FString("spaced")},
		{"", true, FString()},
	});
	// Both "None" and empty text mean NAME_None, and overwrite the old name instead of leaving it.
	ExpectImports<FName>(FName("old"), {{"Steam", true, FName("Steam")}, {"\"Quoted Name\"", true, FName("Quoted Name")}, {"None", true, NAME_None}, {"", true, NAME_None}});
	// Export quotes and escapes, so any string survives the round trip.
	const FString Tricky("say \"hi\", \\ bye");
	FString Back;
	ASSERT_TRUE(GetPropertyType<FString>()->ImportText(GetPropertyType<FString>()->ExportText(&Tricky), &Back));
	EXPECT_TRUE(Back.Equals(Tricky));
}

TEST(FPropertyType, ImportsTextLiterals)
{
	struct FCase
	{
		const char* Text;
		bool bAccepted;
		// Rejected rows expect "old", the value put in before each import.
		const char* Expected;
	};
	// In the macro forms the last literal is the text shown; namespace and key are not compared
	// here. The arguments must be quoted and complete, so NSLOCTEXT with two of its three
	// arguments is refused, while words without a macro are taken as they are.
	const FCase Cases[] = {
		{"NSLOCTEXT(\"Sessions\", \"Default\", \"Default session\")", true, "Default session"},
		{"LOCTEXT(\"Key\", \"With, comma\")", true, "With, comma"},
		{"INVTEXT(\"Invariant\")", true, "Invariant"},
		{"\"Plain text\"", true, "Plain text"},
		{"Bare words", true, "Bare words"},
		{"NSLOCTEXT(\"Ns\", \"Key\")", false, "old"},
		{"NSLOCTEXT(Ns, Key, Text)", false, "old"},
		{"INVTEXT(\"unterminated)", false, "old"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		FText Value = FText::FromString("old");
		EXPECT_EQ(GetPropertyType<FText>()->ImportText(Case.Text, &Value), Case.bAccepted);
		EXPECT_EQ(Value.ToString(), Case.Expected);
	}
}

TEST(FPropertyType, ImportsEnumsByNameOrValidNumber)
{
	// Numbers are the enum's values, not positions: 5 is Blue, and 2 is refused because no
	// registered value has it. Names match in either letter case, and a scope, when given, must be
	// the enum's own.
	ExpectImports<ETestColor>(ETestColor::Red, {
		{"Green", true, ETestColor::Green}, {"ETestColor::Blue", true, ETestColor::Blue}, {"green", true, ETestColor::Green},
		{"5", true, ETestColor::Blue}, {"\"Blue\"", true, ETestColor::Blue},
		{"2", false, ETestColor::Red}, {"Purple", false, ETestColor::Red}, {"EOther::Green", false, ETestColor::Red}, {"", false, ETestColor::Red},
	});
	// Without registered names only numbers that fit are accepted.
	ExpectImports<ETestPlain>(ETestPlain::Zero, {{"1", true, ETestPlain::One}, {"One", false, ETestPlain::Zero}, {"300", false, ETestPlain::Zero}});
	const ETestColor Blue = ETestColor::Blue;
	// Export writes the name without the ETestColor:: scope, one of the forms import takes.
	EXPECT_EQ(GetPropertyType<ETestColor>()->ExportText(&Blue), "Blue");
}

TEST(FPropertyType, ImportsArraysSetsAndMaps)
{
	// One trailing comma is allowed, so "( 1 , 2 , )" has two elements, but an empty place before
	// or between elements is an error. The outer parentheses are required.
	ExpectImports<TArray<int32>>({9}, {
		{"(1,2,3)", true, {1, 2, 3}}, {"()", true, {}}, {"( 1 , 2 , )", true, {1, 2}},
		{"(1,,2)", false, {}}, {"(,1)", false, {}}, {"1,2", false, {}}, {"(1,x)", false, {}}, {"(1,2", false, {}},
	});
	// Commas and parentheses inside quotes belong to the element and do not split the list.
	ExpectImports<TArray<FString>>({}, {{"(\"a,b\",c)", true, {FString("a,b"), FString("c")}}, {"(\"(\",\")\")", true, {FString("("), FString(")")}}});
	// Names that differ only in letter case are the same key, so three entries leave two elements.
	ExpectImports<TSet<FName>>({}, {{"(a,b,A)", true, {FName("a"), FName("b")}}});
	using FMap = TMap<FName, int32>;
	// Each pair has its own parentheses and exactly two parts. A repeated key is no error: the
	// later value wins, so a ends up as 3.
	ExpectImports<FMap>(FMap{{FName("old"), 1}}, {
		{"((a,1),(b,2))", true, FMap{{FName("a"), 1}, {FName("b"), 2}}}, {"()", true, FMap{}}, {"((a,1),(a,3))", true, FMap{{FName("a"), 3}}},
		{"((a))", false, FMap{}}, {"((a,1,2))", false, FMap{}}, {"(a,1)", false, FMap{}}, {"((a,x))", false, FMap{}},
	});
}

TEST(FPropertyType, ContainersTakeOneElementAtATime)
{
	const FPropertyType* ArrayType = GetPropertyType<TArray<FTestPoint>>();
	ASSERT_TRUE(ArrayType->bContainer);
	TArray<FTestPoint> Points{{1, 1}};
	// Drops the starting point (1,1), so the final comparison sees only what the two adds below
	// did.
	ArrayType->ContainerReset(&Points);
	EXPECT_TRUE(ArrayType->ContainerAddText(&Points, "(X=2,Y=3)"));
	// An element that fails to import must not leave a half-made entry behind; the array stays at
	// one point.
	EXPECT_FALSE(ArrayType->ContainerAddText(&Points, "(X=oops)"));
	EXPECT_TRUE(Points == TArray<FTestPoint>({{2, 3}}));

	// A map element is one pair, or a whole map whose pairs are all added.
	const FPropertyType* MapType = GetPropertyType<TMap<FString, FString>>();
	ASSERT_TRUE(MapType->bContainer);
	TMap<FString, FString> Arguments;
	EXPECT_TRUE(MapType->ContainerAddText(&Arguments, "(listen,\"\")"));
	// The text opens with a nested parenthesis, so it is read as a map with two pairs, where the
	// call above gave a single pair.
	EXPECT_TRUE(MapType->ContainerAddText(&Arguments, "((game,\"a=b\"),(port,7777))"));
	EXPECT_FALSE(MapType->ContainerAddText(&Arguments, "(lonely)"));
	// Export quotes the strings, even the 7777 that came in bare, and this check relies on the
	// pairs keeping the order they were added in.
	EXPECT_EQ(MapType->ExportText(&Arguments), "((\"listen\",\"\"),(\"game\",\"a=b\"),(\"port\",\"7777\"))");
	EXPECT_FALSE(GetPropertyType<int32>()->bContainer);
	// A structure's text also uses parentheses, yet it is no container: its parts are named
	// fields, not elements.
	EXPECT_FALSE(GetPropertyType<FTestShape>()->bContainer);
}

TEST(FPropertyType, ImportsStructsAndRejectsMalformedText)
{
	// Expected result of the first row, which sets all five fields, so nothing of Initial may
	// remain.
	FTestShape Full = MakeShape("a,b", 1, 2);
	Full.Points = {{3, 4}, {5, 6}};
	Full.Tags = {FString("x,y"), FString("z")};
	Full.Color = ETestColor::Blue;
	const FTestShape Initial = MakeShape("initial", 7, 7);
	// Import writes only the fields the text names: Origin stays at (7,7) while Label changes.
	FTestShape LabelOnly = Initial;
	LabelOnly.Label = "Only";
	// Field names ignore letter case, and an empty list changes nothing. Counting parentheses is
	// not enough to accept a text: "(Label=a))(" has two of each but closes too early.
	ExpectImports<FTestShape>(Initial, {
		{"(Label=\"a,b\",Origin=(X=1,Y=2),Points=((X=3,Y=4),(X=5,Y=6)),Tags=(\"x,y\",z),Color=Blue)", true, Full},
		{" ( Label = Only ) ", true, LabelOnly},
		{"(label=Only)", true, LabelOnly},
		{"()", true, Initial},
		{"(Label=\"unterminated)", false, Initial},
		{"(Origin=(X=1)", false, Initial},
		{"Origin=(X=1)", false, Initial},
		{"(Unknown=1)", false, Initial},
		{"(Label)", false, Initial},
		{"(Origin=(X=abc))", false, Initial},
		{"(Label=a,,Color=Red)", false, Initial},
		{"(Label=a) trailing", false, Initial},
		{"(Label=a))(", false, Initial},
		{"(Color=Purple)", false, Initial},
		// A later field that fails leaves the earlier ones unapplied too.
		{"(Label=Changed,Origin=(X=bad))", false, Initial},
	});
}

TEST(FPropertyType, NamesAndStringsReadBackAsThemselves)
{
	// Each text holds something that could be lost or misread if written bare, such as a comma, a
	// parenthesis, a quote or an outer space. "Name_012" and "Texture2D_3" end like numbered
	// names, and their digits must come back as written.
	const char* const Texts[] = {"Steam", "a,b", "a)b", "(a", "say \"hi\"", "trailing ", " leading", "back\\slash", "Name_012", "Texture2D_3", "x=y"};
	for (const char* Text : Texts)
	{
		SCOPED_TRACE(Text);
		const FName Name(Text);
		FName NameBack;
		ASSERT_TRUE(GetPropertyType<FName>()->ImportText(GetPropertyType<FName>()->ExportText(&Name), &NameBack));
		// Plain name equality ignores letter case and would let a change of case pass.
		EXPECT_TRUE(NameBack.IsEqual(Name, ESearchCase::CaseSensitive)) << *NameBack.ToString();

		// Inside an array, a comma or parenthesis exported without quotes would split the list
		// differently, so the second name and the count of 2 guard the first.
		const TArray<FName> Names{Name, FName("After")};
		TArray<FName> NamesBack;
		ASSERT_TRUE(GetPropertyType<TArray<FName>>()->ImportText(GetPropertyType<TArray<FName>>()->ExportText(&Names), &NamesBack));
		ASSERT_EQ(NamesBack.Num(), 2);
		EXPECT_TRUE(NamesBack[0].IsEqual(Name, ESearchCase::CaseSensitive)) << *NamesBack[0].ToString();

		const FString String(Text);
		FString StringBack;
		ASSERT_TRUE(GetPropertyType<FString>()->ImportText(GetPropertyType<FString>()->ExportText(&String), &StringBack));
		EXPECT_TRUE(StringBack.Equals(String));
	}
	// Names that need nothing stay bare.
	const FName Plain("Steam");
	EXPECT_EQ(GetPropertyType<FName>()->ExportText(&Plain).ToStdString(), "Steam");
}

TEST(FPropertyType, StructTextRoundTrips)
{
	FTestShape Shape = MakeShape("say \"hi\", (now)", -1, 2);
	Shape.Points = {{3, 4}};
	Shape.Tags = {FString("a"), FString("b,c")};
	Shape.Color = ETestColor::Green;
	const FPropertyType* Type = GetPropertyType<FTestShape>();
	const FString Text = Type->ExportText(&Shape);
	// Fields appear in declared order, strings quoted and the enum name bare. In the label only
	// the inner quotes need escaping; its comma and parentheses are protected by the outer ones.
	EXPECT_EQ(Text, "(Label=\"say \\\"hi\\\", (now)\",Origin=(X=-1,Y=2),Points=((X=3,Y=4)),Tags=(\"a\",\"b,c\"),Color=Green)");
	// Starts from the defaults, so equality holds only if the text carried each field that differs
	// from them.
	FTestShape Back;
	ASSERT_TRUE(Type->ImportText(Text, &Back));
	EXPECT_TRUE(Back == Shape);
}

TEST(FPropertyType, DerivedStructsCarryTheirBaseFields)
{
	const UScriptStruct* Derived = FTestDerivedEntry::StaticStruct();
	EXPECT_EQ(Derived->GetBaseStruct(), FTestBaseEntry::StaticStruct());
	EXPECT_TRUE(Derived->IsChildOf(FTestBaseEntry::StaticStruct()));
	EXPECT_FALSE(FTestBaseEntry::StaticStruct()->IsChildOf(Derived));
	// The list includes inherited fields with the base's first: Id, then Weight.
	ASSERT_EQ(Derived->GetProperties().Num(), 2);
	EXPECT_EQ(Derived->GetProperties()[0]->Name, FName("Id"));
	FTestDerivedEntry Entry;
	// Base and own fields sit side by side in one flat list, with no nested group for the base.
	ASSERT_TRUE(GetPropertyType<FTestDerivedEntry>()->ImportText("(Id=Base,Weight=2.5)", &Entry));
	EXPECT_EQ(Entry.Id, FName("Base"));
	EXPECT_EQ(Entry.Weight, 2.5f);
	// The path uses the structure's name without its leading F.
	EXPECT_EQ(Derived->GetPathName(), "/Script/CoreUObjectTests.TestDerivedEntry");
}

TEST(FPropertyType, ImportsClassReferencesOfTheRightKind)
{
	ExpectImports<TSubclassOf<UObject>>(TSubclassOf<UObject>(), {
		{"/Script/CoreUObject.Package", true, TSubclassOf<UObject>(UPackage::StaticClass())},
		{"Class'/Script/CoreUObject.Package'", true, TSubclassOf<UObject>(UPackage::StaticClass())},
		{"None", true, TSubclassOf<UObject>()},
		{"NoSuchClass", false, TSubclassOf<UObject>()},
	});
	// The class exists but is the parent of UPackage, not a kind of it, so the reference is
	// refused.
	ExpectImports<TSubclassOf<UPackage>>(TSubclassOf<UPackage>(), {{"/Script/CoreUObject.Object", false, TSubclassOf<UPackage>()}});
}
