/*
 * Converts property values to text and back according to their C++ type. The compiler picks a
 * TPropertyTypeTraits specialisation; containers recurse through the traits of their elements, and
 * the text parsing is left to the helpers in UE::CoreUObject::Private. GetPropertyType wraps the
 * chosen traits in an FPropertyType, a table of plain function pointers, so code that holds just a
 * void* and that table can read or write the value. Number, enum, struct and container importers
 * parse into a local and assign it only on success.
 */
#pragma once

#include "CoreMinimal.h"

#include <cmath>
#include <limits>
#include <type_traits>

class UEnum;
class UScriptStruct;

// How a property's value is written as text (config files, struct literals) and read back.
// Specialise TPropertyTypeTraits<T> beside a type to make it importable: ImportText returns false
// for text that is not a valid value and leaves the value unchanged.
template <typename T, typename Enable = void>
struct TPropertyTypeTraits
{
	// Containers test this flag on their element type, so a TArray of an unsupported type is
	// itself unsupported.
	static constexpr bool bSupported = false;
};

// Type-erased operations of one property type.
struct FPropertyType
{
	// Names a family, not an exact type: int8 and uint64 both give "int", and each enum gives
	// "enum".
	FString TypeName;
	// Value must point to an object of the very type the table was built for; the wrappers cast it
	// without a check.
	bool (*ImportText)(const FString& Text, void* Value) = nullptr;
	FString (*ExportText)(const void* Value) = nullptr;
	// Arrays and sets: each config value of the key becomes one element.
	bool bContainer = false;
	// Both container calls stay null unless bContainer is set, which GetPropertyType does for
	// TArray, TSet and TMap.
	void (*ContainerReset)(void* Value) = nullptr;
	bool (*ContainerAddText)(void* Value, const FString& Text) = nullptr;
};

// Returns null for a type without supported traits, so check the result before using it.
template <typename T>
const FPropertyType* GetPropertyType();

namespace UE::CoreUObject::Private
{
	// Splits "(A=1,B=(x,y),C="q,r")" into its top-level items; false when the brackets or quotes
	// do not balance.
	bool SplitStructText(const FString& Text, TArray<FString>& OutItems);
	FString UnquoteText(const FString& Text);
	bool ImportStructText(const UScriptStruct* Struct, const FString& Text, void* Value);
	FString ExportStructText(const UScriptStruct* Struct, const void* Value);
	bool ImportEnumText(const UEnum* Enum, const FString& Text, int64& OutValue);
	FString ExportEnumText(const UEnum* Enum, int64 Value);
	bool ParseBoolText(const FString& Text, bool& Out);
	bool ParseIntegerText(const FString& Text, int64& Out);
	bool ParseUnsignedText(const FString& Text, uint64& Out);
	bool ParseFloatText(const FString& Text, double& Out);
	// Text in double quotes with \" and \\ escaped, as string values are written.
	FString QuoteText(const FString& Text);
	// A name as it is written: bare when it reads back as itself, otherwise quoted (a name with
	// a separator, a bracket, a quote or a backslash, or with leading or trailing blanks).
	FString ExportNameText(const FName& Name);
	// "Text", NSLOCTEXT("Ns", "Key", "Text"), LOCTEXT("Key", "Text") or INVTEXT("Text").
	bool ImportTextLiteral(const FString& Text, FText& Out);
}

template <>
struct TPropertyTypeTraits<bool>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "bool"; }
	static bool ImportText(const FString& Text, bool& Value) { return UE::CoreUObject::Private::ParseBoolText(Text, Value); }
	static FString ExportText(const bool& Value) { return Value ? FString("True") : FString("False"); }
};

