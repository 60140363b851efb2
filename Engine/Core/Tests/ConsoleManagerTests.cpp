/*
 * Checks that console variables keep a separate value in each process context, convert between
 * bool, int32, float and string, and follow fixed rules for registration and console input. An
 * FProcessScope selects the context that IConsoleManager::Get and the TAutoConsoleVariable
 * accessors work on, so each test opens one before touching a variable. Variables declared with
 * TAutoConsoleVariable appear in contexts created later as well as in one already running.
 * Refusals are observed through an FLogCapture opened ahead of the calls that log.
 */
#include "HAL/IConsoleManager.h"
#include "Logging/LogMacros.h"
#include "Misc/ProcessContext.h"

#include <gtest/gtest.h>

namespace
{
	// These are constructed during static initialisation, before a test has created a process
	// context, so the declaration can only supply a name, default and help text for contexts to
	// pick up later.
	TAutoConsoleVariable<bool> CVarCoreTestsForceRefresh(
		"coretests.ForceRefresh", false, "Forces the refresh in Core's tests ");
	TAutoConsoleVariable<int32> CVarCoreTestsRetries("coretests.Retries", 3, "Retries");
	TAutoConsoleVariable<FString> CVarCoreTestsMode("coretests.Mode", FString("fast"), "Mode");
}

TEST(TAutoConsoleVariable, EveryProcessHasItsOwnValue)
{
	// Both contexts live through the whole test, while the scopes below only switch which one is
	// current.
	FProcessContext Host("Host");
	FProcessContext Client("Client");
	{
		FProcessScope Scope(Host);
		// Found by name before anything touched it, with its default and help text.
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("CoreTests.forcerefresh");
		ASSERT_NE(Variable, nullptr);
		EXPECT_TRUE(Variable->IsVariableBool());
		EXPECT_FALSE(Variable->GetBool());
		EXPECT_EQ(Variable->GetHelp().ToStdString(), "Forces the refresh in Core's tests ");
		Variable->Set(true);
		EXPECT_TRUE(CVarCoreTestsForceRefresh.GetValueOnGameThread());
		// The arrow operator reaches the variable of the current process, so this changes Host
		// alone.
		CVarCoreTestsRetries->Set(7);
		EXPECT_EQ(CVarCoreTestsMode.GetValueOnGameThread().ToStdString(), "fast");
	}
	{
		FProcessScope Scope(Client);
		// Client still sees the defaults false and 3, although Host changed both in the block
		// above.
		EXPECT_FALSE(CVarCoreTestsForceRefresh.GetValueOnGameThread());
		EXPECT_EQ(CVarCoreTestsRetries.GetValueOnGameThread(), 3);
	}
	// Entering Host a second time finds true and 7 again: values belong to the context and outlast
	// the scope that set them.
	FProcessScope Scope(Host);
	EXPECT_TRUE(CVarCoreTestsForceRefresh.GetValueOnAnyThread());
	EXPECT_EQ(CVarCoreTestsRetries.GetValueOnGameThread(), 7);
}

