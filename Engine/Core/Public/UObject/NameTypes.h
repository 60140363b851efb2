#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

// Interned name: a text from the name table plus a number kept apart from it, so generated names
// such as "Texture2D_12" share the one entry of "Texture2D". The number is stored plus one (0 means
// no number): FName("Texture2D", 13) reads "Texture2D_12", and text ending in "_<digits>" is split
// the same way (digits with a leading zero, such as "_012", stay part of the text). Equality and
// hashing ignore letter case; the text keeps the case it was first written with at this spot.
class FName
{
public:
	FName() = default;
	FName(const char* Text);
	FName(const FString& Text) : FName(*Text) {}
	// Text is taken whole as the base; InNumber is stored as given (plus-one form).
	FName(const char* Text, int32 InNumber);
	FName(const FString& Text, int32 InNumber) : FName(*Text, InNumber) {}
	FName(const FName& Base, int32 InNumber) : ComparisonIndex(Base.ComparisonIndex), DisplayIndex(Base.DisplayIndex), Number(InNumber) {}

	bool IsNone() const { return ComparisonIndex == 0 && Number == 0; }
	bool IsValid() const { return true; }
	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	// Appends the full text (with its number) to Out.
	void AppendString(FString& Out) const;
	// Stable pointer to the full text, for printf-style "%s". A numbered name keeps its full text
	// from its first call here on, so print generated names with ToString instead.
	const char* GetPlainNameString() const;
	uint32 GetComparisonIndex() const { return ComparisonIndex; }
	// The number in plus-one form; 0 when the name has none.
	int32 GetNumber() const { return Number; }
	void SetNumber(int32 InNumber) { Number = InNumber; }

	bool IsEqual(const FName& Other, ESearchCase Case) const;
	friend bool operator==(const FName& A, const FName& B) { return A.ComparisonIndex == B.ComparisonIndex && A.Number == B.Number; }
	friend bool operator<(const FName& A, const FName& B) { return A.ToString() < B.ToString(); }
	bool LexicalLess(const FName& Other) const { return ToString() < Other.ToString(); }
	friend uint32 GetTypeHash(const FName& Name) { return Name.Number == 0 ? GetTypeHash(Name.ComparisonIndex) : HashCombine(GetTypeHash(Name.ComparisonIndex), static_cast<uint32>(Name.Number)); }

private:
	void Intern(const char* Text, size_t Length);

	uint32 ComparisonIndex = 0;
	uint32 DisplayIndex = 0;
	int32 Number = 0;
};

inline const FName NAME_None;
extern const FName NAME_GameSession;
extern const FName NAME_GamePort;
extern const FName NAME_GameNetDriver;
extern const FName NAME_PendingNetDriver;
extern const FName NAME_BeaconNetDriver;

inline FString LexToString(const FName& Name) { return Name.ToString(); }
