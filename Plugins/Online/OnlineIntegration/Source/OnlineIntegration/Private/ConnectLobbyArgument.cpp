/*
 * Turns a command line into a lobby id with a status, and an id into bytes. Find takes the token
 * after the last key and passes it to ParseLobbyId, whose unset result becomes Malformed and whose
 * 0 becomes Zero. ToSessionIdBytes accepts any value, so the status has to be checked before it is
 * called.
 */
#include "ConnectLobbyArgument.h"

#include "Misc/Parse.h"

#include <cstring>
#include <limits>

namespace UE::OnlineIntegration::ConnectLobby
{
	namespace
	{
		const char Key[] = "+connect_lobby";
		constexpr size_t KeyLength = sizeof(Key) - 1;

		bool IsBlank(char Character)
		{
			return Character == ' ' || (Character >= '\t' && Character <= '\r');
		}
	}

	FArgument Find(const char* CommandLine)
	{
		FArgument Argument;
		if (!CommandLine)
		{
			return Argument;
		}
		const char* Last = nullptr;
		// Searching resumes past each match, so the last key wins even when its id is bad and an
		// earlier one was good.
		for (const char* Found = FParse::Find(CommandLine, Key); Found; Found = FParse::Find(Found + KeyLength, Key))
		{
			Last = Found;
		}
		if (!Last)
		{
			return Argument;
		}
		const char* Stream = Last + KeyLength;
		// "+connect_lobby=123" or "+connect_lobby123" is one token that is not the key.
		if (*Stream != '\0' && !IsBlank(*Stream))
		{
			Argument.Status = EStatus::Malformed;
			return Argument;
		}
		FString Token;
		if (!FParse::Token(Stream, Token, false))
		{
			Argument.Status = EStatus::NoLobbyId;
			return Argument;
		}
		const TOptional<uint64> LobbyId = ParseLobbyId(Token);
		if (!LobbyId.IsSet())
		{
			Argument.Status = EStatus::Malformed;
		}
		else if (*LobbyId == 0)
		{
			Argument.Status = EStatus::Zero;
		}
		else
		{
			Argument.Status = EStatus::Found;
			Argument.LobbyId = *LobbyId;
		}
		return Argument;
	}

	TOptional<uint64> ParseLobbyId(const FString& Token)
	{
		// Text with an embedded zero byte is not all digits.
		if (Token.IsEmpty() || static_cast<int32>(std::strlen(*Token)) != Token.Len())
		{
			return TOptional<uint64>();
		}
		constexpr uint64 Max = std::numeric_limits<uint64>::max();
		uint64 Value = 0;
		for (const char* Cursor = *Token; *Cursor; ++Cursor)
		{
			if (*Cursor < '0' || *Cursor > '9')
			{
				return TOptional<uint64>();
			}
			const uint64 Digit = static_cast<uint64>(*Cursor - '0');
			// Tested before multiplying, because unsigned overflow would wrap silently. After
			// 1844674407370955161 a digit 5 gives exactly Max and passes, while 6 lowers the limit
			// to 1844674407370955160 and is refused.
			if (Value > (Max - Digit) / 10)
			{
				return TOptional<uint64>();
			}
			Value = Value * 10 + Digit;
		}
		return Value;
	}

	TArray<uint8> ToSessionIdBytes(uint64 LobbyId)
	{
		TArray<uint8> Bytes;
		Bytes.Reserve(8);
		for (int32 Index = 0; Index < 8; ++Index)
		{
			// Shifting makes the order independent of the machine's endianness: 258 gives 2, 1,
			// then six zeros.
			Bytes.Add(static_cast<uint8>(LobbyId >> (8 * Index)));
		}
		return Bytes;
	}
}
