/*
 * Holds text in one std::string and gives it the engine's string interface, along with number, hex
 * and value-to-text helpers. Lengths and indices count bytes, not characters. The comparison
 * operators pass IgnoreCase explicitly, while the named Equals and Compare are case-sensitive
 * unless told otherwise. Methods marked const leave the text alone and hand back results, whereas
 * the Inline forms and the assignment operators change the string in place.
 */
#pragma once

#include "HAL/CoreTypes.h"
#include "HAL/Hash.h"

#include <compare>
#include <string>
#include <string_view>
#include <vector>

// A forward declaration is enough here because TArray appears only by reference in declarations;
// code that calls those methods needs the full type.
template <typename T> class TArray;

// UTF-8 text. Equality and hashing ignore letter case, as the engine's strings do; use Equals
// with ESearchCase::CaseSensitive for an exact comparison.
class FString
{
public:
	FString() = default;
	// Null becomes an empty string, as std::string cannot be built from a null pointer. Being
	// implicit, this lets literals be passed wherever an FString is expected.
	FString(const char* Text) : Data(Text ? Text : "") {}
	FString(std::string Text) : Data(std::move(Text)) {}
	FString(std::string_view Text) : Data(Text) {}
	// Takes exactly Count bytes, so Text needs no terminator and may contain zero bytes.
	FString(int32 Count, const char* Text) : Data(Text, static_cast<size_t>(Count)) {}

	// The attribute makes the compiler check the arguments against the format. Its positions are 1
	// and 2 because a static method has no hidden object argument. An FString argument for "%s" is
	// passed as *Str.
	static FString Printf(const char* Format, ...) __attribute__((format(printf, 1, 2)));
	static FString Chr(char C) { return FString(std::string(1, C)); }
	// A negative Count gives an empty string; without the clamp, the cast to size_t would turn it
	// into a huge length.
	static FString ChrN(int32 Count, char C) { return FString(std::string(static_cast<size_t>(Count > 0 ? Count : 0), C)); }
	static FString FromInt(int64 Value) { return FString(std::to_string(Value)); }
	static FString Join(const TArray<FString>& Items, const char* Separator);

	// Raw text for printf-style "%s".
	const char* operator*() const { return Data.c_str(); }
	const std::string& ToStdString() const { return Data; }
	// Gives direct write access to the storage, so changes made through it change this string.
	std::string& GetCharArray() { return Data; }
	// Does not own its text: the view is good only until this string is modified or destroyed.
	std::string_view View() const { return Data; }

	// Counts UTF-8 bytes, so "é" in its two-byte form has length 2.
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	void Empty() { Data.clear(); }
	void Reset() { Data.clear(); }
	// No bounds check happens here; test doubtful indices with IsValidIndex first. Index Len()
	// reads the terminating zero.
	char operator[](int32 Index) const { return Data[static_cast<size_t>(Index)]; }
	char& operator[](int32 Index) { return Data[static_cast<size_t>(Index)]; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }

	// The default is the opposite of operator==: "Abc" == "abc" is true, while Equals("abc") on
	// "Abc" is false.
	bool Equals(const FString& Other, ESearchCase Case = ESearchCase::CaseSensitive) const;
	int32 Compare(const FString& Other, ESearchCase Case = ESearchCase::CaseSensitive) const;
	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	// Wraps B in an FString, so a null B compares as empty text.
	friend bool operator==(const FString& A, const char* B) { return A.Equals(FString(B), ESearchCase::IgnoreCase); }
	// Ordering is case-insensitive too, so sorted lists agree with equality.
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	FString& operator+=(const FString& Other) { Data += Other.Data; return *this; }
	// Appends straight to the std::string without the constructor's null handling, so Other must
	// not be null.
	FString& operator+=(const char* Other) { Data += Other; return *this; }
	FString& operator+=(char C) { Data += C; return *this; }
	FString& AppendChar(char C) { Data += C; return *this; }
	FString& Append(const FString& Other) { Data += Other.Data; return *this; }
	friend FString operator+(const FString& A, const FString& B) { return FString(A.Data + B.Data); }
	friend FString operator+(const FString& A, const char* B) { return FString(A.Data + B); }
	friend FString operator+(const char* A, const FString& B) { return FString(A + B.Data); }
	FString& operator/=(const FString& Path);
	// Works on a copy of A and leaves the joining rule to operator/=, so both forms give the same
	// path.
	friend FString operator/(const FString& A, const FString& B) { FString R = A; R /= B; return R; }

