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
	return "Unknown ETravelFailure error occurred.";
}
