#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UClass;
class UWorld;
template <typename T> class TClassBuilder;

namespace UE::CoreUObject::Private
{
	struct FObjectArray;
	class FObjectList;
	void AddStrongRef(UObject* Object);
	void ReleaseStrongRef(UObject* Object);
}

// Base of every engine object.
//
// Lifetime: an object lives while something holds a strong reference to it (TObjectPtr,
// TStrongObjectPtr, the root set, its class's default-object table). Objects that nothing
// references are freed by the next CollectGarbage, which the frame driver runs every frame; raw
// pointers and the outer link do not keep an object alive. MarkAsGarbage makes IsValid false at
// once; the memory stays until the last strong reference goes. Weak pointers observe both.
//
// Rule: the UObject-derived base must be a class's first base, so a TObjectPtr can release an
// object whose type is only forward-declared where the pointer dies.
class UObject
{
public:
	using ThisClass = UObject;
	static UClass* StaticClass();
	static void StaticRegisterReflection(TClassBuilder<UObject>& Builder);

	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	// The outer is a weak back-reference: null once the outer is gone.
	UObject* GetOuter() const;
	UClass* GetClass() const { return Class; }
	FString GetPathName() const;
	// "ClassName Outer.Name"
	FString GetFullName() const;
	bool IsA(const UClass* SomeBase) const;
	template <typename T>
	bool IsA() const { return IsA(T::StaticClass()); }
	UObject* GetTypedOuter(const UClass* Target) const;
	template <typename T>
	T* GetTypedOuter() const { return static_cast<T*>(GetTypedOuter(T::StaticClass())); }
	bool IsInOuter(const UObject* SomeOuter) const;

	virtual UWorld* GetWorld() const;

	bool HasAnyFlags(EObjectFlags Test) const { return (Flags & Test) != 0; }
	void SetFlags(EObjectFlags Add) { Flags = Flags | Add; }
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject); }

	// Marks the object for destruction: IsValid answers false from now on.
	void MarkAsGarbage();
	bool IsGarbage() const { return bMarkedGarbage; }
	// The object is known to the object system and its destruction has not begun.
	bool IsValidLowLevel() const { return Class != nullptr && !bBegunDestroy; }
	void ConditionalBeginDestroy();
	bool HasBegunDestroy() const { return bBegunDestroy; }

	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const { return RootCount > 0; }
	int32 GetRootCount() const { return RootCount; }
	int32 GetStrongRefCount() const { return StrongRefs; }

	// Creates a subobject with a fixed name, owned by this object; call from a constructor and keep
	// the result in a TObjectPtr field.
	template <typename T>
	T* CreateDefaultSubobject(const FName& SubobjectName);

	// Calls a reflected function that takes no arguments; false when the class has none by that name.
	bool CallFunctionByName(const FName& FunctionName);

	// Reads the configured properties from the object's config section again.
	void LoadConfig();
	// The per-object config section ("<ObjectName> <ClassName>"); classes may rename it.
	virtual void OverridePerObjectConfigSection(FString& SectionName) {}
	// Called on an object loaded from an asset, after its properties were read.
	virtual void PostLoad() {}

	const std::shared_ptr<FObjectLifetime>& GetLifetime() const { return Lifetime; }

protected:
	// Called after construction and config, before NewObject returns.
	virtual void PostInitProperties() {}
	// Called once when the object is about to be freed or destroyed; the object is still whole.
	virtual void BeginDestroy() {}

private:
	friend struct UE::CoreUObject::Private::FObjectArray;
	friend class UE::CoreUObject::Private::FObjectList;
	friend void UE::CoreUObject::Private::AddStrongRef(UObject*);
	friend void UE::CoreUObject::Private::ReleaseStrongRef(UObject*);
	friend struct FObjectConstruction;

	FName Name;
	UClass* Class = nullptr;
	std::shared_ptr<FObjectLifetime> OuterLifetime;
	std::shared_ptr<FObjectLifetime> Lifetime;
	UE::CoreUObject::Private::FObjectArray* Owner = nullptr;
	int32 StrongRefs = 0;
	int32 RootCount = 0;
	// Slot in its process's object list; -1 while not listed.
	int32 ObjectIndex = -1;
	EObjectFlags Flags = RF_NoFlags;
	bool bBegunDestroy = false;
	// Mirrors the lifetime block's flag so validity checks need not leave the object.
	bool bMarkedGarbage = false;
	bool bCandidate = false;
};

// True for a non-null object that is not marked for destruction.
inline bool IsValid(const UObject* Object)
{
	return Object && !Object->IsGarbage();
}

template <typename T>
T* Cast(UObject* Object)
{
	return dynamic_cast<T*>(Object);
}

template <typename T>
const T* Cast(const UObject* Object)
{
	return dynamic_cast<const T*>(Object);
}

template <typename T>
T* CastChecked(UObject* Object)
{
	T* Result = dynamic_cast<T*>(Object);
	check(Result);
	return Result;
}

template <typename T>
T* ExactCast(UObject* Object)
{
	return (Object && Object->GetClass() == T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}

uint32 GetTypeHash(const UObject* Object);

#include "UObject/ObjectPtr.h"
