/*
 * Turns a client's claimed backend name, account bytes and session id text into usable values,
 * answering None, an invalid account or false for what does not fit.
 */
#include "ControllerComponentArguments.h"

#include "CommonSessionSubsystem.h"
#include "Online/OnlineIdRegistry.h"

namespace UE::OnlineIntegration
{
	using namespace UE::Online;

	EOnlineServices ServicesOfBackendName(FName BackendName)
	{
		EOnlineServices Services = EOnlineServices::None;
		LexFromString(Services, *BackendName.ToString());
		return Services == EOnlineServices::Platform || Services == EOnlineServices::Default ? EOnlineServices::None : Services;
	}

	FAccountId DecodeRegisteredAccount(FName BackendName, const TArray<uint8>& AccountIdRepData)
	{
		const EOnlineServices Services = ServicesOfBackendName(BackendName);
		// The registry is asked only once the name has given a concrete services type.
		return Services == EOnlineServices::None ? FAccountId() : FOnlineIdRegistryRegistry::Get().ToAccountId(Services, AccountIdRepData);
	}

	bool IsAcceptableMirrorAnswer(const FString& SessionIdStr)
	{
		return SessionIdStr.IsEmpty() || UCommonSessionSubsystem::MakeOnlineSessionId(SessionIdStr).IsValid();
	}
}
