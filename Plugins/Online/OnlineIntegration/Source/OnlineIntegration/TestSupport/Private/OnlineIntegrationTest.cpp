/*
 * Starts, finds and stops simulated game processes for a test and adds cloud accounts for them to
 * sign in with. The Start overloads all end in StartProcess, which adds a game process to the
 * simulation and wraps it in an FTestProcess owned by Processes. Those wrappers share this
 * fixture's EnteredScope, so at most one process is entered through it at a time. Host and client
 * lookups go by the names given at start, and TearDown lets go of kept objects before it ends the
 * entered scope.
 */
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"

#include "CommonUserSubsystem.h"

#include <algorithm>
#include <cstdio>

FOnlineIntegrationTest::FOnlineIntegrationTest()
	: Cloud(Online.GetCloud())
	, Simulation(Online.GetSimulation())
{
}

FOnlineIntegrationTest::~FOnlineIntegrationTest() = default;

FTestProcess& FOnlineIntegrationTest::Start(const FString& Name, const FString& EngineIni, const FString& GameIni)
{
	FGameProcessParams Params;
	Params.Name = Name;
	// Empty text adds no entry at all, so the process gets only the config texts that a test
	// supplied.
	if (!EngineIni.IsEmpty())
	{
		Params.ConfigTexts.Add({FString("Engine"), EngineIni});
	}
	if (!GameIni.IsEmpty())
	{
		Params.ConfigTexts.Add({FString("Game"), GameIni});
	}
	return StartProcess(std::move(Params));
}

FTestProcess& FOnlineIntegrationTest::StartHost(const FString& EngineIni, const FString& GameIni)
{
	return Start(FString("Host"), EngineIni, GameIni);
}

FTestProcess& FOnlineIntegrationTest::StartHost(const FBackendConfig& Backends, const FString& ExtraEngineIni)
{
	// The cloud must have the providers that the config names before the process starts and its
	// backends look for them.
	Backends.AddProvidersTo(Cloud);
	return StartHost(Backends.ToString() + ExtraEngineIni);
}

FTestProcess& FOnlineIntegrationTest::StartClient(const FString& EngineIni, const FString& GameIni)
{
	// The counter goes up before use and never comes down, so the first client is "Client1" and
	// stopping it does not free its number: the next one is still "Client2".
	return Start(FString::Printf("Client%d", ++ClientsStarted), EngineIni, GameIni);
}

FTestProcess& FOnlineIntegrationTest::StartClient(const FBackendConfig& Backends, const FString& ExtraEngineIni)
{
	Backends.AddProvidersTo(Cloud);
	return StartClient(Backends.ToString() + ExtraEngineIni);
}

FTestProcess& FOnlineIntegrationTest::StartProcess(FGameProcessParams Params)
{
	if (Params.Name.IsEmpty())
	{
		Params.Name = FString("Host");
	}
	FGameProcess& Process = Simulation.AddProcess(std::move(Params));
	// Each wrapper has its own allocation, so references handed to a test stay valid when the
	// vector grows.
	Processes.push_back(std::make_unique<FTestProcess>(Process, Simulation, EnteredScope));
	return *Processes.back();
}

void FOnlineIntegrationTest::StopProcess(FTestProcess& Process)
{
	Process.ReleaseKept();
	// The scope slot may belong to another process; it is ended only when the process being
	// stopped is the current one.
	if (EnteredScope && &FProcessContext::Current() == &Process.GetContext())
	{
		EnteredScope.reset();
	}
	// The name is copied first because the erase below destroys the wrapper that Process refers
	// to, and the simulation still needs the name after that.
	const FString Name = Process.GetName();
	const auto Found = std::find_if(Processes.begin(), Processes.end(), [&Process](const std::unique_ptr<FTestProcess>& Each) { return Each.get() == &Process; });
	if (Found != Processes.end())
	{
		Processes.erase(Found);
	}
	Simulation.RemoveProcess(Name);
}

FTestProcess* FOnlineIntegrationTest::FindProcess(const FString& Name) const
{
	for (const std::unique_ptr<FTestProcess>& Each : Processes)
	{
		if (Each->GetName() == Name)
		{
			return Each.get();
		}
	}
	return nullptr;
}

FTestProcess& FOnlineIntegrationTest::Host() const
{
	FTestProcess* Found = FindProcess(FString("Host"));
	checkf(Found, "no host is running");
	return *Found;
}

FTestProcess& FOnlineIntegrationTest::Client(int32 Number) const
{
	FTestProcess* Found = FindProcess(FString::Printf("Client%d", Number));
	checkf(Found, "no client of that number is running");
	return *Found;
}

UGameInstance* FOnlineIntegrationTest::GetGameInstance() const
{
	// Gives null when no host runs, where Host() would fail its check.
	FTestProcess* TheHost = FindProcess(FString("Host"));
	return TheHost ? TheHost->GetGameInstance() : nullptr;
}

UCommonUserSubsystem* FOnlineIntegrationTest::Users() const
{
	return GetSubsystem<UCommonUserSubsystem>();
}

UOnlineIntegrationState* FOnlineIntegrationTest::State() const
{
	FTestProcess* TheHost = FindProcess(FString("Host"));
	return TheHost ? TheHost->State() : nullptr;
}

UOnlineIntegrationBackend* FOnlineIntegrationTest::Backend(FName Provider) const
{
	FTestProcess* TheHost = FindProcess(FString("Host"));
	return TheHost ? TheHost->Backend(Provider) : nullptr;
}

UE::Online::FOnlineCloudAccount FOnlineIntegrationTest::AddAccount(FName Provider, const FString& Name, int32 PlatformUser)
{
	// Only the first account on a provider adds that provider, so tests can call this repeatedly
	// without setting up the cloud.
	if (!Cloud.HasProvider(Provider))
	{
		Cloud.AddProvider(Provider);
	}
	UE::Online::FOnlineCloudAccount Account = Cloud.AddAccount(Provider, Name);
	Account.DisplayName(Name).Credential(UE::Online::LoginCredentialsType::AccountPortal);
	// A negative number leaves the account without a platform user here; the caller can bind it
	// later through the returned account.
	if (PlatformUser >= 0)
	{
		Account.PlatformUser(PlatformUser);
	}
	return Account;
}

UE::Online::FAccountId FOnlineIntegrationTest::AccountId(FName Provider, const FString& Name) const
{
	return Cloud.GetAccountId(Provider, Name);
}

void FOnlineIntegrationTest::TearDown()
{
	if (HasFailure())
	{
		for (const FLogLine& Line : Log.GetLines())
		{
			printf("  log %s: %s\n", *Line.Category.ToString(), *Line.Message);
		}
	}
	// Kept objects go in reverse order of start. ReleaseKept opens a scope nested inside the
	// entered one, so EnteredScope may end only after this loop.
	for (auto It = Processes.rbegin(); It != Processes.rend(); ++It)
	{
		(*It)->ReleaseKept();
	}
	EnteredScope.reset();
}
