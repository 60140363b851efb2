#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include <type_traits>

class UScriptStruct;

// A remote call's arguments as one line of text, for traces of the network. Nothing secret may
// reach it: byte arrays (account ids, tokens) show their size only, and text shows its length
// only unless the caller knows the function's text is public (session ids, backend names).
//
//   numbers, bool, enums (as numbers), FName   their value
//   FString                                    "text" when public, else <N chars>
//   FDateTime                                  its ISO 8601 form
//   TArray<uint8>                              <N bytes>
//   TArray<T>                                  [a, b] (the first 8, then how many more)
//   objects                                    their path name, or null
//   reflected structures                       (Field=value, ...) by the same rules
//   anything else                              <data>
namespace UE::Net
{
	struct FArgumentSummaryOptions
	{
		bool bShowText = false;
	};

	namespace SummaryPrivate
	{
		FString Text(const FString& Value, const FArgumentSummaryOptions& Options);
		// A reflected structure's fields; text and containers by the rules above.
		FString Struct(const UScriptStruct* Struct, const void* Value, const FArgumentSummaryOptions& Options);
		FString Object(const UObject* Object);

		template <typename T>
		struct TIsArray : std::false_type
		{
		};
		template <typename T>
		struct TIsArray<TArray<T>> : std::true_type
		{
			using FElement = T;
		};
		template <typename T>
		struct TIsObjectPtr : std::false_type
		{
		};
		template <typename T>
		struct TIsObjectPtr<TObjectPtr<T>> : std::true_type
		{
		};
	}

	template <typename T>
	FString SummarizeArgument(const T& Value, const FArgumentSummaryOptions& Options)
	{
		using FValue = std::remove_cvref_t<T>;
		if constexpr (std::is_same_v<FValue, bool>)
		{
			return Value ? FString("true") : FString("false");
		}
		else if constexpr (std::is_integral_v<FValue>)
		{
			if constexpr (std::is_signed_v<FValue>)
			{
				return FString::Printf("%lld", static_cast<long long>(Value));
			}
			else
			{
				return FString::Printf("%llu", static_cast<unsigned long long>(Value));
			}
		}
		else if constexpr (std::is_enum_v<FValue>)
		{
			return FString::Printf("%lld", static_cast<long long>(Value));
		}
		else if constexpr (std::is_floating_point_v<FValue>)
		{
			return FString::Printf("%g", static_cast<double>(Value));
		}
		else if constexpr (std::is_same_v<FValue, FName>)
		{
			return Value.ToString();
		}
		else if constexpr (std::is_same_v<FValue, FString>)
		{
			return SummaryPrivate::Text(Value, Options);
		}
		else if constexpr (std::is_same_v<FValue, FDateTime>)
		{
			return Value.ToIso8601();
		}
		else if constexpr (std::is_same_v<FValue, TArray<uint8>>)
		{
			return Value.Num() == 1 ? FString("<1 byte>") : FString::Printf("<%d bytes>", Value.Num());
		}
		else if constexpr (SummaryPrivate::TIsArray<FValue>::value)
		{
			constexpr int32 MaxShown = 8;
			FString Result("[");
			for (int32 Index = 0; Index < Value.Num() && Index < MaxShown; ++Index)
			{
				Result += (Index > 0 ? FString(", ") : FString()) + SummarizeArgument(Value[Index], Options);
			}
			if (Value.Num() > MaxShown)
			{
				Result += FString::Printf(", ... %d more", Value.Num() - MaxShown);
			}
			return Result + "]";
		}
		else if constexpr (std::is_pointer_v<FValue> && std::is_base_of_v<UObject, std::remove_cv_t<std::remove_pointer_t<FValue>>>)
		{
			return SummaryPrivate::Object(Value);
		}
		else if constexpr (SummaryPrivate::TIsObjectPtr<FValue>::value)
		{
			return SummaryPrivate::Object(Value.Get());
		}
		else if constexpr (requires { FValue::StaticStruct(); })
		{
			return SummaryPrivate::Struct(FValue::StaticStruct(), &Value, Options);
		}
		else
		{
			return FString("<data>");
		}
	}
}
