/*
 * Collects backends and extra lines through chained calls and writes them out as one ini text.
 * Order counts: a backend line belongs to the backend added last, and the first backend becomes
 * the default platform service.
 */
#include "OnlineIntegrationTestSupport/BackendConfig.h"

#include "Online/OnlineCloud.h"

FBackendConfig FBackendConfig::ForProviders(std::initializer_list<const char*> Providers)
{
	FBackendConfig Config;
	for (const char* Provider : Providers)
	{
		Config.Backend(FString::Printf("%sBackend", Provider), FString(Provider));
	}
	return Config;
}

FBackendConfig& FBackendConfig::Backend(const FString& Id, const FString& Provider)
{
	Backends.Add({Id, Provider, {}});
	return *this;
}

FBackendConfig& FBackendConfig::BackendLine(const FString& Line)
{
	// Before the first Backend call there is no section to hold the line, so it is dropped without
	// notice.
	if (!Backends.IsEmpty())
	{
		Backends.Last().Lines.Add(Line);
	}
	return *this;
}

FBackendConfig& FBackendConfig::SubsystemLine(const FString& Line)
{
	SubsystemLines.Add(Line);
	return *this;
}

FBackendConfig& FBackendConfig::Append(const FString& Text)
{
	Appended += Text;
	return *this;
}

void FBackendConfig::AddProvidersTo(UE::Online::FOnlineCloud& Cloud) const
{
	for (const FBackend& Each : Backends)
	{
		const FName Provider(*Each.Provider);
		// Several backends may share a provider, and the cloud may already have it.
		if (!Cloud.HasProvider(Provider))
		{
			Cloud.AddProvider(Provider);
		}
	}
}

FString FBackendConfig::ToString() const
{
	FString Text("[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n");
	for (const FBackend& Each : Backends)
	{
		Text += FString::Printf("+BackendIds=%s\n", *Each.Id);
	}
	for (const FString& Line : SubsystemLines)
	{
		Text += Line + "\n";
	}
	for (const FBackend& Each : Backends)
	{
		Text += FString::Printf("[%s OnlineBackend]\nServiceProviderName=%s\n", *Each.Id, *Each.Provider);
		for (const FString& Line : Each.Lines)
		{
			Text += Line + "\n";
		}
	}
	// The first backend is the platform one: the engine takes the players' online ids from it.
	if (!Backends.IsEmpty())
	{
		Text += FString::Printf("[OnlineServices]\nDefaultPlatformService=%s\n", *Backends[0].Provider);
	}
	// Appended text follows the last section as it is, so keys without a header of their own fall
	// into that section.
	return Text + Appended;
}
