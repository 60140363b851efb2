// Custom session settings as the host's services report them (snapshots of the main session and
// session updates), merged into what a session information keeps: MergeSessionSnapshot and
// MergeSessionSettingsChanges. The bytes describe the stored settings, then the incoming ones.
#include "FuzzSupport.h"

#include "SessionSettingsMerge.h"

using namespace UE::Online;
using namespace UE::OnlineIntegration;

namespace
{
	// Reads the input a byte at a time; zero once it is used up.
	struct FReader
	{
		const uint8_t* Data;
		size_t Size;
		size_t Offset = 0;

		uint8 Byte() { return Offset < Size ? Data[Offset++] : 0; }
		bool AtEnd() const { return Offset >= Size; }
	};

	// Few names, so that stored and incoming settings meet.
	FName ReadName(FReader& Reader)
	{
		return FName(*FString::Printf("S%d", Reader.Byte() % 8));
	}

	FSchemaVariant ReadValue(FReader& Reader)
	{
		const uint8 Type = Reader.Byte() % 5;
		const uint8 Value = Reader.Byte();
		switch (Type)
		{
		case 1: return FSchemaVariant((Value & 1) != 0);
		case 2: return FSchemaVariant(static_cast<int64>(Value % 4));
		case 3: return FSchemaVariant(static_cast<double>(Value % 4));
		case 4: return FSchemaVariant(FString::Printf("%d", Value % 4));
		default: return FSchemaVariant();
		}
	}

	FCustomSessionSettingsMap ReadSettings(FReader& Reader)
	{
		FCustomSessionSettingsMap Settings;
		const int32 Count = Reader.Byte() % 10;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FName Name = ReadName(Reader);
			const ESchemaAttributeVisibility Visibility = (Reader.Byte() & 1) ? ESchemaAttributeVisibility::Private : ESchemaAttributeVisibility::Public;
			Settings.Add(Name, FCustomSessionSetting{ReadValue(Reader), Visibility, 0});
		}
		return Settings;
	}

	void ExpectNamedByKey(const FCustomSettingsByName& Stored)
	{
		for (const TPair<FName, FCustomOnlineSessionSetting>& Pair : Stored)
		{
			FUZZ_EXPECT(Pair.Value.Name == Pair.Key);
		}
	}

	// An incoming setting ends stored with its value unless it was new and not public.
	void ExpectTaken(const FCustomSettingsByName& Before, const FCustomSettingsByName& After, const FCustomSessionSettingsMap& Incoming)
	{
		for (const TPair<FName, FCustomSessionSetting>& Pair : Incoming)
		{
			const FCustomOnlineSessionSetting* Now = After.Find(Pair.Key);
			if (Before.Contains(Pair.Key) || Pair.Value.Visibility == ESchemaAttributeVisibility::Public)
			{
				FUZZ_EXPECT(Now && Now->Data == Pair.Value.Data);
			}
		}
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	FReader Reader{Data, Size};
	const bool bSnapshot = (Reader.Byte() & 1) != 0;
	FCustomSettingsByName Stored;
	for (const TPair<FName, FCustomSessionSetting>& Pair : ReadSettings(Reader))
	{
		Stored.Add(Pair.Key, FCustomOnlineSessionSetting(Pair.Key, Pair.Value.Data));
	}
	const FCustomSettingsByName Before = Stored;
	FSessionSettingsMergeResult Result;

	if (bSnapshot)
	{
		const FCustomSessionSettingsMap Incoming = ReadSettings(Reader);
		MergeSessionSnapshot(Stored, Incoming, Result);
		ExpectTaken(Before, Stored, Incoming);
		// Nothing the snapshot does not carry stays; every removed name was stored before.
		for (const TPair<FName, FCustomOnlineSessionSetting>& Pair : Stored)
		{
			FUZZ_EXPECT(Incoming.Contains(Pair.Key));
		}
		for (const FName& Name : Result.Removed)
		{
			FUZZ_EXPECT(Before.Contains(Name) && !Stored.Contains(Name));
		}
		FUZZ_EXPECT(Result.Removed.Num() + Stored.Num() == Before.Num() + Result.Added.Num());
	}
	else
	{
		FSessionSettingsChanges Changes;
		Changes.AddedCustomSettings = ReadSettings(Reader);
		const int32 NumRemoved = Reader.Byte() % 6;
		for (int32 Index = 0; Index < NumRemoved; ++Index)
		{
			Changes.RemovedCustomSettings.Add(ReadName(Reader));
		}
		Changes.ChangedCustomSettings = ReadSettings(Reader);
		MergeSessionSettingsChanges(Stored, Changes, Result);
		// What was stored when the changed settings came: the added ones taken, the removed gone.
		FCustomSettingsByName BeforeChanged = Before;
		for (const TPair<FName, FCustomSessionSetting>& Pair : Changes.AddedCustomSettings)
		{
			if (BeforeChanged.Contains(Pair.Key) || Pair.Value.Visibility == ESchemaAttributeVisibility::Public)
			{
				BeforeChanged.Add(Pair.Key, FCustomOnlineSessionSetting(Pair.Key, Pair.Value.Data));
			}
		}
		for (const FName& Name : Changes.RemovedCustomSettings)
		{
			BeforeChanged.Remove(Name);
		}
		ExpectTaken(BeforeChanged, Stored, Changes.ChangedCustomSettings);
		// A setting the update does not name keeps its value.
		for (const TPair<FName, FCustomOnlineSessionSetting>& Pair : Before)
		{
			if (!Changes.AddedCustomSettings.Contains(Pair.Key) && !Changes.ChangedCustomSettings.Contains(Pair.Key) && !Changes.RemovedCustomSettings.Contains(Pair.Key))
			{
				const FCustomOnlineSessionSetting* Now = Stored.Find(Pair.Key);
				FUZZ_EXPECT(Now && Now->Data == Pair.Value.Data);
			}
		}
		FUZZ_EXPECT(Result.Removed.Num() <= Changes.RemovedCustomSettings.Num());
	}

	ExpectNamedByKey(Stored);
	for (const FCustomOnlineSessionSetting& Added : Result.Added)
	{
		FUZZ_EXPECT(!Before.Contains(Added.Name) || !Result.Removed.IsEmpty());
	}
	FUZZ_EXPECT(Result.HasChanges() == (!Result.Removed.IsEmpty() || !Result.Added.IsEmpty() || !Result.Updated.IsEmpty()));
	return 0;
}
