/*
 * Tests the ini configuration that each process context owns. Values arrive as texts, through
 * setters or from a game folder on disk, and are read back by section, key and file. A
 * FProcessScope must be active first, because it decides whose configuration GConfig and
 * GetConfig() reach. Where warnings or errors matter, a log capture is opened before the load, so
 * that their exact text can be checked.
 */
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ProcessContext.h"

#include "CoreTestSupport/ScopedTempDirectory.h"

#include <gtest/gtest.h>

TEST(FConfigCacheIni, EachProcessHasItsOwnConfiguration)
{
	FProcessContext Host("Host");
	FProcessContext Client("Client");
	{
		FProcessScope Scope(Host);
		GConfig->LoadFromText(GEngineIni, "[Net]\nPort=7777\n", "Host.ini");
		// Both ways of access must lead to the same object inside a scope.
		EXPECT_EQ(&GetConfig(), static_cast<FConfigCacheIni*>(GConfig));
	}
	FProcessScope Scope(Client);
	int32 Port = 0;
	// Same section, key and file as above, but the client is current now and has loaded nothing.
	EXPECT_FALSE(GConfig->GetInt("Net", "Port", Port, GEngineIni));
	{
		// Scopes nest: the host's value is visible again while the inner one lasts.
		FProcessScope Inner(Host);
		EXPECT_TRUE(GConfig->GetInt("Net", "Port", Port, GEngineIni));
		EXPECT_EQ(Port, 7777);
	}
}

TEST(FConfigCacheIni, LayersTextsOntoNamedFiles)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	FConfigCacheIni& Config = GetConfig();
	Config.LoadFromText("Engine", "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n+BackendIds=Epic\n+BackendIds=Steam\n", "Base");
	// Loaded onto the same file, so its lines edit the earlier list: Epic, Steam loses Steam and
	// then gains Null, which leaves Epic, Null.
	Config.LoadFromText("Engine", "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n-BackendIds=Steam\n+BackendIds=Null\n", "Platform");
	Config.LoadFromText("Game", "[/Script/OnlineIntegration.SessionCreationSequence]\nTimeout=30\n", "Game");

	TArray<FString> Ids;
	EXPECT_EQ(Config.GetArray("/Script/OnlineIntegration.OnlineIntegrationSubsystem", "BackendIds", Ids, GEngineIni), 2);
	EXPECT_EQ(Ids, (TArray<FString>{"Epic", "Null"}));
	// Sections belong to one file: this one was loaded under "Game", so the engine file must not
	// show it.
	EXPECT_FALSE(Config.DoesSectionExist("/Script/OnlineIntegration.SessionCreationSequence", GEngineIni));
	EXPECT_TRUE(Config.DoesSectionExist("/Script/OnlineIntegration.SessionCreationSequence", GGameIni));
	double Timeout = 0.0;
	EXPECT_TRUE(Config.GetDouble("/Script/OnlineIntegration.SessionCreationSequence", "Timeout", Timeout, GGameIni));
	EXPECT_DOUBLE_EQ(Timeout, 30.0);

	TArray<FString> Keys;
	EXPECT_TRUE(Config.GetSectionKeys("/Script/OnlineIntegration.OnlineIntegrationSubsystem", Keys, GEngineIni));
	// Two values under one key still list that key once.
	EXPECT_EQ(Keys, (TArray<FString>{"BackendIds"}));
	// Keys still holds a name from the call before; a failed lookup has to clear it.
	EXPECT_FALSE(Config.GetSectionKeys("Missing", Keys, GEngineIni));
	EXPECT_TRUE(Keys.IsEmpty());
	TArray<FString> Sections;
	Config.GetSectionNames(GGameIni, Sections);
	EXPECT_EQ(Sections.Num(), 1);

	// Nothing is found in a file that was never loaded.
	FString Value("unchanged");
	EXPECT_FALSE(Config.GetString("Any", "Key", Value, "Input"));
	EXPECT_EQ(Value.ToStdString(), "unchanged");
	EXPECT_EQ(Config.GetSection("Any", "Input"), nullptr);
	EXPECT_EQ(Config.FindConfigFile("Input"), nullptr);
}

