#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "GameplayTagContainerViewModel.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Online/OnlineCloud.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "SessionDefinition.h"
#include "Simulation/Simulation.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Runs the demo game on the simulated online platform: a host process starts from the game
// folder, the online integration core starts up, and the demo prints what it did.
//
//   OnlineIntegrationDemo [GameFolder]
//
// The game folder holds Config/DefaultEngine.ini, Config/DefaultGame.ini, and
// Config/DemoOnlineCloud.ini describing the simulated online services and their accounts.
// Exits with 0 on success and 2 for a bad command line or a game folder that cannot be used.

namespace
{
	constexpr int ExitSuccess = 0;
	constexpr int ExitBadGameFolder = 2;

	void PrintUsage(std::FILE* Stream, const char* Program)
	{
		std::fprintf(Stream,
			"Usage: %s [GameFolder]\n"
			"  GameFolder  folder holding Config/DefaultEngine.ini and Config/DemoOnlineCloud.ini (default: %s)\n",
			Program, OI_DEMO_GAME_DIR);
	}

	int Fail(const FString& Message)
	{
		std::fprintf(stderr, "OnlineIntegrationDemo: %s\n", *Message);
		return ExitBadGameFolder;
	}

	const char* StatusText(EOnlineBackendConnectionStatus Status)
	{
		return Status == EOnlineBackendConnectionStatus::Connected ? "Connected" : "NotConnected";
	}

	void PrintState(const UOnlineIntegrationSubsystem& Subsystem)
	{
		const UOnlineIntegrationState* State = Subsystem.GetOnlineIntegrationState();
		std::printf("Online integration state:\n");
		for (const UOnlineIntegrationBackend* Backend : State->GetBackends())
		{
			std::printf("  backend %s: services %s, %s\n", Backend->GetFName().GetPlainNameString(),
				Backend->GetServiceProviderName().GetPlainNameString(), StatusText(Backend->GetConnectionStatus()));
		}
		const UOnlineIntegrationBackend* Platform = State->GetPlatformBackend();
		const UOnlineIntegrationBackend* External = State->GetExternalBackend();
		std::printf("  platform backend: %s\n", Platform ? Platform->GetFName().GetPlainNameString() : "none");
		std::printf("  external backend: %s\n", External ? External->GetFName().GetPlainNameString() : "none");
		std::printf("  platform traits: %s\n", *State->GetTagContainer()->GetTags().ToStringSimple());
		std::printf("  waits for start input: %s\n", Subsystem.ShouldWaitForStartInput() ? "yes" : "no");
		for (const TObjectPtr<USessionDefinition>& Definition : State->GetSessionDefinitions())
		{
			std::printf("  session definition %s: \"%s\", hosted on %s%s\n", *Definition->GetName(), *Definition->GetDisplayName().ToString(),
				Definition->GetHostingBackend().GetPlainNameString(), Definition->ShouldCreateMirrorSessions() ? ", with mirror sessions" : "");
		}
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC > 1 && (std::strcmp(ArgV[1], "-h") == 0 || std::strcmp(ArgV[1], "--help") == 0))
	{
		PrintUsage(stdout, ArgV[0]);
		return ExitSuccess;
	}
	if (ArgC > 2)
	{
		PrintUsage(stderr, ArgV[0]);
		return ExitBadGameFolder;
	}

	const FString GameDir(ArgC > 1 ? ArgV[1] : OI_DEMO_GAME_DIR);
	const std::filesystem::path GamePath(*GameDir);
	std::error_code Error;
	if (!std::filesystem::is_directory(GamePath, Error))
	{
		return Fail(FString::Printf("game folder '%s' does not exist or is not a folder", *GameDir));
	}
	for (const char* Required : {"DefaultEngine.ini", "DemoOnlineCloud.ini"})
	{
		if (!std::filesystem::is_regular_file(GamePath / "Config" / Required, Error))
		{
			return Fail(FString::Printf("game folder '%s' has no Config/%s", *GameDir, Required));
		}
	}

	// Every line of the run, named after the simulated process it comes from.
	FLog::SetConsoleVerbosity(ELogVerbosity::Log);
	FLog::SetConsolePrefix([] { return FString::Printf("[%s] ", *FProcessContext::Current().GetName()); });

	// The simulated online platform, shared by every process of the run.
	UE::Online::FOnlineCloud Cloud;
	FString CloudText;
	if (!FFileHelper::LoadFileToString(CloudText, *(GameDir / "Config/DemoOnlineCloud.ini")) || !Cloud.ApplyConfigText(CloudText))
	{
		return Fail(FString::Printf("the simulated online services in '%s/Config/DemoOnlineCloud.ini' could not be read", *GameDir));
	}

	FSimulation Simulation;
	FGameProcessParams Params;
	Params.Name = "Host";
	Params.GameFolder = GameDir;
	std::printf("Starting process Host from %s\n", *GameDir);
	FGameProcess& Host = Simulation.AddProcess(Params);
	FProcessScope HostScope(Host.GetContext());
	UGameInstance* GameInstance = Host.GetGameInstance();
	UOnlineIntegrationSubsystem* Subsystem = GameInstance ? GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>() : nullptr;
	if (!Subsystem || !Subsystem->GetOnlineIntegrationState())
	{
		return Fail(FString::Printf("the online integration core did not start from '%s'", *GameDir));
	}
	if (Subsystem->GetBackendIds().IsEmpty())
	{
		return Fail(FString::Printf("'%s/Config/DefaultEngine.ini' configures no online backends", *GameDir));
	}
	PrintState(*Subsystem);

	Simulation.RunFrames(3);
	std::printf("Ran %lld frames; shutting down\n", static_cast<long long>(Simulation.GetFrameNumber()));
	return ExitSuccess;
}
