// Travel URLs (from other players, invites, the command line): FURL. The first byte picks the
// travel type; up to the first newline is the base URL, the rest the URL read against it.
#include "FuzzSupport.h"

#include "Engine/EngineBaseTypes.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	FFuzzProcess Process;
	const auto TravelType = static_cast<ETravelType>(Data[0] % 3);
	const std::string Text = FuzzCString(Data + 1, Size - 1);
	const size_t Newline = Text.find('\n');
	const std::string BaseText = Newline == std::string::npos ? std::string() : Text.substr(0, Newline);
	const std::string UrlText = Newline == std::string::npos ? Text : Text.substr(Newline + 1);

	const FURL Base(nullptr, BaseText.c_str(), TRAVEL_Absolute);
	FURL Url(&Base, UrlText.c_str(), TravelType);
	Url.ToString(true);
	const FString Written = Url.ToString();
	Url.OptionsToString();
	Url.HasOption("listen");
	Url.GetOption("Name=", "");
	for (int32 Index = 0; Index < Url.Op.Num(); ++Index)
	{
		const FString Option = Url.Op[Index];
		Url.HasOption(*Option);
		Url.GetOption(*Option, nullptr);
	}
	Url.IsInternal();
	// A URL read back from its own text is the same URL (whitespace aside: the reader trims the
	// text's ends, so a last option ending in a space loses it).
	const std::string& WrittenBytes = Written.ToStdString();
	const bool bHasWhitespace = std::any_of(WrittenBytes.begin(), WrittenBytes.end(), [](char Char) { return static_cast<unsigned char>(Char) <= ' '; });
	if (Url.Valid && !bHasWhitespace)
	{
		const FURL Reread(nullptr, *Written, TRAVEL_Absolute);
		const FString Rewritten = Reread.ToString();
		if (!Reread.Valid || !Rewritten.Equals(Written))
		{
			std::fprintf(stderr, "'%s' writes '%s', which reads back as '%s'%s\n", FuzzPrintable(FString(UrlText)).c_str(),
				FuzzPrintable(Written).c_str(), FuzzPrintable(Rewritten).c_str(), Reread.Valid ? "" : " (invalid)");
		}
		FUZZ_EXPECT(Reread.Valid && Rewritten.Equals(Written));
	}
	Url.AddOption("Fuzz=1");
	FUZZ_EXPECT(Url.HasOption("Fuzz"));
	Url.RemoveOption("Fuzz");
	return 0;
}
