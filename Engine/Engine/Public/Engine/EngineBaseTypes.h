#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

// A travel address: "[host[:port]/]Map[?Option[=Value]...][#Portal]". A map path starts with '/'
// or is a bare name; text before the first '/' that contains '.' or ':' (or is "localhost") is a
// host. Options keep their order and their text ("listen", "SessionDefinition=Main").
struct FURL
{
	static constexpr int32 DefaultPort = 7777;

	FString Protocol = "game";
	FString Host;
	int32 Port = DefaultPort;
	FString Map;
	TArray<FString> Op;
	FString Portal;
	// False when the text could not be read (an empty map and host, or a bad port).
	bool Valid = true;

	FURL() = default;
	// A URL of its own: Map as given, no host.
	explicit FURL(const TCHAR* Filename);
	// Reads TextURL relative to Base as TravelType says: absolute text stands alone; partial and
	// relative travel keep Base's host, port and options the new text does not set.
	FURL(const FURL* Base, const TCHAR* TextURL, ETravelType TravelType);

	// An option equal to Test or starting with "Test=" (letter case ignored).
	bool HasOption(const TCHAR* Test) const;
	// The text after Match in the first option that starts with it (Match usually ends in '='),
	// else Default. The pointer stays valid while the options are unchanged.
	const TCHAR* GetOption(const TCHAR* Match, const TCHAR* Default) const;
	// Adds "Key" or "Key=Value", replacing an option with the same key.
	void AddOption(const TCHAR* Option);
	void RemoveOption(const TCHAR* Key);

	// The host part is there, so travelling here means connecting to a server.
	bool IsInternal() const { return Host.IsEmpty(); }
	// "Map?a=b" or "host:port/Map?a=b"; the host and port come first when bFullyQualified or when
	// the URL has a host.
	FString ToString(bool bFullyQualified = false) const;
	// The options only, each with its leading '?'.
	FString OptionsToString() const;
};

namespace ETravelFailure
{
	enum Type : int32
	{
		NoLevel,
		LoadMapFailure,
		InvalidURL,
		PackageMissing,
		PackageVersion,
		NoDownload,
		TravelFailure,
		CheatCommands,
		PendingNetGameCreateFailure,
		CloudSaveFailure,
		ServerTravelFailure,
		ClientTravelFailure,
	};

	// The value's name, or "Unknown ETravelFailure error occurred." for any other number.
	const TCHAR* ToString(ETravelFailure::Type FailureType);
}

namespace ENetworkFailure
{
	enum Type : int32
	{
		NetDriverAlreadyExists,
		NetDriverCreateFailure,
		NetDriverListenFailure,
		ConnectionLost,
		ConnectionTimeout,
		FailureReceived,
		OutdatedClient,
		OutdatedServer,
		PendingConnectionFailure,
		NetGuidMismatch,
		NetChecksumMismatch,
	};

	const TCHAR* ToString(ENetworkFailure::Type FailureType);
}
