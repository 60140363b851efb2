/*
 * Supplies 32-bit hashes for integers, enums, floating-point values and pointers, and a functor
 * that lets standard containers use them.
 */
#pragma once

#include "HAL/CoreTypes.h"

#include <functional>
#include <memory>
#include <type_traits>

// The engine's hashing customisation point: provide GetTypeHash(const T&) beside a type.
inline uint32 HashCombine(uint32 A, uint32 B)
{
	// Order matters: combining 0 with 1 differs from 1 with 0.
	return A ^ (B + 0x9e3779b9u + (A << 6) + (A >> 2));
}

template <typename T>
	requires(std::is_integral_v<T> || std::is_enum_v<T>)
inline uint32 GetTypeHash(T Value)
{
	if constexpr (sizeof(T) > 4)
	{
		const uint64 V = static_cast<uint64>(Value);
		// Multiplication binds before the XOR, so only the high half is scaled: 5 stays 5.
		return static_cast<uint32>(V) ^ static_cast<uint32>(V >> 32) * 0x9e3779b1u;
	}
	else
	{
		return static_cast<uint32>(Value) * 0x9e3779b1u;
	}
}

template <typename T>
inline uint32 GetTypeHash(T* Pointer)
{
	return GetTypeHash(reinterpret_cast<uintptr_t>(Pointer));
}

inline uint32 GetTypeHash(float Value)
{
	return static_cast<uint32>(std::hash<float>{}(Value));
}

inline uint32 GetTypeHash(double Value)
{
	return static_cast<uint32>(std::hash<double>{}(Value));
}

template <typename T>
inline uint32 GetTypeHash(const std::shared_ptr<T>& Pointer)
{
	// Hashes the address, matching shared_ptr equality; equal objects at different addresses are
	// different keys.
	return GetTypeHash(Pointer.get());
}

// Functors that route the standard containers through GetTypeHash and operator==.
struct FEngineHash
{
	template <typename T>
	std::size_t operator()(const T& Value) const
	{
		return GetTypeHash(Value);
	}
};
