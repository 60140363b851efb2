#pragma once

#include "CoreMinimal.h"

#include <concepts>
#include <variant>

namespace UE::Online
{
	using FSchemaId = FName;
	using FSchemaAttributeId = FName;

	enum class ESchemaAttributeType : uint8
	{
		None,
		Bool,
		Int64,
		Double,
		String
	};
	const TCHAR* LexToString(ESchemaAttributeType Value);

	// Who may see an attribute: everyone, or only the members of the session.
	enum class ESchemaAttributeVisibility : uint8
	{
		Public,
		Private
	};
	const TCHAR* LexToString(ESchemaAttributeVisibility Value);

	// One attribute value: empty, or a bool, a 64-bit integer, a double or a string. A typed getter
	// asked for another type than the one held answers that type's default (false, 0, 0.0, "").
	class FSchemaVariant
	{
	public:
		FSchemaVariant() = default;
		FSchemaVariant(bool Value) : Storage(Value) {}
		template <std::integral IntType>
			requires(!std::same_as<IntType, bool> && !std::same_as<IntType, char>)
		FSchemaVariant(IntType Value) : Storage(static_cast<int64>(Value))
		{
		}
		FSchemaVariant(double Value) : Storage(Value) {}
		FSchemaVariant(float Value) : Storage(static_cast<double>(Value)) {}
		FSchemaVariant(const FString& Value) : Storage(Value) {}
		FSchemaVariant(FString&& Value) : Storage(std::move(Value)) {}
		FSchemaVariant(const TCHAR* Value) : Storage(FString(Value)) {}

		ESchemaAttributeType GetType() const { return static_cast<ESchemaAttributeType>(Storage.index()); }
		bool IsEmpty() const { return GetType() == ESchemaAttributeType::None; }

		template <typename ValueType>
		void Set(ValueType&& Value) { *this = FSchemaVariant(std::forward<ValueType>(Value)); }
		void Reset() { Storage = std::monostate(); }

		bool GetBoolean() const;
		int64 GetInt64() const;
		double GetDouble() const;
		// The held string, or an empty one.
		const FString& GetString() const;

		// "Bool:true", "Int64:5", "String:abc", "None".
		FString ToLogString() const;

		// Same type and same value; strings compare exactly.
		friend bool operator==(const FSchemaVariant& A, const FSchemaVariant& B);

	private:
		std::variant<std::monostate, bool, int64, double, FString> Storage;
	};

	// Stat values are attribute values.
	using FStatValue = FSchemaVariant;
}