// bool counts as integral in C++ but has its own traits above, hence the exclusion.
template <typename T>
struct TPropertyTypeTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "int"; }
	static bool ImportText(const FString& Text, T& Value)
	{
		if constexpr (std::is_signed_v<T>)
		{
			int64 Parsed = 0;
			// The range is checked at 64 bits, before narrowing. For an int8, "200" parses as 200,
			// exceeds 127 and is refused; casting first would have wrapped it to -56.
			if (!UE::CoreUObject::Private::ParseIntegerText(Text, Parsed) || Parsed < static_cast<int64>(std::numeric_limits<T>::min()) || Parsed > static_cast<int64>(std::numeric_limits<T>::max()))
			{
				return false;
			}
			Value = static_cast<T>(Parsed);
		}
		else
		{
			// Unsigned types need their own parse because the upper half of uint64 does not fit in
			// an int64.
			uint64 Parsed = 0;
			if (!UE::CoreUObject::Private::ParseUnsignedText(Text, Parsed) || Parsed > static_cast<uint64>(std::numeric_limits<T>::max()))
			{
				return false;
			}
			Value = static_cast<T>(Parsed);
		}
		return true;
	}
	static FString ExportText(const T& Value)
	{
		if constexpr (std::is_signed_v<T>)
		{
			// Widening first lets one call serve all signed widths.
			return LexToString(static_cast<int64>(Value));
		}
		else
		{
			return LexToString(static_cast<uint64>(Value));
		}
	}
};

template <typename T>
struct TPropertyTypeTraits<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "float"; }
	static bool ImportText(const FString& Text, T& Value)
	{
		// Parsing as double keeps a float overflow visible: 1e39 is finite here, but lies above
		// float's maximum of about 3.4e38 and is refused.
		double Parsed = 0;
		// Beyond the type's range the value would become an infinity, which no setting holds.
		if (!UE::CoreUObject::Private::ParseFloatText(Text, Parsed) || std::fabs(Parsed) > static_cast<double>(std::numeric_limits<T>::max()))
		{
			return false;
		}
		Value = static_cast<T>(Parsed);
		return true;
	}
	static FString ExportText(const T& Value) { return FString::Printf("%g", static_cast<double>(Value)); }
};

template <>
struct TPropertyTypeTraits<FString>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FString"; }
	// Reports success for any text, quoted or bare.
	static bool ImportText(const FString& Text, FString& Value) { Value = UE::CoreUObject::Private::UnquoteText(Text); return true; }
	// The quotes keep a string whole inside a list: the single element a,b is written as ("a,b"),
	// so its comma does not split it.
	static FString ExportText(const FString& Value) { return UE::CoreUObject::Private::QuoteText(Value); }
};

template <>
struct TPropertyTypeTraits<FName>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FName"; }
	static bool ImportText(const FString& Text, FName& Value) { Value = FName(UE::CoreUObject::Private::UnquoteText(Text)); return true; }
	static FString ExportText(const FName& Value) { return UE::CoreUObject::Private::ExportNameText(Value); }
};

template <>
struct TPropertyTypeTraits<FText>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FText"; }
	static bool ImportText(const FString& Text, FText& Value) { return UE::CoreUObject::Private::ImportTextLiteral(Text, Value); }
	// Writes the display string alone; a namespace and key read from NSLOCTEXT are not part of the
	// output.
	static FString ExportText(const FText& Value) { return UE::CoreUObject::Private::QuoteText(Value.ToString()); }
};

// Enumerations registered with IMPLEMENT_UENUM import by value name, others by number.
template <typename T>
UEnum* StaticEnum();

template <typename T>
struct TPropertyTypeTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "enum"; }
	static bool ImportText(const FString& Text, T& Value)
	{
		using FUnderlying = std::underlying_type_t<T>;
		int64 Parsed = 0;
		// The helper works in int64 for all enums, so the result still has to be checked against
		// the enum's own underlying type.
		if (!UE::CoreUObject::Private::ImportEnumText(StaticEnum<T>(), Text, Parsed))
		{
			return false;
		}
		bool bFits = false;
		if constexpr (std::is_signed_v<FUnderlying>)
		{
			bFits = Parsed >= static_cast<int64>(std::numeric_limits<FUnderlying>::min()) && Parsed <= static_cast<int64>(std::numeric_limits<FUnderlying>::max());
		}
		else
		{
			// The sign is tested first because casting a negative number to uint64 gives a huge
			// positive one, which a uint64 enum would accept. With a uint8 enum, 255 passes while
			// 256 and -1 are refused.
			bFits = Parsed >= 0 && static_cast<uint64>(Parsed) <= static_cast<uint64>(std::numeric_limits<FUnderlying>::max());
		}
		if (!bFits)
		{
			return false;
		}
		Value = static_cast<T>(Parsed);
		return true;
	}
	static FString ExportText(const T& Value) { return UE::CoreUObject::Private::ExportEnumText(StaticEnum<T>(), static_cast<int64>(Value)); }
};

