/*
 * Gives printable names for world types, net modes and net roles, leaving out the NM_ and ROLE_
 * prefixes and answering "Unknown" for values without a name.
 */
#include "Engine/EngineTypes.h"

const char* LexToString(EWorldType::Type WorldType)
{
	switch (WorldType)
	{
	case EWorldType::None: return "None";
	case EWorldType::Game: return "Game";
	case EWorldType::Editor: return "Editor";
	case EWorldType::PIE: return "PIE";
	case EWorldType::EditorPreview: return "EditorPreview";
	case EWorldType::GamePreview: return "GamePreview";
	case EWorldType::GameRPC: return "GameRPC";
	case EWorldType::Inactive: return "Inactive";
	}
	return "Unknown";
}

const char* LexToString(ENetMode NetMode)
{
	switch (NetMode)
	{
	case NM_Standalone: return "Standalone";
	case NM_DedicatedServer: return "DedicatedServer";
	case NM_ListenServer: return "ListenServer";
	case NM_Client: return "Client";
	// Marks the end of the enum and is no real mode, so it drops through to "Unknown".
	case NM_MAX: break;
	}
	return "Unknown";
}

const char* LexToString(ENetRole Role)
{
	switch (Role)
	{
	case ROLE_None: return "None";
	case ROLE_SimulatedProxy: return "SimulatedProxy";
	case ROLE_AutonomousProxy: return "AutonomousProxy";
	case ROLE_Authority: return "Authority";
	// Handled like NM_MAX: an end marker, not a role.
	case ROLE_MAX: break;
	}
	return "Unknown";
}
