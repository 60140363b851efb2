#pragma once

#include "UObject/Class.h"
#include "UObject/Object.h"

DECLARE_LOG_CATEGORY_EXTERN(LogUObject, Log, All);

// The construction in progress: UObject's constructor reads it so that a class's own
// constructor already knows its name, outer and class.
struct FObjectConstruction
{
	UClass* Class = nullptr;
	UObject* Outer = nullptr;
	FName Name;
	EObjectFlags Flags = RF_NoFlags;

	static UObject* Construct(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);
};

// The outer of objects that belong to nothing in particular (one per process, rooted).
UObject* GetTransientPackage();

// "Foo_3": a name no other object of that class has had in this process.
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class);

// Creates an object of Class (T or a subclass). Config is applied before PostInitProperties.
// Null, with an Error line, for a null, abstract or unrelated class.
template <typename T>
T* NewObject(UObject* Outer = nullptr, UClass* Class = nullptr, FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags)
{
	UClass* Target = Class ? Class : T::StaticClass();
	if (!Target->IsChildOf(T::StaticClass()))
	{
		UE_LOG(LogUObject, Error, "NewObject: class %s is not a %s", *Target->GetName(), *T::StaticClass()->GetName());
		return nullptr;
	}
	return static_cast<T*>(FObjectConstruction::Construct(Target, Outer, Name, Flags));
}

template <typename T>
T* UObject::CreateDefaultSubobject(const FName& SubobjectName)
{
	return static_cast<T*>(FObjectConstruction::Construct(T::StaticClass(), this, SubobjectName, RF_DefaultSubObject));
}

template <typename T>
const T* GetDefault()
{
	return static_cast<const T*>(T::StaticClass()->GetDefaultObject());
}

template <typename T>
T* GetMutableDefault()
{
	return static_cast<T*>(T::StaticClass()->GetDefaultObject());
}

// Frees every object of the current process that nothing references any more. The frame
// driver calls it once per frame.
void CollectGarbage();
// Live objects of the current process (for tests that prove nothing accumulates).
int32 GetNumLiveObjects();
int32 GetNumRootedObjects();
template <typename T>
TArray<T*> GetObjectsOfClass();
TArray<UObject*> GetObjectsOfClass(const UClass* Class);

template <typename T>
TArray<T*> GetObjectsOfClass()
{
	TArray<T*> Out;
	for (UObject* Object : GetObjectsOfClass(T::StaticClass()))
	{
		Out.Add(static_cast<T*>(Object));
	}
	return Out;
}

// Minimal package object, the outer of transient objects.
class UPackage : public UObject
{
	DECLARE_UCLASS(UPackage, UObject)
};

namespace UE::CoreUObject::Private
{
	// Applies the class's configuration (class section, or per-object section) to the object.
	void LoadObjectConfig(UObject* Object);
}
