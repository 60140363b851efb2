#pragma once

#include "CoreMinimal.h"

namespace EWorldType
{
	enum Type : uint8
	{
		None,
		Game,
		Editor,
		PIE,
		EditorPreview,
		GamePreview,
		GameRPC,
		Inactive
	};
}

enum ENetMode : uint8
{
	NM_Standalone,
	NM_DedicatedServer,
	NM_ListenServer,
	NM_Client,
	NM_MAX
};

enum ENetRole : uint8
{
	ROLE_None,
	ROLE_SimulatedProxy,
	ROLE_AutonomousProxy,
	ROLE_Authority,
	ROLE_MAX
};

enum ETravelType : uint8
{
	// The URL replaces the current one.
	TRAVEL_Absolute,
	// Keeps the current host and options the new URL does not set.
	TRAVEL_Partial,
	// Relative to the current URL: host kept, options merged.
	TRAVEL_Relative,
	TRAVEL_MAX
};

namespace EEndPlayReason
{
	enum Type : uint8
	{
		Destroyed,
		LevelTransition,
		EndPlayInEditor,
		RemovedFromWorld,
		Quit
	};
}

const char* LexToString(EWorldType::Type WorldType);
const char* LexToString(ENetMode NetMode);
const char* LexToString(ENetRole Role);
