/*
 * Implements a byte string over std::string, with searching, slicing, replacing, trimming and
 * conversion to and from numbers, booleans and hex. Case-insensitive work folds only A to Z, so
 * bytes outside ASCII must match exactly. Find is the base of Split and ReplaceInline. Left, Right
 * and Mid clamp their arguments, so an out-of-range count gives a shorter or empty string rather
 * than an error. Replace, ToUpper and ToLower run their in-place counterparts on a copy.
 */
#include "Containers/String.h"

#include "Containers/Array.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
	char FoldCase(char C)
	{
		return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
	}

	bool CharsEqual(char A, char B, ESearchCase Case)
	{
		return Case == ESearchCase::CaseSensitive ? A == B : FoldCase(A) == FoldCase(B);
	}

	bool IsWhitespace(char C)
	{
		return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f';
	}
}

FString FString::Printf(const char* Format, ...)
{
	// Most lines fit the stack buffer and are formatted once; longer ones a second time, sized.
	char Buffer[512];
	va_list Args;
	va_start(Args, Format);
	va_list Copy;
	// Formatting uses up the list it is given, so the first pass takes a copy and Args stays fresh
	// for a second one. Needed leaves out the terminator: 511 characters fit the 512-byte buffer,
	// 512 do not. A formatting error gives a negative Needed and so an empty string.
	va_copy(Copy, Args);
	const int Needed = std::vsnprintf(Buffer, sizeof(Buffer), Format, Copy);
	va_end(Copy);
	std::string Out;
	if (Needed > 0 && static_cast<size_t>(Needed) < sizeof(Buffer))
	{
		Out.assign(Buffer, static_cast<size_t>(Needed));
	}
	else if (Needed > 0)
	{
		Out.resize(static_cast<size_t>(Needed));
		// The extra byte is for the terminator, which lands on the null that std::string keeps
		// after its last character.
		std::vsnprintf(Out.data(), Out.size() + 1, Format, Args);
	}
	va_end(Args);
	return FString(std::move(Out));
}

FString FString::Join(const TArray<FString>& Items, const char* Separator)
{
	std::string Out;
	for (int32 Index = 0; Index < Items.Num(); ++Index)
	{
		if (Index > 0)
		{
			Out += Separator;
		}
		Out += Items[Index].ToStdString();
	}
	return FString(std::move(Out));
}

bool FString::Equals(const FString& Other, ESearchCase Case) const
{
	// Folding maps one byte to one byte, so strings of different length cannot be equal in either
	// mode.
	if (Data.size() != Other.Data.size())
	{
		return false;
	}
	if (Case == ESearchCase::CaseSensitive)
	{
		return Data == Other.Data;
	}
	for (size_t I = 0; I < Data.size(); ++I)
	{
		if (FoldCase(Data[I]) != FoldCase(Other.Data[I]))
		{
			return false;
		}
	}
	return true;
}

int32 FString::Compare(const FString& Other, ESearchCase Case) const
{
	const size_t N = std::min(Data.size(), Other.Data.size());
	for (size_t I = 0; I < N; ++I)
	{
		const char A = Case == ESearchCase::IgnoreCase ? FoldCase(Data[I]) : Data[I];
		const char B = Case == ESearchCase::IgnoreCase ? FoldCase(Other.Data[I]) : Other.Data[I];
		if (A != B)
		{
			// Compared as unsigned bytes, so values from 0x80 up sort after ASCII even where char
			// is signed.
			return static_cast<unsigned char>(A) < static_cast<unsigned char>(B) ? -1 : 1;
		}
	}
	if (Data.size() == Other.Data.size())
	{
		return 0;
	}
	// One string is a prefix of the other here, and the shorter sorts first: "abc" comes before
	// "abcd".
	return Data.size() < Other.Data.size() ? -1 : 1;
}

// Puts a slash at the seam only when both sides have text and neither brings one: "a" with "b" and
// "a/" with "b" both give "a/b". An empty side adds no slash.
FString& FString::operator/=(const FString& Path)
{
	if (!Data.empty() && Data.back() != '/' && !Path.IsEmpty() && Path.Data.front() != '/')
	{
		Data += '/';
	}
	Data += Path.Data;
	return *this;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase Case) const
{
	if (Prefix.Data.size() > Data.size())
	{
		return false;
	}
	for (size_t I = 0; I < Prefix.Data.size(); ++I)
	{
		if (!CharsEqual(Data[I], Prefix.Data[I], Case))
		{
			return false;
		}
	}
	return true;
}

