#include "CoreMinimal.h"
#include "Misc/ConfigCacheIni.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Runs the demo game's host process: checks the game folder, loads its configuration into the
// process and says what it loaded.
//
//   OnlineIntegrationDemo [GameFolder]
//
// Exits with 0 on success and 2 for a bad command line or a game folder that cannot be loaded.

namespace
{
	constexpr int ExitSuccess = 0;
	constexpr int ExitBadGameFolder = 2;

	void PrintUsage(std::FILE* Stream, const char* Program)
	{
		std::fprintf(Stream,
			"Usage: %s [GameFolder]\n"
			"  GameFolder  folder holding Config/DefaultEngine.ini (default: %s)\n",
			Program, OI_DEMO_GAME_DIR);
	}

	// Prints the sections of one loaded configuration file.
	void PrintConfigFile(const FString& FileName)
	{
		const FConfigFile* File = GConfig->FindConfigFile(FileName);
		if (!File)
		{
			std::printf("  %s: not loaded\n", *FileName);
			return;
		}
		std::printf("  %s: %d section(s)\n", *FileName, File->Num());
		for (const auto& Section : *File)
		{
			std::printf("    [%s] %d key(s)\n", *Section.Key, Section.Value.Num());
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
		std::fprintf(stderr, "OnlineIntegrationDemo: game folder '%s' does not exist or is not a folder\n", *GameDir);
		return ExitBadGameFolder;
	}
	const std::filesystem::path EngineIni = GamePath / "Config" / "DefaultEngine.ini";
	if (!std::filesystem::is_regular_file(EngineIni, Error))
	{
		std::fprintf(stderr, "OnlineIntegrationDemo: game folder '%s' has no Config/DefaultEngine.ini\n", *GameDir);
		return ExitBadGameFolder;
	}

	// Console lines name the simulated process they come from.
	FLog::SetConsolePrefix([] { return FString::Printf("[%s] ", *FProcessContext::Current().GetName()); });

	FProcessContext Host(FString("Host"));
	FProcessScope HostScope(Host);
	std::printf("Process %s: game folder %s\n", *Host.GetName(), *GameDir);
	if (!GConfig->LoadGameFolder(GameDir))
	{
		std::fprintf(stderr, "OnlineIntegrationDemo: could not load the configuration of '%s'\n", *GameDir);
		return ExitBadGameFolder;
	}
	std::printf("Process %s: configuration loaded\n", *Host.GetName());
	PrintConfigFile(GEngineIni);
	PrintConfigFile(GGameIni);
	return ExitSuccess;
}