TEST(IConsoleManager, ConvertsBetweenTypesAsTheEngineDoes)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	IConsoleManager& Manager = IConsoleManager::Get();
	// The type of the default value picks the type of the variable: false makes a bool, 0 an
	// int32, 0.0f a float and "" a string.
	IConsoleVariable* Bool = Manager.RegisterConsoleVariable("t.Bool", false, "");
	IConsoleVariable* Int = Manager.RegisterConsoleVariable("t.Int", 0, "");
	IConsoleVariable* Float = Manager.RegisterConsoleVariable("t.Float", 0.0f, "");
	IConsoleVariable* String = Manager.RegisterConsoleVariable("t.String", "", "");
	ASSERT_TRUE(Bool && Int && Float && String);
	EXPECT_TRUE(String->IsVariableString());

	struct FCase
	{
		const char* Input;
		int32 Int;
		float Float;
	};
	// Each input is written as text to all four variables. Numbers are read from the leading part,
	// so "12abc" gives 12, and int32 drops the fraction, so "2.75" gives 2. Words such as "yes"
	// and "off" count as 1 and 0, and other text gives 0.
	const FCase Cases[] = {
		{"1", 1, 1.0f},
		{"0", 0, 0.0f},
		{"true", 1, 1.0f},
		{"False", 0, 0.0f},
		{"yes", 1, 1.0f},
		{"off", 0, 0.0f},
		{"12abc", 12, 12.0f},
		{"2.75", 2, 2.75f},
		{"-3", -3, -3.0f},
		{"abc", 0, 0.0f},
		{"", 0, 0.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Input);
		Bool->Set(Case.Input);
		Int->Set(Case.Input);
		Float->Set(Case.Input);
		String->Set(Case.Input);
		// A bool variable reads its text with FCString::ToBool: "2.75" starts with 2 and is true.
		EXPECT_EQ(Bool->GetBool(), FCString::ToBool(Case.Input));
		EXPECT_EQ(Int->GetInt(), Case.Int);
		EXPECT_FLOAT_EQ(Float->GetFloat(), Case.Float);
		EXPECT_EQ(String->GetString().ToStdString(), Case.Input);
		EXPECT_EQ(String->GetBool(), FCString::ToBool(Case.Input));
		// The string variable keeps the text and converts when read, the int32 variable converts
		// when set; both must arrive at the same number.
		EXPECT_EQ(String->GetInt(), Case.Int);
	}

	Bool->Set(true);
	EXPECT_EQ(Bool->GetInt(), 1);
	// A bool variable reads back as lower-case "true", so text comparisons against "True" have to
	// ignore case.
	EXPECT_EQ(Bool->GetString().ToStdString(), "true");
	Int->Set(true);
	EXPECT_EQ(Int->GetInt(), 1);
	Int->Set(2.9f);
	// Float to int32 cuts towards zero instead of rounding: 2.9 becomes 2.
	EXPECT_EQ(Int->GetInt(), 2);
	Int->Set(1e10f);
	// 1e10 does not fit into an int32, and the result is clamped to the largest value instead of
	// being undefined.
	EXPECT_EQ(Int->GetInt(), INT32_MAX);
	EXPECT_TRUE(Int->GetBool());
	Float->Set(0.1f);
	EXPECT_EQ(Float->GetString().ToStdString(), "0.1");
	Float->Set(2);
	// A whole float keeps one decimal in its text, "2.0", while 0.1f is printed in short form as
	// "0.1".
	EXPECT_EQ(Float->GetString().ToStdString(), "2.0");
	EXPECT_EQ(Float->GetInt(), 2);
	String->Set(0.5f);
	EXPECT_EQ(String->GetString().ToStdString(), "0.5");
	String->Set(false);
	EXPECT_EQ(String->GetString().ToStdString(), "false");
	EXPECT_FALSE(String->GetBool());
}

TEST(IConsoleManager, RegistrationRules)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	IConsoleManager& Manager = IConsoleManager::Get();
	FLogCapture Capture;
	IConsoleVariable* First = Manager.RegisterConsoleVariable("t.Value", 5, "first");
	ASSERT_NE(First, nullptr);
	// Moves the value away from its default 5, so the checks below can tell a kept variable from
	// one that was reset to 5 or to the new default 1.
	First->Set(9);

	// Names ignore case, and registering again with the same type returns the existing pointer.
	// The warning uses the spelling of the first registration.
	EXPECT_EQ(Manager.RegisterConsoleVariable("T.VALUE", 1, "again"), First);
	EXPECT_EQ(First->GetInt(), 9);
	EXPECT_TRUE(Capture.Contains(FName("LogConsoleManager"), ELogVerbosity::Warning,
		"Console variable 't.Value' is already registered; the existing one is kept"));

	// With a different type the caller gets null, not the existing variable, so the result has to
	// be checked before use.
	EXPECT_EQ(Manager.RegisterConsoleVariable("t.value", true, ""), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogConsoleManager"), ELogVerbosity::Error,
		"Console variable 't.Value' is already registered as int32 and cannot be registered as bool"));

	EXPECT_EQ(Manager.RegisterConsoleVariable("", 1, ""), nullptr);
	EXPECT_EQ(Manager.RegisterConsoleVariable("has space", 1, ""), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogConsoleManager"), ELogVerbosity::Error, "Invalid console variable name 'has space'"));

	EXPECT_EQ(Manager.FindConsoleVariable("missing"), nullptr);
	// A null name is accepted and simply finds nothing.
	EXPECT_EQ(Manager.FindConsoleVariable(nullptr), nullptr);
	TArray<FString> Names;
	Manager.GetConsoleVariableNames(Names);
	EXPECT_TRUE(Names.Contains(FString("t.Value")));
	// The list also holds variables declared at namespace scope, although this test never
	// registered them itself.
	EXPECT_TRUE(Names.Contains(FString("coretests.Retries")));
}

