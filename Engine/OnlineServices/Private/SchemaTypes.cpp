/*
 * Reads, prints and compares the typed values that schema attributes carry. A getter returns the
 * value only when the variant holds exactly that type and otherwise a zero default, with no
 * conversion: GetDouble on an Int64 of 5 gives 0.0. ToLogString picks the getter by the stored
 * type, so it prints the real value.
 */
#include "Online/SchemaTypes.h"

namespace UE::Online
{
	const TCHAR* LexToString(ESchemaAttributeType Value)
	{
		switch (Value)
		{
		case ESchemaAttributeType::None: return TEXT("None");
		case ESchemaAttributeType::Bool: return TEXT("Bool");
		case ESchemaAttributeType::Int64: return TEXT("Int64");
		case ESchemaAttributeType::Double: return TEXT("Double");
		case ESchemaAttributeType::String: return TEXT("String");
		}
		return TEXT("Invalid");
	}

	const TCHAR* LexToString(ESchemaAttributeVisibility Value)
	{
		switch (Value)
		{
		case ESchemaAttributeVisibility::Public: return TEXT("Public");
		case ESchemaAttributeVisibility::Private: return TEXT("Private");
		}
		return TEXT("Invalid");
	}

	bool FSchemaVariant::GetBoolean() const
	{
		const bool* Value = std::get_if<bool>(&Storage);
		return Value ? *Value : false;
	}

	int64 FSchemaVariant::GetInt64() const
	{
		const int64* Value = std::get_if<int64>(&Storage);
		return Value ? *Value : 0;
	}

	double FSchemaVariant::GetDouble() const
	{
		const double* Value = std::get_if<double>(&Storage);
		return Value ? *Value : 0.0;
	}

	const FString& FSchemaVariant::GetString() const
	{
		// Static, so the reference returned on a type mismatch stays valid after the call.
		static const FString Empty;
		const FString* Value = std::get_if<FString>(&Storage);
		return Value ? *Value : Empty;
	}

	FString FSchemaVariant::ToLogString() const
	{
		switch (GetType())
		{
		case ESchemaAttributeType::None: return FString(TEXT("None"));
		case ESchemaAttributeType::Bool: return FString::Printf("Bool:%s", GetBoolean() ? "true" : "false");
		case ESchemaAttributeType::Int64: return FString::Printf("Int64:%lld", static_cast<long long>(GetInt64()));
		case ESchemaAttributeType::Double: return FString::Printf("Double:%g", GetDouble());
		case ESchemaAttributeType::String: return FString::Printf("String:%s", *GetString());
		}
		return FString(TEXT("Invalid"));
	}

	bool operator==(const FSchemaVariant& A, const FSchemaVariant& B)
	{
		// Values of different types are unequal, even Int64 1 and Double 1.0; equal indices also
		// keep std::get below from throwing.
		if (A.Storage.index() != B.Storage.index())
		{
			return false;
		}
		// Case counts: "Red" and "red" differ.
		if (const FString* Text = std::get_if<FString>(&A.Storage))
		{
			return Text->Equals(std::get<FString>(B.Storage), ESearchCase::CaseSensitive);
		}
		return A.Storage == B.Storage;
	}
}
