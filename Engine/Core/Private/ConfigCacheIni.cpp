#include "Misc/ConfigCacheIni.h"

#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ProcessContext.h"

FConfigCacheIni& FConfigCacheIni::Get()
{
	return FProcessContext::Current().Get<FConfigCacheIni>();
}

void FConfigCacheIni::LoadFromText(const FString& FileName, const FString& Text, const FString& SourceName)
{
	Files.FindOrAdd(FileName).ProcessInputFileContents(Text, SourceName);
}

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

const FConfigSection* FConfigCacheIni::GetSection(const FString& Section, const FString& FileName) const
{
	const FConfigFile* File = FindConfigFile(FileName);
	return File ? File->FindSection(Section) : nullptr;
}

bool FConfigCacheIni::GetSectionKeys(const FString& Section, TArray<FString>& OutKeys, const FString& FileName) const
{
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
	OutNames.Reset();
	if (const FConfigFile* File = FindConfigFile(FileName))
	{
		File->GetSectionNames(OutNames);
	}
}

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
		Values.Reset();
		return 0;
	}
	return File->GetArray(Section, Key, Values);
}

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
	FConfigFile* File = FindConfigFile(FileName);
	return File && File->RemoveKey(Section, Key);
}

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
