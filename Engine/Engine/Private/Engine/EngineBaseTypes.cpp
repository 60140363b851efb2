/*
 * Turns travel and network failure codes into the names that the engine writes to its log,
 * returning string literals that stay valid for the whole run and need no freeing.
 */
#include "Engine/EngineBaseTypes.h"

const TCHAR* ETravelFailure::ToString(ETravelFailure::Type FailureType)
{
	switch (FailureType)
	{
	case NoLevel: return "NoLevel";
	case LoadMapFailure: return "LoadMapFailure";
	case InvalidURL: return "InvalidURL";
	case PackageMissing: return "PackageMissing";
	case PackageVersion: return "PackageVersion";
	case NoDownload: return "NoDownload";
	case TravelFailure: return "TravelFailure";
	case CheatCommands: return "CheatCommands";
	case PendingNetGameCreateFailure: return "PendingNetGameCreateFailure";
	case CloudSaveFailure: return "CloudSaveFailure";
	case ServerTravelFailure: return "ServerTravelFailure";
	case ClientTravelFailure: return "ClientTravelFailure";
	}
	// Reached by a value that matches no case, such as a number cast to the enum. Callers pass the
	// result straight to a %s, so it must not be null.
	return "Unknown ETravelFailure error occurred.";
}

const TCHAR* ENetworkFailure::ToString(ENetworkFailure::Type FailureType)
{
	switch (FailureType)
	{
	case NetDriverAlreadyExists: return "NetDriverAlreadyExists";
	case NetDriverCreateFailure: return "NetDriverCreateFailure";
	case NetDriverListenFailure: return "NetDriverListenFailure";
	case ConnectionLost: return "ConnectionLost";
	case ConnectionTimeout: return "ConnectionTimeout";
	case FailureReceived: return "FailureReceived";
	case OutdatedClient: return "OutdatedClient";
	case OutdatedServer: return "OutdatedServer";
	case PendingConnectionFailure: return "PendingConnectionFailure";
	case NetGuidMismatch: return "NetGuidMismatch";
	case NetChecksumMismatch: return "NetChecksumMismatch";
	}
	// As with travel failures, an unmatched value still yields printable text.
	return "Unknown ENetworkFailure error occurred.";
}