// Reflected structures (DECLARE_USTRUCT) import from "(Field=Value,...)".
template <typename T>
struct TPropertyTypeTraits<T, std::enable_if_t<std::is_class_v<T> && requires { T::StaticStruct(); }>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "struct"; }
	static bool ImportText(const FString& Text, T& Value)
	{
		// Starts from the present value, not a default one, and works on a copy, so fields written
		// before a later one fails never reach Value.
		T Parsed = Value;
		if (!UE::CoreUObject::Private::ImportStructText(T::StaticStruct(), Text, &Parsed))
		{
			return false;
		}
		Value = std::move(Parsed);
		return true;
	}
	static FString ExportText(const T& Value) { return UE::CoreUObject::Private::ExportStructText(T::StaticStruct(), &Value); }
};

template <typename T>
struct TContainerPropertyTraits
{
	static constexpr bool bContainer = false;
};

// Applies when the element type is supported, and so nests: TArray<TArray<int32>> resolves through
// the inner array's traits.
template <typename T>
struct TPropertyTypeTraits<TArray<T>, std::enable_if_t<TPropertyTypeTraits<T>::bSupported>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "TArray"; }
	static bool ImportText(const FString& Text, TArray<T>& Value)
	{
		// "(a,b,c)" as inside a struct literal.
		TArray<FString> Items;
		if (!UE::CoreUObject::Private::SplitStructText(Text, Items))
		{
			return false;
		}
		// Collects the elements apart from Value: one bad item rejects the whole list, and a good
		// list replaces the old contents instead of adding to them.
		TArray<T> Parsed;
		for (const FString& Item : Items)
		{
			T Element{};
			if (!TPropertyTypeTraits<T>::ImportText(Item, Element))
			{
				return false;
			}
			Parsed.Add(std::move(Element));
		}
		Value = std::move(Parsed);
		return true;
	}
	static FString ExportText(const TArray<T>& Value)
	{
		TArray<FString> Items;
		for (const T& Element : Value)
		{
			Items.Add(TPropertyTypeTraits<T>::ExportText(Element));
		}
		// Elements 1, 2 and 3 give "(1,2,3)"; an empty array gives "()".
		return FString("(") + FString::Join(Items, ",") + ")";
	}
	// Offering both Reset and AddText is what makes GetPropertyType treat a type as a container.
	// AddText appends a single element, whereas ImportText replaces the array.
	static void Reset(TArray<T>& Value) { Value.Reset(); }
	static bool AddText(TArray<T>& Value, const FString& Text)
	{
		T Element{};
		if (!TPropertyTypeTraits<T>::ImportText(Text, Element))
		{
			return false;
		}
		Value.Add(std::move(Element));
		return true;
	}
};

template <typename T>
struct TPropertyTypeTraits<TSet<T>, std::enable_if_t<TPropertyTypeTraits<T>::bSupported>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "TSet"; }
	static bool ImportText(const FString& Text, TSet<T>& Value)
	{
		// Uses the array form of the text, then builds the set from it, so repeated items
		// collapse: "(1,1,2)" leaves two elements.
		TArray<T> Items;
		if (!TPropertyTypeTraits<TArray<T>>::ImportText(Text, Items))
		{
			return false;
		}
		Value = TSet<T>(Items);
		return true;
	}
	static FString ExportText(const TSet<T>& Value) { return TPropertyTypeTraits<TArray<T>>::ExportText(Value.Array()); }
	static void Reset(TSet<T>& Value) { Value.Reset(); }
	static bool AddText(TSet<T>& Value, const FString& Text)
	{
		T Element{};
		if (!TPropertyTypeTraits<T>::ImportText(Text, Element))
		{
			return false;
		}
		Value.Add(Element);
		return true;
	}
};

