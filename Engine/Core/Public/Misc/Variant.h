#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CoreTypes.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NameTypes.h"

enum class EVariantTypes : int32
{
	Empty = 0,
	Bool,
	Int8,
	Int16,
	Int32,
	Int64,
	UInt8,
	UInt16,
	UInt32,
	UInt64,
	Float,
	Double,
	String,
	Name,
	ByteArray,
	DateTime,
	Timespan,
	// First value free for game-defined types.
	Custom = 0x40
};

const char* LexToString(EVariantTypes Type);

// The variant type of each storable C++ type.
template <typename T>
struct TVariantTraits;

#define UE_VARIANT_TRAIT(CppType, VariantType) \
	template <> \
	struct TVariantTraits<CppType> \
	{ \
		static constexpr EVariantTypes GetType() { return EVariantTypes::VariantType; } \
	};
UE_VARIANT_TRAIT(bool, Bool)
UE_VARIANT_TRAIT(int8, Int8)
UE_VARIANT_TRAIT(int16, Int16)
UE_VARIANT_TRAIT(int32, Int32)
UE_VARIANT_TRAIT(int64, Int64)
UE_VARIANT_TRAIT(uint8, UInt8)
UE_VARIANT_TRAIT(uint16, UInt16)
UE_VARIANT_TRAIT(uint32, UInt32)
UE_VARIANT_TRAIT(uint64, UInt64)
UE_VARIANT_TRAIT(float, Float)
UE_VARIANT_TRAIT(double, Double)
UE_VARIANT_TRAIT(FString, String)
UE_VARIANT_TRAIT(FName, Name)
UE_VARIANT_TRAIT(TArray<uint8>, ByteArray)
UE_VARIANT_TRAIT(FDateTime, DateTime)
UE_VARIANT_TRAIT(FTimespan, Timespan)
#undef UE_VARIANT_TRAIT

namespace UE::Core::Private
{
	template <typename T>
	concept CVariantStorable = requires { TVariantTraits<T>::GetType(); };
}

// A value of one of the types above, kept as its type and the bytes a memory writer writes for
// it (a byte array is kept as it is). Reading a value as another type than the stored one is an
// invariant failure, as in the engine; check GetType first.
class FVariant
{
public:
	FVariant() = default;
	template <typename T>
		requires UE::Core::Private::CVariantStorable<T>
	FVariant(T InValue)
	{
		*this = std::move(InValue);
	}
	FVariant(const char* InString) : FVariant(FString(InString)) {}
	FVariant(const TArray<uint8>& InArray) : Type(EVariantTypes::ByteArray), Value(InArray) {}
	FVariant(TArray<uint8>&& InArray) : Type(EVariantTypes::ByteArray), Value(std::move(InArray)) {}

	template <typename T>
		requires UE::Core::Private::CVariantStorable<T>
	FVariant& operator=(T InValue)
	{
		if constexpr (std::is_same_v<T, TArray<uint8>>)
		{
			Value = std::move(InValue);
		}
		else
		{
			Value.Reset();
			FMemoryWriter Writer(Value, true);
			Writer << InValue;
		}
		Type = TVariantTraits<T>::GetType();
		return *this;
	}
	FVariant& operator=(const char* InString) { return *this = FString(InString); }

	EVariantTypes GetType() const { return Type; }
	bool IsEmpty() const { return Type == EVariantTypes::Empty; }
	void Empty() { Type = EVariantTypes::Empty; Value.Empty(); }
	const TArray<uint8>& GetBytes() const { return Value; }
	int32 GetSize() const { return Value.Num(); }

	template <typename T>
		requires UE::Core::Private::CVariantStorable<T>
	T GetValue() const
	{
		check(Type == TVariantTraits<T>::GetType());
		if constexpr (std::is_same_v<T, TArray<uint8>>)
		{
			return Value;
		}
		else
		{
			T Result{};
			FMemoryReader Reader(Value, true);
			Reader << Result;
			return Result;
		}
	}

	friend bool operator==(const FVariant& A, const FVariant& B) { return A.Type == B.Type && A.Value == B.Value; }
	// The type as int32, then the bytes as a byte array.
	friend FArchive& operator<<(FArchive& Ar, FVariant& Variant);

private:
	EVariantTypes Type = EVariantTypes::Empty;
	TArray<uint8> Value;
};
