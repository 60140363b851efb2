#pragma once

#include "CoreMinimal.h"

// A 128-bit id; all zero is the invalid id. The engine layer only passes it along (the map
// package id of a client travel).
struct FGuid
{
	uint32 A = 0;
	uint32 B = 0;
	uint32 C = 0;
	uint32 D = 0;

	constexpr FGuid() = default;
	constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

	constexpr bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }
	// 32 upper-case hexadecimal digits.
	FString ToString() const { return FString::Printf("%08X%08X%08X%08X", A, B, C, D); }

	friend constexpr bool operator==(const FGuid& X, const FGuid& Y) { return X.A == Y.A && X.B == Y.B && X.C == Y.C && X.D == Y.D; }
	friend uint32 GetTypeHash(const FGuid& Guid) { return HashCombine(HashCombine(GetTypeHash(Guid.A), GetTypeHash(Guid.B)), HashCombine(GetTypeHash(Guid.C), GetTypeHash(Guid.D))); }
};