// "((Key,Value),(Key,Value))". As a config container each value is one "(Key,Value)" pair (or a
// whole map, whose pairs are all added); a later pair replaces an earlier one with the same key.
template <typename K, typename V>
struct TPropertyTypeTraits<TMap<K, V>, std::enable_if_t<TPropertyTypeTraits<K>::bSupported && TPropertyTypeTraits<V>::bSupported>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "TMap"; }
	static bool ImportText(const FString& Text, TMap<K, V>& Value)
	{
		TMap<K, V> Parsed;
		// Starts from an empty map and passes false, so the text is read as a list of pairs and
		// never as one bare pair.
		if (!AddText(Parsed, Text, false))
		{
			return false;
		}
		Value = std::move(Parsed);
		return true;
	}
	static FString ExportText(const TMap<K, V>& Value)
	{
		TArray<FString> Items;
		for (const auto& Pair : Value)
		{
			// A map of A to 1 and B to 2 becomes "((A,1),(B,2))".
			Items.Add(FString("(") + TPropertyTypeTraits<K>::ExportText(Pair.Key) + "," + TPropertyTypeTraits<V>::ExportText(Pair.Value) + ")");
		}
		return FString("(") + FString::Join(Items, ",") + ")";
	}
	static void Reset(TMap<K, V>& Value) { Value.Reset(); }
	static bool AddText(TMap<K, V>& Value, const FString& Text) { return AddText(Value, Text, true); }

private:
	static bool AddText(TMap<K, V>& Value, const FString& Text, bool bAllowSinglePair)
	{
		TArray<FString> Items;
		if (!UE::CoreUObject::Private::SplitStructText(Text, Items))
		{
			return false;
		}
		// Tells one pair from a whole map. "(A,1)" splits into A and 1, two items with no opening
		// bracket on the first, so it is a pair. "((A,1),(B,2))" also splits into two items, but
		// the first is "(A,1)", so each item is read as a pair of its own.
		const bool bSinglePair = bAllowSinglePair && Items.Num() == 2 && !Items[0].StartsWith("(");
		// Begins with the existing entries so that new pairs add to them; a failure part-way drops
		// the copy and leaves Value as it was.
		TMap<K, V> Parsed = Value;
		if (bSinglePair)
		{
			if (!ImportPair(Items[0], Items[1], Parsed))
			{
				return false;
			}
		}
		else
		{
			for (const FString& Item : Items)
			{
				TArray<FString> PairItems;
				// The order of these tests matters: PairItems is indexed only after the split has
				// succeeded and given exactly two items.
				if (!UE::CoreUObject::Private::SplitStructText(Item, PairItems) || PairItems.Num() != 2 || !ImportPair(PairItems[0], PairItems[1], Parsed))
				{
					return false;
				}
			}
		}
		Value = std::move(Parsed);
		return true;
	}
	static bool ImportPair(const FString& KeyText, const FString& ValueText, TMap<K, V>& Out)
	{
		K Key{};
		V Element{};
		// Key and value must both parse before the map is touched.
		if (!TPropertyTypeTraits<K>::ImportText(KeyText, Key) || !TPropertyTypeTraits<V>::ImportText(ValueText, Element))
		{
			return false;
		}
		Out.Add(Key, std::move(Element));
		return true;
	}
};

template <typename T>
const FPropertyType* GetPropertyType()
{
	using FTraits = TPropertyTypeTraits<T>;
	// The branch not taken is discarded at compile time, which is needed because the primary
	// template has no Name, ImportText or ExportText to call.
	if constexpr (!FTraits::bSupported)
	{
		return nullptr;
	}
	else
	{
		// Built once per T on first use, in a way the language makes thread-safe, and kept until
		// the program ends, so callers may hold on to the returned pointer.
		static const FPropertyType Type = []
		{
			FPropertyType Result;
			Result.TypeName = FTraits::Name();
			// The lambdas capture nothing, so they convert to the plain function pointers the
			// table stores; T survives only in the casts inside them.
			Result.ImportText = [](const FString& Text, void* Value) { return FTraits::ImportText(Text, *static_cast<T*>(Value)); };
			Result.ExportText = [](const void* Value) { return FTraits::ExportText(*static_cast<const T*>(Value)); };
			// Detects a container by whether these two calls compile, so a new container type
			// needs just Reset and a two-argument AddText in its traits.
			if constexpr (requires(T& V, const FString& S) { FTraits::Reset(V); FTraits::AddText(V, S); })
			{
				Result.bContainer = true;
				Result.ContainerReset = [](void* Value) { FTraits::Reset(*static_cast<T*>(Value)); };
				Result.ContainerAddText = [](void* Value, const FString& Text) { return FTraits::AddText(*static_cast<T*>(Value), Text); };
			}
			return Result;
		}();
		return &Type;
	}
}
