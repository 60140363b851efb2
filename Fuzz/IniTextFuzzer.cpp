// Ini text (game folders' Config/*.ini): FConfigFile::ProcessInputFileContents and its typed getters.
#include "FuzzSupport.h"

#include "Misc/ConfigCacheIni.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	const FString Text = FuzzText(Data, Size);

	FConfigFile File;
	// Twice: the second pass applies every line over what the first left, as layers do.
	File.ProcessInputFileContents(Text, "Fuzz.ini");
	File.ProcessInputFileContents(Text, "Fuzz.ini");

	TArray<FString> Sections;
	File.GetSectionNames(Sections);
	for (const FString& Section : Sections)
	{
		const FConfigSection* Found = File.FindSection(Section);
		FUZZ_EXPECT(Found);
		TArray<FString> Keys;
		Found->GetKeys(Keys);
		for (const FString& Key : Keys)
		{
			FString String;
			bool Bool = false;
			int32 Int = 0;
			int64 Int64 = 0;
			float Float = 0;
			double Double = 0;
			FUZZ_EXPECT(File.GetString(Section, Key, String));
			File.GetBool(Section, Key, Bool);
			File.GetInt(Section, Key, Int);
			File.GetInt64(Section, Key, Int64);
			File.GetFloat(Section, Key, Float);
			File.GetDouble(Section, Key, Double);
		}
	}

	// The same text through the process's cache, as a game folder's file is read.
	FConfigCacheIni::Get().LoadFromText(GEngineIni, Text, FString("DefaultEngine.ini"));
	return 0;
}
