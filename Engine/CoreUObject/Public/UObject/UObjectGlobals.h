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

// "Foo_3": a name no other object of that class has had in this process, and that no live
// object inside Outer carries.
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class);

// The live object named Name directly inside Outer (a null outer finds objects that have none:
// packages and class default objects); null when there is none or it is not a Class.
UObject* StaticFindObject(const UClass* Class, UObject* Outer, const FString& Name);
template <typename T>
T* FindObject(UObject* Outer, const FString& Name)
{
	return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name));
}

// Creates an object of Class (T or a subclass) inside Outer (the transient package when null),
// named Name (a unique name when None). Config is applied before PostInitProperties.
// Null, with an Error line, for an abstract or unrelated class.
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

DECLARE_MULTICAST_DELEGATE_OneParam(FPostLoadMapDelegate, UWorld*);
DECLARE_MULTICAST_DELEGATE_OneParam(FPreLoadMapDelegate, const FString&);

// Object-layer events. Each simulated process has its own instances:
// FCoreUObjectDelegates::PostLoadMapWithWorld->AddUObject(this, &UFoo::HandlePostLoadMap).
struct FCoreUObjectDelegates
{
	using FPreLoadMapDelegate = ::FPreLoadMapDelegate;
	using FPostLoadMapDelegate = ::FPostLoadMapDelegate;

	// A map is about to load (its name); the old world still exists.
	static inline TProcessGlobal<::FPreLoadMapDelegate> PreLoadMap;
	// A map has loaded: its world exists, its subsystems are initialised and play has begun
	// (null when the load failed).
	static inline TProcessGlobal<::FPostLoadMapDelegate> PostLoadMapWithWorld;
};

namespace UE::CoreUObject::Private
{
	// Applies the class's configuration (class section, or per-object section) to the object.
	void LoadObjectConfig(UObject* Object);
}
