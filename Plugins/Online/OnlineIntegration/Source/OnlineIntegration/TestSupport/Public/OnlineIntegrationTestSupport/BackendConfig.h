#pragma once

#include "CoreMinimal.h"

#include <initializer_list>

namespace UE::Online
{
	class FOnlineCloud;
}

// Engine configuration text for the online integration subsystem's backends: the BackendIds list
// and one "<Id> OnlineBackend" section per backend, in the order added (the first that starts is
// the platform backend, the second the external one).
//   FBackendConfig::ForProviders({"Epic", "Steam"})                    // EpicBackend, SteamBackend
//   FBackendConfig().Backend("A", "Epic").BackendLine("+MirrorSessionBackends=Steam")
class FBackendConfig
{
public:
	// One backend per provider, named after it ("EpicBackend" for "Epic").
	static FBackendConfig ForProviders(std::initializer_list<const char*> Providers);

	// A backend of that id on the provider's services.
	FBackendConfig& Backend(const FString& Id, const FString& Provider);
	// A line of the last added backend's section; ignored before the first backend.
	FBackendConfig& BackendLine(const FString& Line);
	// A line of the subsystem's own section ("+PlatformTraits=(TagName=\"...\")").
	FBackendConfig& SubsystemLine(const FString& Line);
	// Ini text appended as it stands (other sections, such as authentication sequences).
	FBackendConfig& Append(const FString& Text);

	// Adds each provider the backends name and the cloud lacks, with every interface.
	void AddProvidersTo(UE::Online::FOnlineCloud& Cloud) const;

	FString ToString() const;

private:
	struct FBackend
	{
		FString Id;
		FString Provider;
		TArray<FString> Lines;
	};

	TArray<FBackend> Backends;
	TArray<FString> SubsystemLines;
	FString Appended;
};
