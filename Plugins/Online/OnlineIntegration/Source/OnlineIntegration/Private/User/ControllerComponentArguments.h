#pragma once

#include "CoreMinimal.h"
#include "Online/CoreOnline.h"

// Checks of what a client sends in the controller component's server calls: the arguments are
// that player's claims.
namespace UE::OnlineIntegration
{
	// The services type a registration's backend name gives; None for a name that gives no
	// concrete type (no such services, or "Platform" and "Default", which stand for others).
	UE::Online::EOnlineServices ServicesOfBackendName(FName BackendName);
	// The account the bytes are of on that backend's services; invalid when either is refused.
	UE::Online::FAccountId DecodeRegisteredAccount(FName BackendName, const TArray<uint8>& AccountIdRepData);
	// An empty answer (a failed creation) or the text of a session id.
	bool IsAcceptableMirrorAnswer(const FString& SessionIdStr);
}
