/*
 * Searches and splits command-line style text. The Value overloads find their key through
 * FindValueStart, which skips quoted stretches and keys that are only the tail of a longer word,
 * then convert what follows; they write the output only when the key is present. Param looks for
 * whole switches, while Token and Command consume text by moving the caller's pointer forward.
 * Keys and switches match without regard to ASCII case.
 */
#include "Misc/Parse.h"

#include "UObject/NameTypes.h"

#include <cstring>

namespace
{
	char Fold(char C)
	{
		return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
	}

	bool IsSpace(char C)
	{
		return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f';
	}

	bool IsWordChar(char C)
	{
		return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
	}

	bool StartsWithNoCase(const char* Text, const char* Prefix, size_t PrefixLen)
	{
		for (size_t I = 0; I < PrefixLen; ++I)
		{
			// Testing for the terminator keeps a prefix longer than the remaining text from
			// reading past the end.
			if (Text[I] == '\0' || Fold(Text[I]) != Fold(Prefix[I]))
			{
				return false;
			}
		}
		return true;
	}

	const char* SkipSpace(const char* Text)
	{
		while (IsSpace(*Text))
		{
			++Text;
		}
		return Text;
	}

	// Visits every position outside double quotes where Match starts, until Accept says yes.
	template <typename AcceptType>
	const char* FindOutsideQuotes(const char* Stream, const char* Match, AcceptType&& Accept)
	{
		if (!Stream || !Match || !*Match)
		{
			return nullptr;
		}
		const size_t MatchLen = std::strlen(Match);
		const bool bMatchIsQuoted = Match[0] == '"';
		bool bInQuotes = false;
		for (const char* P = Stream; *P; ++P)
		{
			if (!bInQuotes && StartsWithNoCase(P, Match, MatchLen) && Accept(P))
			{
				return P;
			}
			if (*P == '"' && !bMatchIsQuoted)
			{
				bInQuotes = !bInQuotes;
			}
		}
		return nullptr;
	}

	// The text right after Match, where Match is not the tail of a longer word; null when absent.
	const char* FindValueStart(const char* Stream, const char* Match)
	{
		const bool bNeedsBoundary = Match && IsWordChar(Match[0]);
		const char* Found = FindOutsideQuotes(Stream, Match, [Stream, bNeedsBoundary](const char* At)
		{
			// In "GamePort=1 Port=2" the key "Port=" is passed over at the first place, because an
			// 'e' precedes it, and found at the second.
			return !bNeedsBoundary || At == Stream || !IsWordChar(At[-1]);
		});
		return Found ? Found + std::strlen(Match) : nullptr;
	}
}

const char* FParse::Find(const char* Stream, const char* Match)
{
	return FindOutsideQuotes(Stream, Match, [](const char*) { return true; });
}

bool FParse::Param(const char* Stream, const char* InParam)
{
	if (!Stream || !InParam)
	{
		return false;
	}
	// "-log", "/log" and "log" ask for the same switch.
	const char* Name = (*InParam == '-' || *InParam == '/') ? InParam + 1 : InParam;
	const size_t NameLen = std::strlen(Name);
	if (NameLen == 0)
	{
		return false;
	}
	bool bInQuotes = false;
	for (const char* P = Stream; *P; ++P)
	{
		if (*P == '"')
		{
			bInQuotes = !bInQuotes;
			continue;
		}
		const bool bWordStart = P == Stream || IsSpace(P[-1]);
		if (!bInQuotes && bWordStart && (*P == '-' || *P == '/') && StartsWithNoCase(P + 1, Name, NameLen))
		{
			// The switch must end here, so "-log" is not found in "-logs" or "-log=1".
			const char End = P[1 + NameLen];
			if (End == '\0' || IsSpace(End))
			{
				return true;
			}
		}
	}
	return false;
}

