#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"

// Interned name. Equality and hashing ignore letter case; the text keeps the case it was
// first written with at this spot.
class FName
{
public:
	FName() = default;
	FName(const char* Text);
	FName(const FString& Text) : FName(*Text) {}

	bool IsNone() const { return ComparisonIndex == 0; }
	bool IsValid() const { return true; }
	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	// Stable pointer to the text, for printf-style "%s".
	const char* GetPlainNameString() const;
	uint32 GetComparisonIndex() const { return ComparisonIndex; }

	bool IsEqual(const FName& Other, ESearchCase Case) const;
	friend bool operator==(const FName& A, const FName& B) { return A.ComparisonIndex == B.ComparisonIndex; }
	friend bool operator<(const FName& A, const FName& B) { return A.ToString() < B.ToString(); }
	bool LexicalLess(const FName& Other) const { return ToString() < Other.ToString(); }
	friend uint32 GetTypeHash(const FName& Name) { return GetTypeHash(Name.ComparisonIndex); }

private:
	uint32 ComparisonIndex = 0;
	uint32 DisplayIndex = 0;
};

inline const FName NAME_None;
extern const FName NAME_GameSession;
extern const FName NAME_GamePort;
extern const FName NAME_GameNetDriver;
extern const FName NAME_PendingNetDriver;
extern const FName NAME_BeaconNetDriver;

inline FString LexToString(const FName& Name) { return Name.ToString(); }
