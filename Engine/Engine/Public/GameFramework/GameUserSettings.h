#pragma once

#include "CoreUObject.h"

// The player's settings of the game (config file "GameUserSettings"). Games derive their own
// class and name it in the Engine config:
//   [/Script/Engine.Engine]
//   GameUserSettingsClassName=/Script/MyGame.MyGameUserSettings
class UGameUserSettings : public UObject
{
	DECLARE_UCLASS(UGameUserSettings, UObject)
public:
	// The settings object of the current process, made on first request: the object given to
	// SetGameUserSettings, else one of the class given to SetGameUserSettingsClass, else of the
	// configured class, else of this class. Null only for a game that has none (after
	// SetGameUserSettings(nullptr)). The object stays alive until replaced.
	static UGameUserSettings* GetGameUserSettings();
	// Settings are next made of this class (null: the configured class). False, with a Warning,
	// for a class that is not a game user settings class. Drops the current object.
	static bool SetGameUserSettingsClass(UClass* InClass);
	// Replaces the current object; null means the game has no user settings.
	static void SetGameUserSettings(UGameUserSettings* InSettings);

	// The player's crossplay switch: whether they may join sessions open to players of other
	// platforms. Games answer from their own settings; on by default.
	virtual bool IsCrossPlayEnabled() const { return true; }

	// Reads the configured settings again.
	virtual void LoadSettings() { LoadConfig(); }
};