bool FParse::Value(const char* Stream, const char* Match, FString& OutValue, bool bShouldStopOnSeparator)
{
	const char* P = FindValueStart(Stream, Match);
	if (!P)
	{
		return false;
	}
	const char* End = P;
	if (*P == '"')
	{
		++P;
		// Without a closing quote the value runs to the end of the text. Spaces and separators
		// inside the quotes are kept.
		End = std::strchr(P, '"');
		if (!End)
		{
			End = P + std::strlen(P);
		}
	}
	else
	{
		// With the separator flag "Name=a,b" gives "a", without it "a,b". An empty value still
		// counts as found.
		while (*End && !IsSpace(*End) && !(bShouldStopOnSeparator && (*End == ',' || *End == ')')))
		{
			++End;
		}
	}
	OutValue = FString(static_cast<int32>(End - P), P);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, FName& OutValue)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	OutValue = FName(Text);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, int32& OutValue)
{
	const char* P = FindValueStart(Stream, Match);
	if (!P)
	{
		return false;
	}
	// Space between key and number is allowed. True means the key was found, even when no number
	// follows it.
	OutValue = FCString::Atoi(SkipSpace(P));
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, int64& OutValue)
{
	const char* P = FindValueStart(Stream, Match);
	if (!P)
	{
		return false;
	}
	OutValue = FCString::Atoi64(SkipSpace(P));
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, uint64& OutValue)
{
	const char* P = FindValueStart(Stream, Match);
	if (!P)
	{
		return false;
	}
	P = SkipSpace(P);
	// A minus sign gives 0, since a C-style unsigned conversion would wrap it to a huge value.
	OutValue = *P == '-' ? 0 : FCString::Strtoui64(P, nullptr, 10);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, uint32& OutValue)
{
	uint64 Wide = 0;
	if (!Value(Stream, Match, Wide))
	{
		return false;
	}
	OutValue = static_cast<uint32>(Wide);
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, double& OutValue)
{
	const char* P = FindValueStart(Stream, Match);
	if (!P)
	{
		return false;
	}
	OutValue = FCString::Atod(SkipSpace(P));
	return true;
}

bool FParse::Value(const char* Stream, const char* Match, float& OutValue)
{
	double Wide = 0.0;
	if (!Value(Stream, Match, Wide))
	{
		return false;
	}
	OutValue = static_cast<float>(Wide);
	return true;
}

bool FParse::Bool(const char* Stream, const char* Match, bool& OnOff)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	if (Text == "on" || Text == "true" || Text == "yes" || Text == "1")
	{
		OnOff = true;
		return true;
	}
	if (Text == "off" || Text == "false" || Text == "no" || Text == "0")
	{
		OnOff = false;
		return true;
	}
	// False covers both an absent key and an unknown word; OnOff keeps its value in both cases.
	return false;
}

bool FParse::Token(const char*& Stream, FString& Arg, bool bUseEscape)
{
	Arg.Empty();
	if (!Stream)
	{
		return false;
	}
	const char* P = SkipSpace(Stream);
	if (*P == '\0')
	{
		// Left on the terminator, so a repeated call ends again at once.
		Stream = P;
		return false;
	}
	std::string& Out = Arg.GetCharArray();
	if (*P == '"')
	{
		++P;
		while (*P && *P != '"')
		{
			// Stepping over the backslash copies the next character even if it is a quote, so an
			// escaped quote does not end the token.
			if (bUseEscape && *P == '\\' && (P[1] == '"' || P[1] == '\\'))
			{
				++P;
			}
			Out += *P++;
		}
		if (*P == '"')
		{
			++P;
		}
	}
	else
	{
		// Quotes inside a word protect spaces but stay in the token: -Name="a b" c gives -Name="a
		// b".
		bool bInQuotes = false;
		while (*P && (bInQuotes || !IsSpace(*P)))
		{
			if (*P == '"')
			{
				bInQuotes = !bInQuotes;
			}
			Out += *P++;
		}
	}
	Stream = P;
	return true;
}

FString FParse::Token(const char*& Stream, bool bUseEscape)
{
	FString Arg;
	// An empty result can be the end of the text or an empty quoted token; only the bool overload
	// tells them apart.
	Token(Stream, Arg, bUseEscape);
	return Arg;
}

bool FParse::Command(const char** Stream, const char* Match)
{
	// The caller's pointer moves only on a match, past the word and the space after it: "go"
	// matches "go 5" and leaves "5".
	if (!Stream || !*Stream || !Match || !*Match)
	{
		return false;
	}
	const char* P = SkipSpace(*Stream);
	const size_t MatchLen = std::strlen(Match);
	// Console names are dotted ("online.Refresh"): a dot continues the word.
	if (!StartsWithNoCase(P, Match, MatchLen) || IsWordChar(P[MatchLen]) || P[MatchLen] == '.')
	{
		return false;
	}
	*Stream = SkipSpace(P + MatchLen);
	return true;
}