	bool StartsWith(const FString& Prefix, ESearchCase Case = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase Case = ESearchCase::IgnoreCase) const;
	// Ignores case by default, like the other search methods, so "Hello" contains "ELL".
	bool Contains(const FString& Sub, ESearchCase Case = ESearchCase::IgnoreCase) const { return Find(Sub, Case) != INDEX_NONE; }
	int32 Find(const FString& Sub, ESearchCase Case = ESearchCase::IgnoreCase, ESearchDir Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	bool FindChar(char C, int32& OutIndex) const;
	bool FindLastChar(char C, int32& OutIndex) const;
	bool Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase Case = ESearchCase::IgnoreCase, ESearchDir Dir = ESearchDir::FromStart) const;
	int32 ParseIntoArray(TArray<FString>& OutArray, const char* Delimiter, bool bCullEmpty = true) const;

	FString Left(int32 Count) const;
	FString Right(int32 Count) const;
	FString Mid(int32 Start, int32 Count = INT32_MAX) const;
	FString LeftChop(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Replace(const char* From, const char* To, ESearchCase Case = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const char* From, const char* To, ESearchCase Case = ESearchCase::IgnoreCase);
	FString ToUpper() const;
	FString ToLower() const;
	void ToUpperInline();
	void ToLowerInline();

	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;
	// The inline trims assign the result of the const versions, so a change to the trimming rule
	// belongs there alone.
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	// Removes one pair of surrounding double quotes, if present.
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;

	bool IsNumeric() const;

	// Iteration is read-only and goes byte by byte, so a multi-byte character arrives in several
	// steps.
	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }

	// Must give the same value for texts that differ only in case, because operator== treats them
	// as equal. Otherwise a TMap could miss the key "abc" when asked for "ABC". Such a map keeps
	// the spelling that was added first.
	friend uint32 GetTypeHash(const FString& S);

private:
	// May hold zero bytes inside the text; Len() counts them, but C functions given *Str stop at
	// the first one.
	std::string Data;
};

// Leading-number parsing: "12abc" is 12, "abc" is 0, as the engine's atoi-style helpers read.
int32 FCString_Atoi(const char* Text);
int64 FCString_Atoi64(const char* Text);
double FCString_Atod(const char* Text);
uint64 FCString_Strtoui64(const char* Text, char** End, int32 Base);

// Groups the parsing helpers under one name; the number parsers simply forward to the free
// functions above.
struct FCString
{
	static int32 Atoi(const char* Text) { return FCString_Atoi(Text); }
	static int64 Atoi64(const char* Text) { return FCString_Atoi64(Text); }
	static double Atod(const char* Text) { return FCString_Atod(Text); }
	// Parses as double and then narrows, so digits beyond float precision are rounded away.
	static float Atof(const char* Text) { return static_cast<float>(FCString_Atod(Text)); }
	static uint64 Strtoui64(const char* Text, char** End, int32 Base) { return FCString_Strtoui64(Text, End, Base); }
	static bool ToBool(const char* Text);
	static int32 Stricmp(const char* A, const char* B);
	static int32 Strlen(const char* A);
};

// Upper-case hexadecimal text of the bytes.
FString BytesToHex(const uint8* Bytes, int32 Count);
// Digits in either case, two per byte, high digit first; with an odd number of digits the first
// digit alone makes the first byte ("ABC" is 0x0A 0xBC). OutBytes needs (Len + 1) / 2 bytes.
// Returns the number of bytes written; text with a non-hex character writes nothing and returns 0.
int32 HexToBytes(const FString& Hex, uint8* OutBytes);
// True when every character is a hexadecimal digit (and the text is not empty).
bool IsHexText(const FString& Text);
bool CheckTCharIsHex(char C);
uint8 TCharToNibble(char C);

// The argument type picks the overload, which lets generic code convert a value without naming its
// type.
FString LexToString(bool Value);
FString LexToString(int32 Value);
FString LexToString(int64 Value);
FString LexToString(uint32 Value);
FString LexToString(uint64 Value);
FString LexToString(double Value);
FString LexToString(float Value);
// Returns the argument itself, not a copy, so the reference lives only as long as the string
// passed in.
inline const FString& LexToString(const FString& Value) { return Value; }
// The type of Out selects the parser. Nothing is returned, so the call itself cannot tell the
// caller whether the text was a valid value.
void LexFromString(int32& Out, const char* Text);
void LexFromString(int64& Out, const char* Text);
void LexFromString(uint32& Out, const char* Text);
void LexFromString(uint64& Out, const char* Text);
void LexFromString(float& Out, const char* Text);
void LexFromString(double& Out, const char* Text);
void LexFromString(bool& Out, const char* Text);
void LexFromString(FString& Out, const char* Text);
