/*
 * Checks how a process picks, creates, keeps and replaces its one game user settings object. The
 * class comes from SetGameUserSettingsClass or, after that is given null, from
 * GameUserSettingsClassName in the engine config, with UGameUserSettings as the fallback. The
 * object is then fetched through GetGameUserSettings. Each test has its own process context, so
 * neither config edits nor the settings object carry over to the next one.
 */
#include "Engine/DataTable.h"
#include "GameFramework/GameUserSettings.h"
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

namespace
{
	// A game's settings, with the crossplay switch in its config file.
	class UTestGameUserSettings : public UGameUserSettings
	{
		DECLARE_UCLASS(UTestGameUserSettings, UGameUserSettings)
	public:
		// Answers from the config property, so a test can tell from this value whether the config
		// was read.
		bool IsCrossPlayEnabled() const override { return bAllowCrossPlay; }
		bool bAllowCrossPlay = true;
	};

	class GameUserSettings : public ::testing::Test
	{
	protected:
		FProcessContext Process{"Client"};
		FProcessScope Scope{Process};
		// Collects log lines from the start of the test, for checking both warnings and silence.
		FLogCapture Capture;
	};
}

IMPLEMENT_UCLASS(UTestGameUserSettings, "/Script/EngineTests", CLASS_None)
{
	// CPF_Config ties the member to the key of the same name in the class's config section.
	Builder.Property("bAllowCrossPlay", &UTestGameUserSettings::bAllowCrossPlay, CPF_Config);
}

TEST_F(GameUserSettings, EngineSettingsAllowCrossPlayAndLastTheProcess)
{
	UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings();
	ASSERT_NE(Settings, nullptr);
	EXPECT_EQ(Settings->GetClass(), UGameUserSettings::StaticClass());
	EXPECT_TRUE(Settings->IsCrossPlayEnabled());
	CollectGarbage();
	// Nothing in the test holds the object, so surviving the collection shows that the process
	// does.
	EXPECT_EQ(UGameUserSettings::GetGameUserSettings(), Settings);

	// A second context nested in the first gets a settings object of its own.
	FProcessContext Other("Other");
	FProcessScope OtherScope(Other);
	UGameUserSettings* OtherSettings = UGameUserSettings::GetGameUserSettings();
	EXPECT_NE(OtherSettings, nullptr);
	EXPECT_NE(OtherSettings, Settings);
}

TEST_F(GameUserSettings, GameClassAnswersTheCrossPlaySwitchFromItsConfig)
{
	// The member defaults to true, so a false answer later can only come from this entry. It must
	// be written before the object is made.
	GConfig->SetBool("/Script/EngineTests.TestGameUserSettings", "bAllowCrossPlay", false, "GameUserSettings");
	struct FCase
	{
		const char* Name;
		bool bByConfig;
	};
	for (const FCase& Case : {FCase{"configured class", true}, FCase{"class set by the game", false}})
	{
		SCOPED_TRACE(Case.Name);
		if (Case.bByConfig)
		{
			GConfig->SetString("/Script/Engine.Engine", "GameUserSettingsClassName", "/Script/EngineTests.TestGameUserSettings", GEngineIni);
			// Null clears the class set by code, so the name in the config is looked up again.
			UGameUserSettings::SetGameUserSettingsClass(nullptr);
		}
		else
		{
			// With the key gone, only the class set by code can lead to the test class.
			GConfig->RemoveKey("/Script/Engine.Engine", "GameUserSettingsClassName", GEngineIni);
			EXPECT_TRUE(UGameUserSettings::SetGameUserSettingsClass(UTestGameUserSettings::StaticClass()));
		}
		UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings();
		ASSERT_NE(Settings, nullptr);
		EXPECT_EQ(Settings->GetClass(), UTestGameUserSettings::StaticClass());
		EXPECT_FALSE(Settings->IsCrossPlayEnabled());
	}
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

TEST_F(GameUserSettings, GamesMayHaveNoneOrTheirOwnObject)
{
	UGameUserSettings* First = UGameUserSettings::GetGameUserSettings();
	// Watches the object without keeping it alive.
	TWeakObjectPtr<UGameUserSettings> WeakFirst(First);

	UGameUserSettings::SetGameUserSettings(nullptr);
	// Null is kept as the game's choice: the getter does not make a new object in its place.
	EXPECT_EQ(UGameUserSettings::GetGameUserSettings(), nullptr);
	CollectGarbage();
	EXPECT_FALSE(WeakFirst.IsValid());

	UTestGameUserSettings* Own = NewObject<UTestGameUserSettings>();
	Own->bAllowCrossPlay = false;
	UGameUserSettings::SetGameUserSettings(Own);
	CollectGarbage();
	EXPECT_EQ(UGameUserSettings::GetGameUserSettings(), Own);
	// The false set on this very instance survived the collection.
	EXPECT_FALSE(UGameUserSettings::GetGameUserSettings()->IsCrossPlayEnabled());

	// A destroyed object is replaced by a new one of the default class.
	Own->MarkAsGarbage();
	UGameUserSettings* Replacement = UGameUserSettings::GetGameUserSettings();
	ASSERT_NE(Replacement, nullptr);
	EXPECT_NE(Replacement, Own);
	// Own had the switch off, so true shows that none of its state was taken over.
	EXPECT_TRUE(Replacement->IsCrossPlayEnabled());
}

TEST_F(GameUserSettings, ClassesThatAreNotUserSettingsAreRefused)
{
	UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings();
	EXPECT_FALSE(UGameUserSettings::SetGameUserSettingsClass(UDataTable::StaticClass()));
	EXPECT_TRUE(Capture.Contains(FName("LogEngine"), ELogVerbosity::Warning, "SetGameUserSettingsClass: DataTable is not a game user settings class"));
	// A refused class leaves the current object in place.
	EXPECT_EQ(UGameUserSettings::GetGameUserSettings(), Settings);

	GConfig->SetString("/Script/Engine.Engine", "GameUserSettingsClassName", "/Script/Engine.DataTable", GEngineIni);
	UGameUserSettings::SetGameUserSettingsClass(nullptr);
	Settings = UGameUserSettings::GetGameUserSettings();
	ASSERT_NE(Settings, nullptr);
	// A bad name in the config does not leave the game without settings: the engine class is used
	// and a warning is logged.
	EXPECT_EQ(Settings->GetClass(), UGameUserSettings::StaticClass());
	EXPECT_TRUE(Capture.Contains(FName("LogEngine"), ELogVerbosity::Warning, "GameUserSettingsClassName /Script/Engine.DataTable is not a game user settings class; using GameUserSettings"));
}