TEST(IConsoleVariable, ChangeListenersSeeTheNewValue)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	IConsoleVariable* Variable = IConsoleManager::Get().RegisterConsoleVariable("t.Watched", 1, "");
	ASSERT_NE(Variable, nullptr);
	TArray<int32> Seen;
	// The callback runs after the new value is stored, so reading the variable inside it gives 4
	// and then 8. It captures Seen by reference, so Seen must be alive for each Set.
	Variable->SetOnChangedCallback(FConsoleVariableDelegate::CreateLambda([&](IConsoleVariable* Changed) { Seen.Add(Changed->GetInt()); }));
	Variable->Set(4);
	Variable->Set("8", ECVF_SetByConsole);
	EXPECT_EQ(Seen, (TArray<int32>{4, 8}));
	// The flags remember who set the value last. The mask isolates that part from other flags such
	// as read-only.
	EXPECT_EQ(Variable->GetFlags() & ECVF_SetByMask, ECVF_SetByConsole);
}

TEST(IConsoleManager, ProcessesConsoleInput)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	IConsoleManager& Manager = IConsoleManager::Get();
	IConsoleVariable* Speed = Manager.RegisterConsoleVariable("t.Speed", 1.0f, "");
	IConsoleVariable* Locked = Manager.RegisterConsoleVariable("t.Locked", 1, "", ECVF_ReadOnly);
	FLogCapture Capture;
	// Blanks around the input and between name and value are skipped, and the name matches in any
	// case.
	EXPECT_TRUE(Manager.ProcessUserConsoleInput("  T.Speed   2.5 "));
	EXPECT_FLOAT_EQ(Speed->GetFloat(), 2.5f);
	// A name without a value prints the current value and changes nothing.
	EXPECT_TRUE(Manager.ProcessUserConsoleInput("t.Speed"));
	EXPECT_TRUE(Capture.Contains(FName("LogConsoleManager"), ELogVerbosity::Display, "t.Speed = \"2.5\""));
	// True means that the input named a known variable, not that the value was changed; a refused
	// write to a read-only variable still returns true. Unknown names and empty input return
	// false.
	EXPECT_TRUE(Manager.ProcessUserConsoleInput("t.Locked 5"));
	EXPECT_EQ(Locked->GetInt(), 1);
	EXPECT_TRUE(Capture.Contains(FName("LogConsoleManager"), ELogVerbosity::Warning,
		"Console variable 't.Locked' is read only and cannot be set from the console"));
	// Code may still set a read-only variable.
	Locked->Set(6);
	EXPECT_EQ(Locked->GetInt(), 6);
	EXPECT_FALSE(Manager.ProcessUserConsoleInput("t.Unknown 1"));
	EXPECT_FALSE(Manager.ProcessUserConsoleInput(""));
}

TEST(TAutoConsoleVariable, DeclaredAfterAProcessStartedStillReachesIt)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	// Repeated runs of this test find the variable declared already.
	static bool bFirstRun = true;
	// The static below survives repeated runs in the same binary, so absence can only be checked
	// the first time.
	if (bFirstRun)
	{
		EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable("coretests.Late"), nullptr);
	}
	// A function-local static is constructed when control first reaches it, which here is after
	// the process context exists and its manager has been used.
	static TAutoConsoleVariable<float> CVarLate("coretests.Late", 0.5f, "Declared late");
	bFirstRun = false;
	IConsoleVariable* Late = IConsoleManager::Get().FindConsoleVariable("coretests.Late");
	ASSERT_NE(Late, nullptr);
	EXPECT_FLOAT_EQ(Late->GetFloat(), 0.5f);
	EXPECT_EQ(CVarLate.AsVariable(), Late);
}

TEST(TAutoConsoleVariable, NameTakenByAnotherTypeFallsBackToTheDefault)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	FLogCapture Capture;
	// Called for its effect, with the result ignored: this process's manager is requested after
	// the capture starts and before the clashing declaration below.
	IConsoleManager::Get();
	// Two modules declaring one name with different types: the first one wins in every process.
	static TAutoConsoleVariable<int32> CVarClash("coretests.Mode", 4, "");
	// The losing declaration has no variable behind it. Code that goes through AsVariable must
	// handle null, while GetValueOnGameThread still returns the declared default 4.
	EXPECT_EQ(CVarClash.AsVariable(), nullptr);
	EXPECT_EQ(CVarClash.GetValueOnGameThread(), 4);
	EXPECT_TRUE(Capture.Contains(FName("LogConsoleManager"), ELogVerbosity::Error,
		"Console variable 'coretests.Mode' is already registered as string and cannot be registered as int32"));
}
