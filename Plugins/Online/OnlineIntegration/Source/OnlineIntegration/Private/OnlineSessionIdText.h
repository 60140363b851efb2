#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Online/CoreOnline.h"

// The text form of a session id, "<provider>://<hex>": the services type's name and the id's
// replication bytes in lowercase hexadecimal. Session-id text arrives from other players
// (presence, session settings, remote calls), so the reader refuses anything malformed.
namespace UE::OnlineIntegration
{
	// Ids of the services are a handful of bytes; longer text is never an id and is refused
	// before any bytes are made from it.
	inline constexpr int32 MaxSessionIdHexDigits = 512;

	// "Epic://0100000000000000"; the invalid id gives its type's name and no digits.
	FString OnlineSessionIdToString(const UE::Online::FOnlineSessionId& SessionId);

	// One of the 16 provider names an id text may carry, compared without regard to case.
	bool IsSessionIdProviderNameSupported(const FString& ProviderName);

	// Splits and checks the text without asking the id registry. False for text without "://", a
	// provider outside the supported names, an odd number of digits, more than
	// MaxSessionIdHexDigits digits or a character that is not a hexadecimal digit; the outputs are
	// set only on success. "Epic://" passes with no bytes.
	bool ParseOnlineSessionIdText(const FString& Text, UE::Online::EOnlineServices& OutServices, TArray<uint8>& OutBytes);

	// The id the current process's id registry gives for the parsed bytes; invalid for text that
	// does not parse or bytes that name no session. Logs nothing.
	UE::Online::FOnlineSessionId MakeOnlineSessionId(const FString& Text);
}
