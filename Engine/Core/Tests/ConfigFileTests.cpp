/*
 * Parses short INI texts into an FConfigFile and checks sections, raw values, typed reads and
 * logged warnings against exact results. Text enters through ProcessInputFileContents, whose
 * second argument is the name shown in warnings; several calls on one object stack as layers, so
 * their order decides the outcome. Values come back either raw, through FindSection, or converted,
 * through the typed getters, and the tests compare both routes. The last test fills a file through
 * the setters alone and empties it again.
 */
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

namespace
{
	// Returns a key's values in stored order. An absent key yields an empty array, so a comparison
	// with expected values also fails when the key is missing.
	TArray<FString> Values(const FConfigFile& File, const char* Section, const char* Key)
	{
		TArray<FString> Out;
		File.GetArray(Section, Key, Out);
		return Out;
	}
}

TEST(FConfigFile, ParsesSectionsKeysAndComments)
{
	FConfigFile File;
	// The text opens with a UTF-8 byte order mark and mixes CRLF with LF endings. A carriage
	// return left on the "+BackendIds=Epic" line would show up in the array comparison below.
	File.ProcessInputFileContents(
		"\xEF\xBB\xBF; leading comment\r\n"
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\r\n"
		"+BackendIds=Epic\r\n"
		"+BackendIds=Steam\n"
		"\n"
		"# another comment\n"
		"[Epic OnlineBackend]\n"
		"ServiceProviderName = Epic \n"
		"Description=\"  spaced ; not a comment \"\n"
		"Struct=(Name=\"A\",Value=1)\n"
		"Empty=\n"
		"[ Crossplay ]  ; trailing text after the header\n"
		"bDisableCrossplay=True\n",
		"DefaultEngine.ini");

	EXPECT_TRUE(File.DoesSectionExist("/Script/OnlineIntegration.OnlineIntegrationSubsystem"));
	// Section lookup ignores case, while GetSectionNames further down returns the spelling used in
	// the text.
	EXPECT_TRUE(File.DoesSectionExist("epic onlinebackend"));
	EXPECT_EQ(Values(File, "/Script/OnlineIntegration.OnlineIntegrationSubsystem", "BackendIds"), (TArray<FString>{"Epic", "Steam"}));

	const FConfigSection* Backend = File.FindSection("Epic OnlineBackend");
	ASSERT_NE(Backend, nullptr);
	// Blanks around the '=' and at the end of the line are trimmed: "ServiceProviderName = Epic "
	// gives exactly "Epic".
	EXPECT_EQ(Backend->Find("ServiceProviderName")->ToStdString(), "Epic");
	// Raw values keep their quotes; the typed getters take them off.
	EXPECT_EQ(Backend->Find("Description")->ToStdString(), "\"  spaced ; not a comment \"");
	FString Description;
	ASSERT_TRUE(File.GetString("Epic OnlineBackend", "description", Description));
	EXPECT_EQ(Description.ToStdString(), "  spaced ; not a comment ");
	// Only the first '=' splits a line, so the ones inside the parentheses stay in the value, and
	// so do the inner quotes.
	EXPECT_EQ(Backend->Find("Struct")->ToStdString(), "(Name=\"A\",Value=1)");
	// A key with nothing after '=' is stored with an empty value, which is different from being
	// absent: Find still returns a pointer here.
	EXPECT_TRUE(Backend->Find("Empty")->IsEmpty());

	bool bDisabled = false;
	EXPECT_TRUE(File.GetBool("Crossplay", "bDisableCrossplay", bDisabled));
	EXPECT_TRUE(bDisabled);

	TArray<FString> Sections;
	File.GetSectionNames(Sections);
	// Names come in file order. "[ Crossplay ]  ; trailing text" becomes "Crossplay": blanks
	// inside the brackets and text after them are dropped.
	EXPECT_EQ(Sections, (TArray<FString>{"/Script/OnlineIntegration.OnlineIntegrationSubsystem", "Epic OnlineBackend", "Crossplay"}));
}

