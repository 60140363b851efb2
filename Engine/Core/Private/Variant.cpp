/*
 * Names the variant types and serializes a variant as its type number followed by its value. One
 * operator serves both saving and loading, so the order of the two fields is the stored format. A
 * failed load leaves the variant empty, with neither a type nor a value from the broken data.
 */
#include "Misc/Variant.h"

const char* LexToString(EVariantTypes Type)
{
	switch (Type)
	{
	case EVariantTypes::Empty: return "Empty";
	case EVariantTypes::Bool: return "Bool";
	case EVariantTypes::Int8: return "Int8";
	case EVariantTypes::Int16: return "Int16";
	case EVariantTypes::Int32: return "Int32";
	case EVariantTypes::Int64: return "Int64";
	case EVariantTypes::UInt8: return "UInt8";
	case EVariantTypes::UInt16: return "UInt16";
	case EVariantTypes::UInt32: return "UInt32";
	case EVariantTypes::UInt64: return "UInt64";
	case EVariantTypes::Float: return "Float";
	case EVariantTypes::Double: return "Double";
	case EVariantTypes::String: return "String";
	case EVariantTypes::Name: return "Name";
	case EVariantTypes::ByteArray: return "ByteArray";
	case EVariantTypes::DateTime: return "DateTime";
	case EVariantTypes::Timespan: return "Timespan";
	case EVariantTypes::Custom: return "Custom";
	}
	// Reached by numbers outside the list, which a loaded variant can hold.
	return "Unknown";
}

FArchive& operator<<(FArchive& Ar, FVariant& Variant)
{
	// The local gives the archive an int32 to write from or read into; the variant's own type
	// changes only when loading.
	int32 Type = static_cast<int32>(Variant.Type);
	Ar << Type;
	Ar << Variant.Value;
	if (Ar.IsLoading())
	{
		// An unknown type number is kept as it is: custom types carry game-defined numbers.
		Variant.Type = Ar.IsError() ? EVariantTypes::Empty : static_cast<EVariantTypes>(Type);
		if (Ar.IsError())
		{
			Variant.Value.Reset();
		}
	}
	return Ar;
}