TEST(FConfigCacheIni, SettersForTests)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	FConfigCacheIni& Config = GetConfig();
	// Nothing was loaded before, so the setters must create both the file and the section.
	Config.SetString("S", "Name", "Host", GGameIni);
	Config.SetBool("S", "bOn", true, GGameIni);
	Config.SetInt("S", "Count", 3, GGameIni);
	Config.SetFloat("S", "Ratio", 0.5f, GGameIni);
	Config.SetDouble("S", "Precise", 0.25, GGameIni);
	Config.SetArray("S", "List", TArray<FString>{"x", "y"}, GGameIni);
	FString Name;
	bool bOn = false;
	int32 Count = 0;
	float Ratio = 0.0f;
	double Precise = 0.0;
	TArray<FString> List;
	EXPECT_TRUE(Config.GetString("S", "Name", Name, GGameIni));
	EXPECT_TRUE(Config.GetBool("S", "bOn", bOn, GGameIni));
	EXPECT_TRUE(Config.GetInt("S", "Count", Count, GGameIni));
	EXPECT_TRUE(Config.GetFloat("S", "Ratio", Ratio, GGameIni));
	EXPECT_TRUE(Config.GetDouble("S", "Precise", Precise, GGameIni));
	EXPECT_EQ(Config.GetArray("S", "List", List, GGameIni), 2);
	EXPECT_EQ(Name.ToStdString(), "Host");
	EXPECT_TRUE(bOn);
	EXPECT_EQ(Count, 3);
	EXPECT_EQ(Ratio, 0.5f);
	EXPECT_EQ(Precise, 0.25);
	EXPECT_TRUE(Config.RemoveKey("S", "Name", GGameIni));
	EXPECT_FALSE(Config.GetString("S", "Name", Name, GGameIni));
	// Emptying removes the keys but keeps the section, as the next two checks show. It returns
	// false for the engine file, where the section never existed.
	EXPECT_TRUE(Config.EmptySection("S", GGameIni));
	EXPECT_TRUE(Config.DoesSectionExist("S", GGameIni));
	EXPECT_TRUE(Config.GetSection("S", GGameIni)->IsEmpty());
	EXPECT_FALSE(Config.EmptySection("S", GEngineIni));
	int64 Unset = 5;
	// Count went with the emptied section, and a failed read leaves the caller's 5 alone.
	EXPECT_FALSE(Config.GetInt64("S", "Count", Unset, GGameIni));
	EXPECT_EQ(Unset, 5);
}

TEST(FConfigCacheIni, LoadsAGameFolder)
{
	FScopedTempDirectory Game;
	// The third line has no '='. It must be skipped with a warning while the valid line before it
	// still counts.
	Game.WriteFile("Config/DefaultEngine.ini", "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n+BackendIds=Epic\nBroken line\n");
	Game.WriteFile("Config/DefaultGame.ini", "[/Script/OnlineIntegration.SessionJoiningSequence]\nTimeout=12\n");
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	// Opened before the load, since the warning checked at the end is logged during it.
	FLogCapture Capture;
	ASSERT_TRUE(GetConfig().LoadGameFolder(Game.GetPath()));

	TArray<FString> Ids;
	EXPECT_EQ(GetConfig().GetArray("/Script/OnlineIntegration.OnlineIntegrationSubsystem", "BackendIds", Ids, GEngineIni), 1);
	int32 Timeout = 0;
	EXPECT_TRUE(GetConfig().GetInt("/Script/OnlineIntegration.SessionJoiningSequence", "Timeout", Timeout, GGameIni));
	EXPECT_EQ(Timeout, 12);
	// Warnings name the file they came from.
	const FString EnginePath = Game / "Config/DefaultEngine.ini";
	EXPECT_TRUE(Capture.Contains(FName("LogConfig"), ELogVerbosity::Warning,
		FString::Printf("%s(3): \"Broken line\" has no '=', line skipped", *EnginePath)));
}

