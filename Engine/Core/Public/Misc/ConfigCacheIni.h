#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CoreTypes.h"
#include "Logging/LogMacros.h"

DECLARE_LOG_CATEGORY_EXTERN(LogConfig, Log, All);

// One section of a configuration file: its keys in the order they first appeared (names compare
// without regard to case and keep the case first written), each with its raw values in order.
class FConfigSection
{
public:
	using FEntries = TMap<FString, TArray<FString>>;

	bool Contains(const FString& Key) const { return Entries.Contains(Key); }
	// First raw value of the key; null when absent.
	const FString* Find(const FString& Key) const;
	// Every raw value of the key in order; null when absent.
	const TArray<FString>* FindValues(const FString& Key) const { return Entries.Find(Key); }
	int32 Num() const { return Entries.Num(); }
	bool IsEmpty() const { return Entries.IsEmpty(); }
	void GetKeys(TArray<FString>& OutKeys) const { Entries.GetKeys(OutKeys); }

	// "Key=Value": the key holds this one value.
	void Set(const FString& Key, const FString& Value);
	// "+Key=Value": appended unless an identical value is present.
	void AddUnique(const FString& Key, const FString& Value);
	// ".Key=Value": always appended.
	void Add(const FString& Key, const FString& Value);
	// "-Key=Value": removes every identical value; the key goes when its last value does.
	int32 RemoveValue(const FString& Key, const FString& Value);
	// "!Key=": removes the key and all its values.
	bool Remove(const FString& Key) { return Entries.Remove(Key) > 0; }
	void Empty() { Entries.Empty(); }

	// Calls Visitor(Key, RawValue) for every value, keys in order, then values in order.
	template <typename VisitorType>
	void ForEachPair(VisitorType&& Visitor) const
	{
		for (const auto& Entry : Entries)
		{
			for (const FString& Value : Entry.Value)
			{
				Visitor(Entry.Key, Value);
			}
		}
	}

	FEntries::const_iterator begin() const { return Entries.begin(); }
	FEntries::const_iterator end() const { return Entries.end(); }

private:
	FEntries Entries;
};

// A configuration file: named sections in order (names compare without regard to case). Texts
// are applied as layers: each line acts on what earlier layers left.
//
// Values are kept raw, surrounding whitespace trimmed; the typed getters take off one pair of
// surrounding double quotes (with \" and \\ inside read as " and \) before converting.
class FConfigFile
{
public:
	// Applies one ini text: "[Section]" headers, "Key=Value", "+Key=Value", ".Key=Value",
	// "-Key=Value", "!Key" and comment lines starting with ';' or '#'. A malformed line is skipped
	// with a LogConfig Warning "<SourceName>(<line>): ..." and the rest is still applied. Returns
	// how many lines were skipped.
	int32 ProcessInputFileContents(const FString& Contents, const FString& SourceName);

	bool DoesSectionExist(const FString& Section) const { return Sections.Contains(Section); }
	const FConfigSection* FindSection(const FString& Section) const { return Sections.Find(Section); }
	FConfigSection* FindSection(const FString& Section) { return Sections.Find(Section); }
	FConfigSection& FindOrAddSection(const FString& Section) { return Sections.FindOrAdd(Section); }
	bool RemoveSection(const FString& Section) { return Sections.Remove(Section) > 0; }
	void GetSectionNames(TArray<FString>& OutNames) const { Sections.GetKeys(OutNames); }
	int32 Num() const { return Sections.Num(); }
	void Empty() { Sections.Empty(); }

	// Each getter returns false and leaves Value unchanged when the section or key is absent.
	bool GetString(const FString& Section, const FString& Key, FString& Value) const;
	bool GetBool(const FString& Section, const FString& Key, bool& Value) const;
	bool GetInt(const FString& Section, const FString& Key, int32& Value) const;
	bool GetInt64(const FString& Section, const FString& Key, int64& Value) const;
	bool GetFloat(const FString& Section, const FString& Key, float& Value) const;
	bool GetDouble(const FString& Section, const FString& Key, double& Value) const;
	// Every value of the key, in order; returns how many (0 when absent).
	int32 GetArray(const FString& Section, const FString& Key, TArray<FString>& Values) const;