bool FString::EndsWith(const FString& Suffix, ESearchCase Case) const
{
	if (Suffix.Data.size() > Data.size())
	{
		return false;
	}
	const size_t Offset = Data.size() - Suffix.Data.size();
	for (size_t I = 0; I < Suffix.Data.size(); ++I)
	{
		if (!CharsEqual(Data[Offset + I], Suffix.Data[I], Case))
		{
			return false;
		}
	}
	return true;
}

// Returns the index of the first match in the search direction, or INDEX_NONE. An empty Sub
// matches at the first position tried.
int32 FString::Find(const FString& Sub, ESearchCase Case, ESearchDir Dir, int32 StartPosition) const
{
	const int32 N = Len();
	const int32 M = Sub.Len();
	if (M > N)
	{
		return INDEX_NONE;
	}
	auto MatchesAt = [&](int32 At)
	{
		for (int32 J = 0; J < M; ++J)
		{
			if (!CharsEqual(Data[static_cast<size_t>(At + J)], Sub.Data[static_cast<size_t>(J)], Case))
			{
				return false;
			}
		}
		return true;
	};
	if (Dir == ESearchDir::FromStart)
	{
		// A negative start counts as 0, and a start too close to the end leaves nothing to try.
		for (int32 I = StartPosition == INDEX_NONE ? 0 : std::max(0, StartPosition); I + M <= N; ++I)
		{
			if (MatchesAt(I))
			{
				return I;
			}
		}
	}
	else
	{
		// Searching backwards, StartPosition bounds the end of the match, not its beginning. For
		// "ab" in "abab" with a start of 2, the first index tried is min(2 - 2, 4 - 2) = 0, so the
		// match at 2 is passed over.
		int32 I = StartPosition == INDEX_NONE ? N - M : std::min(StartPosition - M, N - M);
		for (; I >= 0; --I)
		{
			if (MatchesAt(I))
			{
				return I;
			}
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(char C, int32& OutIndex) const
{
	const size_t At = Data.find(C);
	// OutIndex is written on a miss too, so an earlier value does not survive the call.
	OutIndex = At == std::string::npos ? INDEX_NONE : static_cast<int32>(At);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(char C, int32& OutIndex) const
{
	const size_t At = Data.rfind(C);
	OutIndex = At == std::string::npos ? INDEX_NONE : static_cast<int32>(At);
	return OutIndex != INDEX_NONE;
}

// Cuts at one match and drops the separator: "a=b=c" on "=" gives "a" and "b=c" from the start.
// Either output may be null, and both stay untouched when nothing matches. OutLeft is assigned
// before the right part is cut from this string, so it must not point at this string when OutRight
// is wanted too.
bool FString::Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase Case, ESearchDir Dir) const
{
	const int32 At = Find(Separator, Case, Dir);
	if (At == INDEX_NONE)
	{
		return false;
	}
	if (OutLeft)
	{
		*OutLeft = Left(At);
	}
	if (OutRight)
	{
		*OutRight = Mid(At + Separator.Len());
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const char* Delimiter, bool bCullEmpty) const
{
	OutArray.Reset();
	const std::string Delim = Delimiter ? Delimiter : "";
	// Searching for an empty delimiter would match without moving Start forward and never end, so
	// the whole text becomes one piece.
	if (Delim.empty())
	{
		if (!(bCullEmpty && Data.empty()))
		{
			OutArray.Add(*this);
		}
		return OutArray.Num();
	}
	size_t Start = 0;
	while (true)
	{
		const size_t At = Data.find(Delim, Start);
		// With "," the text "a,,b" gives "a", "" and "b", or just "a" and "b" when culling. A
		// trailing delimiter leaves Start equal to the size, which substr accepts, and so yields a
		// last empty piece.
		const std::string Piece = Data.substr(Start, At == std::string::npos ? std::string::npos : At - Start);
		if (!(bCullEmpty && Piece.empty()))
		{
			OutArray.Add(FString(Piece));
		}
		if (At == std::string::npos)
		{
			break;
		}
		Start = At + Delim.size();
	}
	return OutArray.Num();
}

FString FString::Left(int32 Count) const
{
	return FString(Data.substr(0, static_cast<size_t>(std::clamp(Count, 0, Len()))));
}

FString FString::Right(int32 Count) const
{
	const int32 C = std::clamp(Count, 0, Len());
	return FString(Data.substr(static_cast<size_t>(Len() - C)));
}

FString FString::Mid(int32 Start, int32 Count) const
{
	// Computed in 64 bits, because Start plus a very large Count would overflow int32. A negative
	// Start uses up part of the count: Mid(-2, 5) on "abcdef" runs from 0 to 3 and gives "abc".
	// The lower bound S keeps the length from going negative.
	const int64 S = std::clamp<int64>(Start, 0, Len());
	const int64 End = std::clamp<int64>(static_cast<int64>(Start) + Count, S, Len());
	return FString(Data.substr(static_cast<size_t>(S), static_cast<size_t>(End - S)));
}

FString FString::LeftChop(int32 Count) const
{
	return Left(Len() - std::clamp(Count, 0, Len()));
}

FString FString::RightChop(int32 Count) const
{
	return Mid(std::clamp(Count, 0, Len()));
}

FString FString::Replace(const char* From, const char* To, ESearchCase Case) const
{
	FString Copy = *this;
	Copy.ReplaceInline(From, To, Case);
	return Copy;
}

// Returns the number of replacements. An empty needle is turned away first, since it would match
// forever without advancing.
int32 FString::ReplaceInline(const char* From, const char* To, ESearchCase Case)
{
	const FString Needle(From);
	if (Needle.IsEmpty())
	{
		return 0;
	}
	std::string Out;
	int32 Count = 0;
	int32 Pos = 0;
	while (true)
	{
		const int32 At = Find(Needle, Case, ESearchDir::FromStart, Pos);
		if (At == INDEX_NONE)
		{
			break;
		}
		Out.append(Data, static_cast<size_t>(Pos), static_cast<size_t>(At - Pos));
		Out += To;
		// Continues after the match in the source text, so inserted text is not searched again and
		// replacing "a" with "aa" ends. The result grows in Out because Find still reads Data.
		Pos = At + Needle.Len();
		++Count;
	}
	if (Count > 0)
	{
		Out.append(Data, static_cast<size_t>(Pos), std::string::npos);
		Data = std::move(Out);
	}
	return Count;
}

FString FString::ToUpper() const
{
	FString R = *this;
	R.ToUpperInline();
	return R;
}

FString FString::ToLower() const
{
	FString R = *this;
	R.ToLowerInline();
	return R;
}

void FString::ToUpperInline()
{
	for (char& C : Data)
	{
		if (C >= 'a' && C <= 'z')
		{
			C = static_cast<char>(C - 'a' + 'A');
		}
	}
}

void FString::ToLowerInline()
{
	for (char& C : Data)
	{
		C = FoldCase(C);
	}
}

FString FString::TrimStart() const
{
	size_t I = 0;
	while (I < Data.size() && IsWhitespace(Data[I]))
	{
		++I;
	}
	return FString(Data.substr(I));
}

FString FString::TrimEnd() const
{
	size_t N = Data.size();
	while (N > 0 && IsWhitespace(Data[N - 1]))
	{
		--N;
	}
	return FString(Data.substr(0, N));
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	// The size check keeps a lone quote from counting as both the opening and the closing one.
	// Only one pair is removed.
	const bool bQuoted = Data.size() >= 2 && Data.front() == '"' && Data.back() == '"';
	if (bQuotesRemoved)
	{
		*bQuotesRemoved = bQuoted;
	}
	return bQuoted ? FString(Data.substr(1, Data.size() - 2)) : *this;
}

// Accepts an optional sign, digits and at most one dot, with at least one digit. "-5", "5." and
// ".5" pass, while "-", ".", "1e5" and " 1" fail.
bool FString::IsNumeric() const
{
	if (Data.empty())
	{
		return false;
	}
	size_t I = (Data[0] == '-' || Data[0] == '+') ? 1 : 0;
	bool bDigits = false;
	bool bDot = false;
	for (; I < Data.size(); ++I)
	{
		const char C = Data[I];
		if (C >= '0' && C <= '9')
		{
			bDigits = true;
		}
		else if (C == '.' && !bDot)
		{
			bDot = true;
		}
		else
		{
			return false;
		}
	}
	return bDigits;
}

uint32 GetTypeHash(const FString& S)
{
	// FNV-1a over the case-folded text, so equal strings hash alike.
	uint32 H = 2166136261u;
	for (char C : S.Data)
	{
		// The unsigned cast stops bytes from 0x80 up being sign-extended into the high bits of the
		// hash.
		H ^= static_cast<unsigned char>(FoldCase(C));
		H *= 16777619u;
	}
	return H;
}

int32 FCString_Atoi(const char* Text)
{
	return static_cast<int32>(FCString_Atoi64(Text));
}

int64 FCString_Atoi64(const char* Text)
{
	if (!Text)
	{
		return 0;
	}
	// strtoll sets errno on failure but does not clear it on success, so an old ERANGE would turn
	// a good number into 0. Parsing stops at the first character that does not fit: "12ab" gives
	// 12. A number out of range gives 0, not the nearest limit.
	errno = 0;
	const long long V = std::strtoll(Text, nullptr, 10);
	return errno == ERANGE ? 0 : static_cast<int64>(V);
}

double FCString_Atod(const char* Text)
{
	return Text ? std::strtod(Text, nullptr) : 0.0;
}

uint64 FCString_Strtoui64(const char* Text, char** End, int32 Base)
{
	return Text ? static_cast<uint64>(std::strtoull(Text, End, Base)) : 0;
}

bool FCString::ToBool(const char* Text)
{
	// The engine reads "True", "Yes", "On" and any non-zero number as true.
	if (!Text)
	{
		return false;
	}
	const FString S = FString(Text).TrimStartAndEnd();
	if (S == "true" || S == "yes" || S == "on")
	{
		return true;
	}
	if (S == "false" || S == "no" || S == "off" || S.IsEmpty())
	{
		return false;
	}
	// Other text is read as an integer from its start, so "2" and "-1" are true, "0" and "abc"
	// false.
	return Atoi(*S) != 0;
}

int32 FCString::Stricmp(const char* A, const char* B)
{
	return FString(A).Compare(FString(B), ESearchCase::IgnoreCase);
}

int32 FCString::Strlen(const char* A)
{
	return A ? static_cast<int32>(std::strlen(A)) : 0;
}

// Writes two uppercase digits per byte, high half first, so 0x3F becomes "3F". A zero or negative
// count gives an empty string.
FString BytesToHex(const uint8* Bytes, int32 Count)
{
	static const char Digits[] = "0123456789ABCDEF";
	std::string Out;
	Out.reserve(static_cast<size_t>(Count > 0 ? Count * 2 : 0));
	for (int32 I = 0; I < Count; ++I)
	{
		Out += Digits[Bytes[I] >> 4];
		Out += Digits[Bytes[I] & 0xF];
	}
	return FString(std::move(Out));
}

bool CheckTCharIsHex(char C)
{
	return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

uint8 TCharToNibble(char C)
{
	if (C >= '0' && C <= '9')
	{
		return static_cast<uint8>(C - '0');
	}
	if (C >= 'a' && C <= 'f')
	{
		return static_cast<uint8>(C - 'a' + 10);
	}
	if (C >= 'A' && C <= 'F')
	{
		return static_cast<uint8>(C - 'A' + 10);
	}
	// The result does not tell a bad character from '0', so callers must check the text first, as
	// HexToBytes does.
	return 0;
}

bool IsHexText(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return false;
	}
	for (char C : Text)
	{
		if (!CheckTCharIsHex(C))
		{
			return false;
		}
	}
	return true;
}

// Returns the number of bytes written. OutBytes needs room for half the digits, rounded up. Empty
// text or a single non-hex character gives 0 with nothing written.
int32 HexToBytes(const FString& Hex, uint8* OutBytes)
{
	if (!IsHexText(Hex))
	{
		return 0;
	}
	const int32 Len = Hex.Len();
	int32 Read = 0;
	int32 Written = 0;
	if (Len % 2 != 0)
	{
		// An odd first digit stands alone as a low half: "ABC" becomes 0x0A, 0xBC.
		OutBytes[Written++] = TCharToNibble(Hex[Read++]);
	}
	for (; Read < Len; Read += 2)
	{
		OutBytes[Written++] = static_cast<uint8>((TCharToNibble(Hex[Read]) << 4) | TCharToNibble(Hex[Read + 1]));
	}
	return Written;
}

FString LexToString(bool Value) { return Value ? FString("true") : FString("false"); }
FString LexToString(int32 Value) { return FString(std::to_string(Value)); }
FString LexToString(int64 Value) { return FString(std::to_string(Value)); }
FString LexToString(uint32 Value) { return FString(std::to_string(Value)); }
FString LexToString(uint64 Value) { return FString(std::to_string(Value)); }
// The %f format keeps six decimals, so 0.1 becomes "0.100000" and 0.0000001 becomes "0.000000".
FString LexToString(double Value) { return FString::Printf("%f", Value); }
FString LexToString(float Value) { return FString::Printf("%f", static_cast<double>(Value)); }
void LexFromString(int32& Out, const char* Text) { Out = FCString::Atoi(Text); }
void LexFromString(int64& Out, const char* Text) { Out = FCString::Atoi64(Text); }
void LexFromString(uint32& Out, const char* Text) { Out = static_cast<uint32>(FCString::Strtoui64(Text, nullptr, 10)); }
void LexFromString(uint64& Out, const char* Text) { Out = FCString::Strtoui64(Text, nullptr, 10); }
void LexFromString(float& Out, const char* Text) { Out = FCString::Atof(Text); }
void LexFromString(double& Out, const char* Text) { Out = FCString::Atod(Text); }
void LexFromString(bool& Out, const char* Text) { Out = FCString::ToBool(Text); }
void LexFromString(FString& Out, const char* Text) { Out = FString(Text); }
