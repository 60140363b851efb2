/*
 * Answers configuration queries for one process context by passing each to the FConfigFile kept
 * under the given file name. Reads and removals report failure or nothing found when there is no
 * such file, while the setters create it. Loading a game folder reads the texts of its ini files
 * first and then gives each to LoadFromText, which either parses the text or copies an earlier
 * clean parse. Those parses are shared between contexts, so a mutex guards them.
 */
#include "Misc/ConfigCacheIni.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ProcessContext.h"

#include <deque>
#include <memory>
#include <mutex>

FConfigCacheIni& FConfigCacheIni::Get()
{
	// The instance belongs to the current context, so code running under another context sees a
	// different configuration.
	return FProcessContext::Current().Get<FConfigCacheIni>();
}

namespace
{
	// Parses of whole texts onto an empty file, shared by the processes of a run: the parse is
	// immutable and each process copies it into its own configuration. Only a text that parsed
	// without a skipped line is kept, so each process still logs its own warnings; a clean parse
	// does not depend on the source name, so texts are matched by content. The oldest go first
	// once there are many, so a run that makes texts without end does not grow without end.
	class FSharedConfigParses
	{
	public:
		static FSharedConfigParses& Get()
		{
			// Never destroyed: processes may start while others shut down at exit.
			static FSharedConfigParses* Shared = new FSharedConfigParses();
			return *Shared;
		}

		std::shared_ptr<const FConfigFile> Find(const FString& Text)
		{
			// The lock also covers the copy of the shared_ptr, so the caller's parse stays alive
			// even if another thread evicts it right afterwards.
			const std::lock_guard<std::mutex> Lock(Mutex);
			const std::shared_ptr<const FConfigFile>* Found = Parses.Find(Text);
			return Found ? *Found : nullptr;
		}

		void Add(const FString& Text, std::shared_ptr<const FConfigFile> Parse)
		{
			const std::lock_guard<std::mutex> Lock(Mutex);
			// Two threads can both miss in Find and parse the same text. The later one stops here,
			// which keeps a second copy of the text out of Order.
			if (Parses.Contains(Text))
			{
				return;
			}
			// With 64 texts held, adding one more first drops the front of Order from both
			// containers, so they keep listing the same texts. Age is counted from insertion; a
			// hit in Find does not renew it.
			if (Order.size() >= MaxParses)
			{
				Parses.Remove(Order.front());
				Order.pop_front();
			}
			Parses.Add(Text, std::move(Parse));
			Order.push_back(Text);
		}

	private:
		static constexpr size_t MaxParses = 64;
		// Parses and Order change together, so both are touched only with this held.
		std::mutex Mutex;
		TMap<FString, std::shared_ptr<const FConfigFile>> Parses;
		std::deque<FString> Order;
	};
}

// Takes one of three routes. A file that already has content is changed in place, an empty one
// receives a copy of a shared parse if the text is known, and otherwise the text is parsed here
// and shared if no line was skipped.
void FConfigCacheIni::LoadFromText(const FString& FileName, const FString& Text, const FString& SourceName)
{
	FConfigFile& File = Files.FindOrAdd(FileName);
	if (File.Num() != 0)
	{
		// A layer onto what earlier texts left: its lines act on this process's values.
		File.ProcessInputFileContents(Text, SourceName);
		return;
	}
	FSharedConfigParses& Shared = FSharedConfigParses::Get();
	if (const std::shared_ptr<const FConfigFile> Parse = Shared.Find(Text))
	{
		File = *Parse;
		return;
	}
	if (File.ProcessInputFileContents(Text, SourceName) == 0)
	{
		// File is copied into the shared object, so later setters on this process's file cannot
		// change what other processes receive.
		Shared.Add(Text, std::make_shared<const FConfigFile>(File));
	}
}

// Requires the folder and its DefaultEngine.ini; DefaultGame.ini is optional and its absence still
// gives true. Calling it again layers the same texts onto the present values: a plain key is
// replaced, while a '.' line appends its value once more.
bool FConfigCacheIni::LoadGameFolder(const FString& GameDir)
{
	if (!FPaths::DirectoryExists(GameDir))
	{
		UE_LOG(LogConfig, Error, "Game folder %s does not exist", *GameDir);
		return false;
	}
	const FString EnginePath = FPaths::Combine(GameDir, "Config", "DefaultEngine.ini");
	const FString GamePath = FPaths::Combine(GameDir, "Config", "DefaultGame.ini");
	if (!FPaths::FileExists(EnginePath))
	{
		UE_LOG(LogConfig, Error, "Missing configuration file %s", *EnginePath);
		return false;
	}
	// Read both before applying either, so a failure leaves the configuration as it was.
	FString EngineText;
	FString GameText;
	// Tested once and remembered, so a game file that is absent is skipped, but one that exists
	// and cannot be read fails the whole load.
	const bool bHasGame = FPaths::FileExists(GamePath);
	if (!FFileHelper::LoadFileToString(EngineText, EnginePath))
	{
		UE_LOG(LogConfig, Error, "Could not read configuration file %s", *EnginePath);
		return false;
	}
	if (bHasGame && !FFileHelper::LoadFileToString(GameText, GamePath))
	{
		UE_LOG(LogConfig, Error, "Could not read configuration file %s", *GamePath);
		return false;
	}
	LoadFromText(GEngineIni, EngineText, EnginePath);
	if (bHasGame)
	{
		LoadFromText(GGameIni, GameText, GamePath);
	}
	return true;
}

