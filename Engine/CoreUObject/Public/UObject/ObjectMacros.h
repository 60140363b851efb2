/*
 * Defines the bit flags carried by classes, properties, functions and objects, each kind in its
 * own enum. Every flag is a separate bit, so a set of them fits in one value: callers join flags
 * with the | overloads and test them with a plain &, as UObject::HasAnyFlags does.
 */
#pragma once

#include "HAL/CoreTypes.h"

enum EClassFlags : uint32
{
	CLASS_None = 0,
	CLASS_Abstract = 1u << 0,
	// Reads its configured properties from the class section of its config file.
	CLASS_Config = 1u << 1,
	// Reads its configured properties from a section named after the object.
	CLASS_PerObjectConfig = 1u << 2,
	CLASS_Hidden = 1u << 3,
	CLASS_Interface = 1u << 4,
	CLASS_Transient = 1u << 5,
	CLASS_DefaultConfig = 1u << 6,
};

// The built-in | on an unscoped enum yields an integer, which does not convert back to the enum,
// so this overload casts it. CLASS_Config | CLASS_PerObjectConfig is 2 | 4, giving 6 as an
// EClassFlags.
inline constexpr EClassFlags operator|(EClassFlags A, EClassFlags B)
{
	return static_cast<EClassFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}

// The underlying type is 64 bits wide, so new flags must be shifted from 1ull.
enum EPropertyFlags : uint64
{
	CPF_None = 0,
	CPF_Config = 1ull << 0,
	CPF_BlueprintReadOnly = 1ull << 1,
	CPF_BlueprintReadWrite = 1ull << 2,
	CPF_BlueprintAssignable = 1ull << 3,
	CPF_FieldNotify = 1ull << 4,
	CPF_EditDefaultsOnly = 1ull << 5,
	CPF_Transient = 1ull << 6,
	CPF_BlueprintVisible = 1ull << 7,
};

inline constexpr EPropertyFlags operator|(EPropertyFlags A, EPropertyFlags B)
{
	return static_cast<EPropertyFlags>(static_cast<uint64>(A) | static_cast<uint64>(B));
}

enum EFunctionFlags : uint32
{
	FUNC_None = 0,
	FUNC_BlueprintCallable = 1u << 0,
	FUNC_BlueprintPure = 1u << 1,
	FUNC_Const = 1u << 2,
	FUNC_Net = 1u << 3,
	FUNC_NetReliable = 1u << 4,
	FUNC_NetServer = 1u << 5,
	FUNC_NetClient = 1u << 6,
	FUNC_BlueprintEvent = 1u << 7,
};

inline constexpr EFunctionFlags operator|(EFunctionFlags A, EFunctionFlags B)
{
	return static_cast<EFunctionFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}

enum EObjectFlags : uint32
{
	RF_NoFlags = 0,
	// UObject::IsTemplate tests this bit.
	RF_ClassDefaultObject = 1u << 0,
	RF_Transient = 1u << 1,
	RF_DefaultSubObject = 1u << 2,
	// Created by the asset registry from an asset file.
	RF_WasLoaded = 1u << 3,
};

inline constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B)
{
	return static_cast<EObjectFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}
