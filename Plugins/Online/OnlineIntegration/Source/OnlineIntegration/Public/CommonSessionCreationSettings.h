#pragma once

#include "CoreUObject.h"
#include "CustomOnlineSessionSetting.h"
#include "UObject/TopLevelAssetPath.h"

class ULocalUserInfo;
class USessionDefinition;

// What the game asks a host for: the kind of session, its profile, the map and the host.
struct FCommonSessionCreationSettings
{
	DECLARE_USTRUCT(FCommonSessionCreationSettings)

	// The text of MapID's package name.
	FString GetMapName() const;
	// The host's travel URL: the map's package name, the definition's travel arguments, ExtraArgs
	// and Options (a key in several of them is written once for each), then
	// "?SessionDefinition=<definition name>".
	FString ConstructTravelURL(TMap<FString, FString> Options) const;

	TObjectPtr<USessionDefinition> SessionDefinition;
	// The definition's settings profile to use.
	FName SessionProfile;
	// The map to travel to; only its package name is used.
	FTopLevelAssetPath MapID;
	// Further options of the travel URL.
	TMap<FString, FString> ExtraArgs;
	// Maximum number of connections of every created session.
	int32 MaxPlayerCount = 16;
	TObjectPtr<ULocalUserInfo> Host;
	// Win over the definition's custom settings.
	TArray<FCustomOnlineSessionSetting> CustomSessionSettings;
};