bool FConfigCacheIni::DoesSectionExist(const FString& Section, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->DoesSectionExist(Section);
}

// The pointer refers to a section inside this cache and is null if the file or the section is
// missing; the caller does not own it.
const FConfigSection* FConfigCacheIni::GetSection(const FString& Section, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File ? File->FindSection(Section) : nullptr;
}

bool FConfigCacheIni::GetSectionKeys(const FString& Section, TArray<FString>& OutKeys, const FString& FileName) const
{
	// Cleared before the lookup, so a false return comes with an empty list and never with keys
	// from an earlier call.
	OutKeys.Reset();
	const FConfigSection* Found = GetSection(Section, FileName);
	if (!Found)
	{
		return false;
	}
	Found->GetKeys(OutKeys);
	return true;
}

void FConfigCacheIni::GetSectionNames(const FString& FileName, TArray<FString>& OutNames) const
{
	// An unknown file gives an empty list, with no other sign that it was missing.
	OutNames.Reset();
	if (const FConfigFile* File = FindConfigFile(FileName))
	{
		File->GetSectionNames(OutNames);
	}
}

// On false, Value keeps what the caller put there, so a default can be assigned before the call.
// The bool, integer and floating-point getters below work the same way.
bool FConfigCacheIni::GetString(const FString& Section, const FString& Key, FString& Value, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->GetString(Section, Key, Value);
}

bool FConfigCacheIni::GetBool(const FString& Section, const FString& Key, bool& Value, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->GetBool(Section, Key, Value);
}

bool FConfigCacheIni::GetInt(const FString& Section, const FString& Key, int32& Value, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->GetInt(Section, Key, Value);
}

bool FConfigCacheIni::GetInt64(const FString& Section, const FString& Key, int64& Value, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->GetInt64(Section, Key, Value);
}

bool FConfigCacheIni::GetFloat(const FString& Section, const FString& Key, float& Value, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->GetFloat(Section, Key, Value);
}

bool FConfigCacheIni::GetDouble(const FString& Section, const FString& Key, double& Value, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File && File->GetDouble(Section, Key, Value);
}

int32 FConfigCacheIni::GetArray(const FString& Section, const FString& Key, TArray<FString>& Values, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	if (!File)
	{
		// Unlike the single-value getters, a miss clears the output; FConfigFile::GetArray does
		// the same for a missing section or key.
		Values.Reset();
		return 0;
	}
	return File->GetArray(Section, Key, Values);
}

// Creates the file entry when needed, so setting under a new name succeeds. A file filled this way
// is no longer empty, and a later LoadFromText layers onto it instead of copying a shared parse.
void FConfigCacheIni::SetString(const FString& Section, const FString& Key, const FString& Value, const FString& FileName)
{
	Files.FindOrAdd(FileName).SetString(Section, Key, Value);
}

void FConfigCacheIni::SetBool(const FString& Section, const FString& Key, bool Value, const FString& FileName)
{
	Files.FindOrAdd(FileName).SetBool(Section, Key, Value);
}

void FConfigCacheIni::SetInt(const FString& Section, const FString& Key, int32 Value, const FString& FileName)
{
	Files.FindOrAdd(FileName).SetInt(Section, Key, Value);
}

void FConfigCacheIni::SetFloat(const FString& Section, const FString& Key, float Value, const FString& FileName)
{
	Files.FindOrAdd(FileName).SetFloat(Section, Key, Value);
}

void FConfigCacheIni::SetDouble(const FString& Section, const FString& Key, double Value, const FString& FileName)
{
	Files.FindOrAdd(FileName).SetDouble(Section, Key, Value);
}

void FConfigCacheIni::SetArray(const FString& Section, const FString& Key, const TArray<FString>& Values, const FString& FileName)
{
	Files.FindOrAdd(FileName).SetArray(Section, Key, Values);
}

bool FConfigCacheIni::RemoveKey(const FString& Section, const FString& Key, const FString& FileName)
{
	// Looks up without adding, so trying to remove from an unknown file does not create an entry
	// for it.
	FConfigFile* File = FindConfigFile(FileName);
	return File && File->RemoveKey(Section, Key);
}

// Removes the keys but leaves the section itself, so DoesSectionExist still finds it afterwards.
bool FConfigCacheIni::EmptySection(const FString& Section, const FString& FileName)
{
	FConfigFile* File = FindConfigFile(FileName);
	FConfigSection* Found = File ? File->FindSection(Section) : nullptr;
	if (!Found)
	{
		return false;
	}
	Found->Empty();
	return true;
}
