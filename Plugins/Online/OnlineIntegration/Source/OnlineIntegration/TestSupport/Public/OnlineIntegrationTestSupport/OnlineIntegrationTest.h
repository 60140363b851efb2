#pragma once

#include "CoreMinimal.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineSimulationFixture.h"
#include "OnlineIntegrationTestSupport/BackendConfig.h"
#include "OnlineIntegrationTestSupport/PrintTo.h"
#include "OnlineIntegrationTestSupport/TestProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A test's in-memory online cloud and the game processes that use it: a host ("Host") and
// clients ("Client1", "Client2" ...), each reached through its handle. Starting a process enters
// nothing: call Enter() on the one the test talks to.
//   StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
//   FTestProcess& Client = StartClient(FBackendConfig::ForProviders({"Epic"}));
//   Host().SignIn(0, "Epic");
//
// At the end each process lets go of what it kept, in its own scope; then the processes shut
// down (last started first) and the cloud goes. The log of a failed test is printed.
class FOnlineIntegrationTest : public ::testing::Test
{
protected:
	FOnlineIntegrationTest();
	~FOnlineIntegrationTest() override;

	// The host, with that engine (and game) configuration text.
	FTestProcess& StartHost(const FString& EngineIni = FString(), const FString& GameIni = FString());
	// The host with those backends (their providers added to the cloud when missing) and more
	// engine configuration.
	FTestProcess& StartHost(const FBackendConfig& Backends, const FString& ExtraEngineIni = FString());
	// The next client, "Client<N>" from 1, configured as StartHost.
	FTestProcess& StartClient(const FString& EngineIni = FString(), const FString& GameIni = FString());
	FTestProcess& StartClient(const FBackendConfig& Backends, const FString& ExtraEngineIni = FString());
	// Any process (a dedicated server, one started from a game folder); named by Params.Name, or
	// "Host" when empty.
	FTestProcess& StartProcess(FGameProcessParams Params);
	// Lets go of what the process kept, leaves it if entered and shuts it down; the handle goes.
	void StopProcess(FTestProcess& Process);

	// The running host; an assertion stops the run without one.
	FTestProcess& Host() const;
	// Client<Number>, counted from 1; an assertion stops the run without one.
	FTestProcess& Client(int32 Number) const;
	FTestProcess* FindProcess(const FString& Name) const;

	// Shorthands on the host, for suites that run one process: null without a host.
	UGameInstance* GetGameInstance() const;
	template <typename T>
	T* GetSubsystem() const
	{
		FTestProcess* TheHost = FindProcess(FString("Host"));
		return TheHost ? TheHost->GetSubsystem<T>() : nullptr;
	}
	UCommonUserSubsystem* Users() const;
	UOnlineIntegrationState* State() const;
	UOnlineIntegrationBackend* Backend(FName Provider) const;

	// An account that signs in with AccountPortal, its display name its name, bound to the
	// platform user in every process unless PlatformUser is negative. The provider is added to the
	// cloud when missing.
	UE::Online::FOnlineCloudAccount AddAccount(FName Provider, const FString& Name, int32 PlatformUser = -1);
	// The account's id in the current process.
	UE::Online::FAccountId AccountId(FName Provider, const FString& Name) const;

	void TearDown() override;

	FLogCapture Log;
	UE::Online::Test::FOnlineSimulationFixture Online;
	UE::Online::FOnlineCloud& Cloud;
	FSimulation& Simulation;

private:
	FTestProcess& Start(const FString& Name, const FString& EngineIni, const FString& GameIni);

	std::unique_ptr<FProcessScope> EnteredScope;
	std::vector<std::unique_ptr<FTestProcess>> Processes;
	int32 ClientsStarted = 0;
};
