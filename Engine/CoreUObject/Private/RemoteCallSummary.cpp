/*
 * Describes single values of a remote call's arguments as short text: strings, structures field by
 * field, and objects by path. String fields of a structure go through Text too, so the one
 * bShowText option decides for both whether characters or just a length appear.
 */
#include "UObject/RemoteCallSummary.h"

#include "UObject/AssetRegistry.h"
#include "UObject/Class.h"
#include "UObject/PropertyTypes.h"

namespace UE::Net::SummaryPrivate
{
	FString Text(const FString& Value, const FArgumentSummaryOptions& Options)
	{
		if (!Options.bShowText)
		{
			return FString::Printf("<%d chars>", Value.Len());
		}
		return UE::CoreUObject::Private::QuoteText(Value);
	}

	FString Struct(const UScriptStruct* Struct, const void* Value, const FArgumentSummaryOptions& Options)
	{
		if (!Struct)
		{
			return FString("<data>");
		}
		FString Result("(");
		bool bFirst = true;
		for (const FProperty* Property : Struct->GetProperties())
		{
			const FPropertyType* Type = Property->Type;
			// The placeholder stays for a field with no type or with a type name not listed below,
			// so a new property type is hidden until it is added here.
			FString Shown("<data>");
			if (Type)
			{
				const void* Field = Property->ContainerPtrToValuePtr(const_cast<void*>(Value));
				const FString& TypeName = Type->TypeName;
				if (TypeName == "FString")
				{
					Shown = Text(*static_cast<const FString*>(Field), Options);
				}
				else if (TypeName == "bool" || TypeName == "int" || TypeName == "float" || TypeName == "FName" || TypeName == "enum")
				{
					Shown = Type->ExportText(Field);
				}
				// Containers, nested structures and display text may hold anything: not shown.
			}
			Result += (bFirst ? FString() : FString(", ")) + Property->Name.ToString() + "=" + Shown;
			bFirst = false;
		}
		return Result + ")";
	}

	FString Object(const UObject* Object)
	{
		if (!Object)
		{
			return FString("null");
		}
		// Assets by the path every process knows them by.
		const FSoftObjectPath Path = FAssetRegistry::Get().GetAssetPath(Object);
		// An object the registry has no path for falls back to its own path name.
		return Path.IsNull() ? Object->GetPathName() : Path.ToString();
	}
}