TEST(FConfigFile, ArrayOperatorsActOnEarlierLayers)
{
	FConfigFile File;
	File.ProcessInputFileContents(
		"[S]\n"
		"Plain=1\n"
		"Plain=2\n"
		"+List=a\n"
		"+List=b\n"
		"+List=a\n"
		".List=b\n"
		"+Cleared=x\n"
		"Other=o\n",
		"Base.ini");
	// A plain assignment replaces what the key held, so the second "Plain" line wins even within
	// one layer.
	EXPECT_EQ(Values(File, "S", "Plain"), (TArray<FString>{"2"}));
	// "+" adds a value only if it is not there yet, "." adds it regardless. The steps are a, then
	// a b, then "+a" changes nothing, then ".b" gives a b b.
	EXPECT_EQ(Values(File, "S", "List"), (TArray<FString>{"a", "b", "b"}));

	// The second call edits what the first one left. List starts as a b b; "-b" removes both
	// copies, "+c" gives a c, "-missing" changes nothing and "+list=A" gives a c A. "!" empties a
	// key whether or not a value follows it.
	File.ProcessInputFileContents(
		"[S]\n"
		"-List=b\n"
		"+List=c\n"
		"-List=missing\n"
		"!Cleared=ClearArray\n"
		"!Other\n"
		"+Cleared=y\n"
		"+list=A\n",
		"Override.ini");
	// "+" compares values exactly, so "A" is not "a"; keys ignore case.
	EXPECT_EQ(Values(File, "S", "List"), (TArray<FString>{"a", "c", "A"}));
	EXPECT_EQ(Values(File, "S", "Cleared"), (TArray<FString>{"y"}));
	EXPECT_FALSE(File.FindSection("S")->Contains("Other"));

	// Keys in the order they first appeared; a key that was cleared and came back is last.
	TArray<FString> Keys;
	File.FindSection("S")->GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<FString>{"Plain", "List", "Cleared"}));
	std::string Pairs;
	File.FindSection("S")->ForEachPair([&](const FString& Key, const FString& Value) { Pairs += Key.ToStdString() + "=" + Value.ToStdString() + ";"; });
	// Pairs are grouped by key, and a key with several values is visited once for each value, in
	// array order.
	EXPECT_EQ(Pairs, "Plain=2;List=a;List=c;List=A;Cleared=y;");

	// Removing the last remaining value removes the key itself, so Contains turns false instead of
	// finding an empty list.
	File.ProcessInputFileContents("[S]\n-Plain=2\n", "Third.ini");
	EXPECT_FALSE(File.FindSection("S")->Contains("Plain"));
}

TEST(FConfigFile, MalformedLinesAreSkippedWithAWarning)
{
	// The capture must exist before the text is parsed, or the warnings would be logged with
	// nothing collecting them.
	FLogCapture Capture;
	FConfigFile File;
	// A bad header also closes the section before it: "Lost=1" after "[Broken" is reported as
	// outside any section and does not fall into Good. The second "[Good]" reopens the same
	// section, which is why the file ends up with one.
	File.ProcessInputFileContents(
		"Orphan=1\n"
		"[Good]\n"
		"NoEquals\n"
		"=NoKey\n"
		"+=AlsoNoKey\n"
		"Kept=yes\n"
		"[Broken\n"
		"Lost=1\n"
		"[]\n"
		"AlsoLost=1\n"
		"[Good]\n"
		"After=ok\n",
		"Config/DefaultGame.ini");

	struct FExpected
	{
		const char* Message;
	};
	// The number in parentheses is the line within the text, counted from 1. Entries must stay in
	// the order of the bad lines because the loop compares by index.
	const FExpected Expected[] = {
		{"Config/DefaultGame.ini(1): \"Orphan=1\" is outside any section, line skipped"},
		{"Config/DefaultGame.ini(3): \"NoEquals\" has no '=', line skipped"},
		{"Config/DefaultGame.ini(4): \"=NoKey\" has no key, line skipped"},
		{"Config/DefaultGame.ini(5): \"+=AlsoNoKey\" has no key, line skipped"},
		{"Config/DefaultGame.ini(7): unterminated section header \"[Broken\", line skipped"},
		{"Config/DefaultGame.ini(8): \"Lost=1\" is outside any section, line skipped"},
		{"Config/DefaultGame.ini(9): empty section name, line skipped"},
		{"Config/DefaultGame.ini(10): \"AlsoLost=1\" is outside any section, line skipped"},
	};
	// This must be an ASSERT: the loop runs to the captured count and indexes Expected with it, so
	// extra warnings would read past the table.
	ASSERT_EQ(Capture.GetLines().Num(), static_cast<int32>(std::size(Expected)));
	for (int32 Index = 0; Index < Capture.GetLines().Num(); ++Index)
	{
		SCOPED_TRACE(Expected[Index].Message);
		const FLogLine& Line = Capture.GetLines()[Index];
		EXPECT_EQ(Line.Category, FName("LogConfig"));
		EXPECT_EQ(Line.Verbosity, ELogVerbosity::Warning);
		EXPECT_EQ(Line.Message.ToStdString(), Expected[Index].Message);
	}

	// The good lines around them still apply, and nothing landed in a wrong section.
	TArray<FString> Keys;
	File.FindSection("Good")->GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<FString>{"Kept", "After"}));
	EXPECT_EQ(File.Num(), 1);
}