TEST(FConfigCacheIni, MissingGameFolderOrEngineFileIsAnError)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	FScopedTempDirectory Game;
	FLogCapture Capture;

	// First case: the folder itself is absent, which gives a different error from a folder without
	// its engine file.
	const FString Missing = Game / "NoSuchGame";
	EXPECT_FALSE(GetConfig().LoadGameFolder(Missing));
	EXPECT_TRUE(Capture.Contains(FName("LogConfig"), ELogVerbosity::Error, FString::Printf("Game folder %s does not exist", *Missing)));

	// A DefaultGame.ini alone is not enough, and is not applied either.
	Game.WriteFile("Config/DefaultGame.ini", "[G]\nKey=1\n");
	EXPECT_FALSE(GetConfig().LoadGameFolder(Game.GetPath()));
	EXPECT_TRUE(Capture.Contains(FName("LogConfig"), ELogVerbosity::Error,
		FString::Printf("Missing configuration file %s", *(Game / "Config/DefaultEngine.ini"))));
	// No entry for the game file shows that the failed load left nothing half applied.
	EXPECT_EQ(GetConfig().FindConfigFile(GGameIni), nullptr);
}

TEST(FConfigCacheIni, DefaultGameIniIsOptional)
{
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	FScopedTempDirectory Game;
	Game.WriteFile("Config/DefaultEngine.ini", "[E]\nKey=1\n");
	FLogCapture Capture;
	EXPECT_TRUE(GetConfig().LoadGameFolder(Game.GetPath()));
	// The missing optional file must not cause even a warning, and below it must not leave an
	// empty entry either.
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
	EXPECT_TRUE(GetConfig().DoesSectionExist("E", GEngineIni));
	EXPECT_EQ(GetConfig().FindConfigFile(GGameIni), nullptr);
}

TEST(FConfigCacheIni, ProcessesReadingTheSameTextEachGetTheirOwnValuesAndWarnings)
{
	const FString Clean = "[Shared]\nPort=7777\n+Maps=A\n+Maps=B\n";
	const FString Faulty = "[Faulty]\nNoEquals\nKey=1\n";
	FProcessContext First("First");
	FProcessContext Second("Second");
	// Both processes load identical texts, so a parse result shared between them would show here:
	// the second must still get its own warning, under its own file name.
	for (FProcessContext* Process : {&First, &Second})
	{
		SCOPED_TRACE(*Process->GetName());
		FProcessScope Scope(*Process);
		FLogCapture Capture;
		GConfig->LoadFromText(GEngineIni, Clean, Process->GetName() + ".ini");
		GConfig->LoadFromText(GGameIni, Faulty, Process->GetName() + "Game.ini");
		EXPECT_TRUE(Capture.Contains(FName("LogConfig"), ELogVerbosity::Warning, Process->GetName() + "Game.ini(2): \"NoEquals\" has no '=', line skipped"));
		TArray<FString> Maps;
		EXPECT_EQ(GConfig->GetArray("Shared", "Maps", Maps, GEngineIni), 2);
		int32 Value = 0;
		EXPECT_TRUE(GConfig->GetInt("Faulty", "Key", Value, GGameIni));
		EXPECT_EQ(Value, 1);
	}
	{
		FProcessScope Scope(First);
		// Changes the first process only; the second must still read 7777 below.
		GConfig->SetInt("Shared", "Port", 1, GEngineIni);
	}
	FProcessScope Scope(Second);
	int32 Port = 0;
	ASSERT_TRUE(GConfig->GetInt("Shared", "Port", Port, GEngineIni));
	EXPECT_EQ(Port, 7777);
	// A text onto values already there acts on them, not on a copy of the first parse.
	GConfig->LoadFromText(GEngineIni, Clean, "Again.ini");
	TArray<FString> Maps;
	// The file already holds A and B, so adding them again with '+' must not double them: still 2,
	// not 4.
	EXPECT_EQ(GConfig->GetArray("Shared", "Maps", Maps, GEngineIni), 2);
	GConfig->LoadFromText(GEngineIni, "[Shared]\n-Maps=A\n", "Remove.ini");
	// Removing A from the existing values leaves only B. Applied to a fresh parse instead, the '-'
	// line would find nothing to remove.
	EXPECT_EQ(GConfig->GetArray("Shared", "Maps", Maps, GEngineIni), 1);
}