	void SetString(const FString& Section, const FString& Key, const FString& Value);
	void SetBool(const FString& Section, const FString& Key, bool Value);
	void SetInt(const FString& Section, const FString& Key, int32 Value);
	void SetFloat(const FString& Section, const FString& Key, float Value);
	void SetDouble(const FString& Section, const FString& Key, double Value);
	void SetArray(const FString& Section, const FString& Key, const TArray<FString>& Values);
	bool RemoveKey(const FString& Section, const FString& Key);

	TMap<FString, FConfigSection>::const_iterator begin() const { return Sections.begin(); }
	TMap<FString, FConfigSection>::const_iterator end() const { return Sections.end(); }

	// One pair of surrounding double quotes removed, with \" and \\ inside unescaped.
	static FString UnquoteValue(const FString& RawValue);

private:
	TMap<FString, FConfigSection> Sections;
};

// The configuration of the current simulated process: named files ("Engine", "Game", ...).
class FConfigCacheIni
{
public:
	static FConfigCacheIni& Get();

	// Applies a text onto the named file (created when new); SourceName names it in log lines.
	// A text applied onto an empty file is parsed once per run: every process start that reads
	// the same text gets a copy of that parse.
	void LoadFromText(const FString& FileName, const FString& Text, const FString& SourceName);
	// Loads <GameDir>/Config/DefaultEngine.ini into "Engine" and, when present,
	// <GameDir>/Config/DefaultGame.ini into "Game". Returns false with a LogConfig Error naming
	// the missing or unreadable path, and then loads nothing.
	bool LoadGameFolder(const FString& GameDir);

	FConfigFile* FindConfigFile(const FString& FileName) { return Files.Find(FileName); }
	const FConfigFile* FindConfigFile(const FString& FileName) const { return Files.Find(FileName); }
	FConfigFile& FindOrAddConfigFile(const FString& FileName) { return Files.FindOrAdd(FileName); }
	void Empty() { Files.Empty(); }

	bool DoesSectionExist(const FString& Section, const FString& FileName) const;
	const FConfigSection* GetSection(const FString& Section, const FString& FileName) const;
	// The keys of the section in order; false when the section is absent.
	bool GetSectionKeys(const FString& Section, TArray<FString>& OutKeys, const FString& FileName) const;
	void GetSectionNames(const FString& FileName, TArray<FString>& OutNames) const;

	// As the FConfigFile getters: false and Value unchanged when the file, section or key is absent.
	bool GetString(const FString& Section, const FString& Key, FString& Value, const FString& FileName) const;
	bool GetBool(const FString& Section, const FString& Key, bool& Value, const FString& FileName) const;
	bool GetInt(const FString& Section, const FString& Key, int32& Value, const FString& FileName) const;
	bool GetInt64(const FString& Section, const FString& Key, int64& Value, const FString& FileName) const;
	bool GetFloat(const FString& Section, const FString& Key, float& Value, const FString& FileName) const;
	bool GetDouble(const FString& Section, const FString& Key, double& Value, const FString& FileName) const;
	int32 GetArray(const FString& Section, const FString& Key, TArray<FString>& Values, const FString& FileName) const;

	void SetString(const FString& Section, const FString& Key, const FString& Value, const FString& FileName);
	void SetBool(const FString& Section, const FString& Key, bool Value, const FString& FileName);
	void SetInt(const FString& Section, const FString& Key, int32 Value, const FString& FileName);
	void SetFloat(const FString& Section, const FString& Key, float Value, const FString& FileName);
	void SetDouble(const FString& Section, const FString& Key, double Value, const FString& FileName);
	void SetArray(const FString& Section, const FString& Key, const TArray<FString>& Values, const FString& FileName);
	bool RemoveKey(const FString& Section, const FString& Key, const FString& FileName);
	bool EmptySection(const FString& Section, const FString& FileName);

private:
	TMap<FString, FConfigFile> Files;
};

// The current process's configuration.
inline FConfigCacheIni& GetConfig()
{
	return FConfigCacheIni::Get();
}

// Engine-style spelling: GConfig->GetString(...). Always refers to the current process.
struct FConfigCacheIniAccessor
{
	FConfigCacheIni* operator->() const { return &FConfigCacheIni::Get(); }
	FConfigCacheIni& operator*() const { return FConfigCacheIni::Get(); }
	operator FConfigCacheIni*() const { return &FConfigCacheIni::Get(); }
	explicit operator bool() const { return true; }
};
inline constexpr FConfigCacheIniAccessor GConfig{};

inline const FString GEngineIni("Engine");
inline const FString GGameIni("Game");