TEST(FConfigFile, TypedGetters)
{
	FConfigFile File;
	File.ProcessInputFileContents(
		"[T]\n"
		"Int=12abc\n"
		"Negative=-3\n"
		"Text=abc\n"
		"Big=9007199254740993\n"
		"Float=0.25\n"
		"Quoted=\"7\"\n"
		"Escaped=\"say \\\"hi\\\" C:\\\\Game\"\n",
		"T.ini");
	int32 Int = 0;
	EXPECT_TRUE(File.GetInt("T", "Int", Int));
	EXPECT_EQ(Int, 12);
	EXPECT_TRUE(File.GetInt("T", "Negative", Int));
	EXPECT_EQ(Int, -3);
	// The return value tells whether the key exists, not whether its text is a number. Int still
	// holds -3 here, so the 0 proves that the getter wrote it.
	EXPECT_TRUE(File.GetInt("T", "Text", Int));
	EXPECT_EQ(Int, 0);
	EXPECT_TRUE(File.GetInt("T", "Quoted", Int));
	EXPECT_EQ(Int, 7);
	int64 Big = 0;
	// 9007199254740993 is 2^53 + 1, which a double cannot hold; a conversion by way of double
	// would give ...992.
	EXPECT_TRUE(File.GetInt64("T", "Big", Big));
	EXPECT_EQ(Big, 9007199254740993LL);
	float Float = 0.0f;
	double Double = 0.0;
	EXPECT_TRUE(File.GetFloat("T", "Float", Float));
	EXPECT_TRUE(File.GetDouble("T", "Float", Double));
	EXPECT_FLOAT_EQ(Float, 0.25f);
	EXPECT_DOUBLE_EQ(Double, 0.25);
	FString Escaped;
	EXPECT_TRUE(File.GetString("T", "Escaped", Escaped));
	EXPECT_EQ(Escaped.ToStdString(), "say \"hi\" C:\\Game");

	// Absent sections and keys leave the output alone.
	Int = 99;
	EXPECT_FALSE(File.GetInt("T", "Missing", Int));
	EXPECT_FALSE(File.GetInt("Missing", "Int", Int));
	EXPECT_EQ(Int, 99);
	// Unlike the scalar getters, GetArray empties its output when the key is absent, so callers
	// cannot use it to keep defaults.
	TArray<FString> Out{"stale"};
	EXPECT_EQ(File.GetArray("T", "Missing", Out), 0);
	EXPECT_TRUE(Out.IsEmpty());
}

TEST(FConfigFile, ReadsBoolsAsTheEngineDoes)
{
	struct FCase
	{
		const char* Value;
		bool bExpected;
	};
	// Empty and unrecognised text both read as false, yet GetBool still returns true because the
	// key is present.
	const FCase Cases[] = {
		{"True", true}, {"true", true}, {"yes", true}, {"On", true}, {"1", true}, {"\"True\"", true},
		{"False", false}, {"no", false}, {"off", false}, {"0", false}, {"", false}, {"garbage", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Value);
		FConfigFile File;
		File.ProcessInputFileContents(FString("[B]\nValue=") + Case.Value + "\n", "B.ini");
		// Starting from the opposite value makes the test fail if GetBool reports success without
		// writing.
		bool bValue = !Case.bExpected;
		EXPECT_TRUE(File.GetBool("B", "Value", bValue));
		EXPECT_EQ(bValue, Case.bExpected);
	}
}

TEST(FConfigFile, SettersAndRemoval)
{
	FConfigFile File;
	// The first setter creates the section; nothing has to be parsed beforehand.
	File.SetBool("S", "bFlag", true);
	File.SetInt("S", "Count", -4);
	File.SetFloat("S", "Ratio", 0.1f);
	File.SetDouble("S", "Precise", 0.1);
	File.SetString("S", "Name", "Host");
	File.SetArray("S", "List", TArray<FString>{"a", "a", "b"});
	EXPECT_EQ(File.FindSection("S")->Find("bFlag")->ToStdString(), "True");
	float Ratio = 0.0f;
	double Precise = 0.0;
	EXPECT_TRUE(File.GetFloat("S", "Ratio", Ratio));
	EXPECT_TRUE(File.GetDouble("S", "Precise", Precise));
	// Compared exactly on purpose: the text written for 0.1f and 0.1 must have enough digits to
	// read back as the same number.
	EXPECT_EQ(Ratio, 0.1f);
	EXPECT_EQ(Precise, 0.1);
	// SetArray stores duplicates as given, unlike the "+" operator.
	EXPECT_EQ(Values(File, "S", "List"), (TArray<FString>{"a", "a", "b"}));
	// Removal ignores case and reports whether something was removed, so the second attempt on the
	// same key returns false.
	EXPECT_TRUE(File.RemoveKey("S", "name"));
	EXPECT_FALSE(File.RemoveKey("S", "Name"));
	EXPECT_FALSE(File.RemoveKey("None", "Name"));
	EXPECT_TRUE(File.RemoveSection("s"));
	EXPECT_EQ(File.Num(), 0);
	EXPECT_EQ(FConfigFile::UnquoteValue("\"a\"").ToStdString(), "a");
	// Quotes come off only as a pair around the whole value. A lone quote is not a pair, and a"b"
	// does not start with one, so both stay unchanged.
	EXPECT_EQ(FConfigFile::UnquoteValue("\"").ToStdString(), "\"");
	EXPECT_EQ(FConfigFile::UnquoteValue("a\"b\"").ToStdString(), "a\"b\"");
}
