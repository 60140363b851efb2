/*
 * Sends an object argument of a remote call as path text and loads the asset it names on arrival.
 * An empty path stands for null.
 */
#include "Net/NetSerialization.h"

#include "EngineLogs.h"
#include "UObject/AssetRegistry.h"

namespace UE::Net
{
	void SerializeObjectReference(FArchive& Ar, UObject*& Object, const UClass* ExpectedClass)
	{
		if (Ar.IsSaving())
		{
			FString PathText;
			if (Object)
			{
				const FSoftObjectPath Path = FAssetRegistry::Get().GetAssetPath(Object);
				if (Path.IsNull())
				{
					// Only assets exist in every process; anything else would arrive as another object.
					UE_LOG(LogNet, Warning, "Remote call argument %s is not an asset; it travels as its path name and the receiver may not find it", *Object->GetName());
					PathText = Object->GetPathName();
				}
				else
				{
					PathText = Path.ToString();
				}
			}
			Ar << PathText;
			return;
		}

		FString PathText;
		Ar << PathText;
		Object = nullptr;
		// A failed read also yields null, but the archive keeps its error, which tells it apart
		// from a null that was sent.
		if (Ar.IsError() || PathText.IsEmpty())
		{
			return;
		}
		const FSoftObjectPath Path(PathText);
		UObject* Loaded = Path.IsValid() ? FAssetRegistry::Get().LoadAsset(Path) : nullptr;
		if (!Loaded || (ExpectedClass && !Loaded->IsA(ExpectedClass)))
		{
			UE_LOG(LogNet, Warning, "Remote call argument '%s' names no loadable %s", *PathText, ExpectedClass ? *ExpectedClass->GetName() : "object");
			// Without the error, an object that is missing or of the wrong class would look like a
			// null argument.
			Ar.SetError();
			return;
		}
		Object = Loaded;
	}
}
