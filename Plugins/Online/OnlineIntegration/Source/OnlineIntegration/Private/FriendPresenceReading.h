#pragma once

#include "Containers/Map.h"
#include "Containers/String.h"
#include "Misc/DateTime.h"
#include "UObject/NameTypes.h"

// How the module reads what other players publish in their presence.
namespace UE::OnlineIntegration::FriendPresence
{
	// "LastGameSessionUpdateTimestampUTC": whole seconds since 1970 as decimal text. Text that
	// does not start with a number reads as 0 (1970); numbers past the calendar's range saturate
	// at its first or last moment.
	FDateTime ParseSessionTimestamp(const FString& Text);

	// The value under "SessionId-<provider>" (keys compare without regard to case); null when
	// the properties have none.
	const FString* FindSessionIdText(const TMap<FString, FString>& Properties, FName ProviderName);
}
