/*
 * Resolves soft paths to objects or classes and checks them against an expected class, where null
 * accepts any class. Objects may be loaded through the asset registry; classes are just looked up
 * by path.
 */
#include "UObject/SoftObjectPtr.h"

#include "UObject/AssetRegistry.h"
#include "UObject/UObjectGlobals.h"

namespace UE::CoreUObject::Private
{
	UObject* LoadSoftObject(const FSoftObjectPath& Path, const UClass* ExpectedClass)
	{
		UObject* Object = FAssetRegistry::Get().LoadAsset(Path);
		// A null result passes through without another message, since LoadAsset logs its own. An
		// object of the wrong class stays registered; only the caller gets null.
		if (Object && ExpectedClass && !Object->IsA(ExpectedClass))
		{
			UE_LOG(LogUObject, Warning, "Failed to load '%s': it is a %s, not a %s", *Path.ToString(), *Object->GetClass()->GetName(), *ExpectedClass->GetName());
			return nullptr;
		}
		return Object;
	}

	UClass* ResolveSoftClass(const FSoftObjectPath& Path, const UClass* ExpectedClass, bool bWarn)
	{
		if (!Path.IsValid())
		{
			// The null path is an ordinary unset value, so it gives no warning even with bWarn.
			if (bWarn && !Path.IsNull())
			{
				UE_LOG(LogUObject, Warning, "Failed to load class '%s': not a valid class path", *Path.ToString());
			}
			return nullptr;
		}
		UClass* Class = UClass::FindClass(Path.ToString());
		if (!Class)
		{
			if (bWarn)
			{
				UE_LOG(LogUObject, Warning, "Failed to load class '%s': no such class", *Path.ToString());
			}
			return nullptr;
		}
		if (ExpectedClass && !Class->IsChildOf(ExpectedClass))
		{
			if (bWarn)
			{
				UE_LOG(LogUObject, Warning, "Failed to load class '%s': it is not a %s", *Path.ToString(), *ExpectedClass->GetName());
			}
			return nullptr;
		}
		return Class;
	}
}
