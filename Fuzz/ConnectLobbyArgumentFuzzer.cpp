// The lobby id a game is started into from its command line ("+connect_lobby <id>"), which comes
// from outside the game: found in the process's command line and read strictly.
#include "FuzzSupport.h"

#include "ConnectLobbyArgument.h"
#include "Misc/CommandLine.h"

#include <string>

namespace ConnectLobby = UE::OnlineIntegration::ConnectLobby;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	const std::string Text = FuzzCString(Data, Size);
	FCommandLine::Set(Text.c_str());
	const ConnectLobby::FArgument Argument = ConnectLobby::Find(FCommandLine::Get());
	FUZZ_EXPECT((Argument.Status == ConnectLobby::EStatus::Found) == (Argument.LobbyId != 0));
	if (Argument.Status == ConnectLobby::EStatus::Found)
	{
		// A lobby found is one the text names in decimal digits.
		FUZZ_EXPECT(Text.find(std::to_string(Argument.LobbyId)) != std::string::npos);
		const TArray<uint8> Bytes = ConnectLobby::ToSessionIdBytes(Argument.LobbyId);
		FUZZ_EXPECT(Bytes.Num() == 8);
		uint64 Back = 0;
		for (int32 Index = 7; Index >= 0; --Index)
		{
			Back = (Back << 8) | Bytes[Index];
		}
		FUZZ_EXPECT(Back == Argument.LobbyId);
	}

	// The whole input as one token: accepted only as digits, and then it reads back the same.
	const FString Token = FuzzText(Data, Size);
	const TOptional<uint64> LobbyId = ConnectLobby::ParseLobbyId(Token);
	bool bAllDigits = Size > 0;
	for (size_t Index = 0; Index < Size; ++Index)
	{
		bAllDigits = bAllDigits && Data[Index] >= '0' && Data[Index] <= '9';
	}
	FUZZ_EXPECT(!LobbyId.IsSet() || bAllDigits);
	if (LobbyId.IsSet())
	{
		std::string Digits(reinterpret_cast<const char*>(Data), Size);
		const size_t FirstNonZero = Digits.find_first_not_of('0');
		Digits = FirstNonZero == std::string::npos ? std::string("0") : Digits.substr(FirstNonZero);
		FUZZ_EXPECT(std::to_string(*LobbyId) == Digits);
	}
	return 0;
}
