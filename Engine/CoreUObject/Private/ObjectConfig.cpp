#include "UObject/UObjectGlobals.h"

#include "Misc/ConfigCacheIni.h"

namespace
{
	// Imports every config property of Class that the section names. Scalars take the key's last
	// value; containers are emptied and take every value in order. A value that does not import
	// leaves the field (or, in a container, that element) out, with one Warning.
	void ApplyConfigSection(UObject* Object, const UClass* Class, const FString& FileName, const FString& SectionName)
	{
		const FConfigSection* Section = FConfigCacheIni::Get().GetSection(SectionName, FileName);
		if (!Section || Section->IsEmpty())
		{
			return;
		}
		for (const FProperty* Property : Class->GetProperties())
		{
			if (!Property->HasAnyPropertyFlags(CPF_Config))
			{
				continue;
			}
			const FString Key = Property->Name.ToString();
			const TArray<FString>* Values = Section->FindValues(Key);
			if (!Values || Values->IsEmpty())
			{
				continue;
			}
			const FPropertyType* Type = Property->Type;
			if (!Type)
			{
				UE_LOG(LogUObject, Warning, "Config %s [%s]: %s of %s has a type that cannot be read from text", *FileName, *SectionName, *Key, *Class->GetName());
				continue;
			}
			void* Address = Property->ContainerPtrToValuePtr(Object);
			if (Type->bContainer)
			{
				Type->ContainerReset(Address);
				for (const FString& Value : *Values)
				{
					if (!Type->ContainerAddText(Address, Value))
					{
						UE_LOG(LogUObject, Warning, "Config %s [%s]: invalid value \"%s\" for %s", *FileName, *SectionName, *Value, *Key);
					}
				}
			}
			else if (!Type->ImportText(Values->Last(), Address))
			{
				UE_LOG(LogUObject, Warning, "Config %s [%s]: invalid value \"%s\" for %s", *FileName, *SectionName, *Values->Last(), *Key);
			}
		}
	}
}

namespace UE::CoreUObject::Private
{
	void LoadObjectConfig(UObject* Object)
	{
		UClass* Class = Object ? Object->GetClass() : nullptr;
		if (!Class || !Class->HasAnyClassFlags(CLASS_Config | CLASS_PerObjectConfig))
		{
			return;
		}
		// The class sections from the top-most configurable class down, so a subclass's section
		// overrides what its base's section set, as the class defaults would pass it on.
		TArray<const UClass*> Chain;
		for (const UClass* C = Class; C && C->HasAnyClassFlags(CLASS_Config | CLASS_PerObjectConfig); C = C->GetSuperClass())
		{
			Chain.Add(C);
		}
		for (int32 Index = Chain.Num() - 1; Index >= 0; --Index)
		{
			ApplyConfigSection(Object, Chain[Index], Chain[Index]->GetConfigName().ToString(), Chain[Index]->GetConfigSectionName());
		}
		if (Class->HasAnyClassFlags(CLASS_PerObjectConfig) && !Object->HasAnyFlags(RF_ClassDefaultObject))
		{
			FString SectionName = Object->GetName() + " " + Class->GetName();
			Object->OverridePerObjectConfigSection(SectionName);
			ApplyConfigSection(Object, Class, Class->GetConfigName().ToString(), SectionName);
		}
	}
}
