/*
 * Creates, looks up and ends the subsystems that belong to one outer object. Initialize walks the
 * classes derived from BaseType and makes one instance of each creatable one; during that walk a
 * subsystem may call InitializeDependency to have another made first. SubsystemMap serves lookups,
 * InitializedOrder records who finished first, and Deinitialize runs through it backwards.
 */
#include "Subsystems/SubsystemCollection.h"

#include "EngineLogs.h"
#include "Subsystems/Subsystem.h"

FSubsystemCollectionBase::FSubsystemCollectionBase(UClass* InBaseType) : BaseType(InBaseType)
{
}

FSubsystemCollectionBase::~FSubsystemCollectionBase() = default;

bool FSubsystemCollectionBase::ShouldCreate(const USubsystem& Default, UObject* InOuter) const
{
	return Default.ShouldCreateSubsystem(InOuter);
}

bool FSubsystemCollectionBase::IsCreatable(UClass* Class) const
{
	if (!Class || Class->HasAnyClassFlags(CLASS_Abstract) || !Class->CanBeInstantiated() || !Class->IsChildOf(BaseType))
	{
		return false;
	}
	// The class default object answers, so a class can decline before an instance exists.
	const USubsystem* Default = Cast<USubsystem>(Class->GetDefaultObject());
	return Default && ShouldCreate(*Default, Outer.Get());
}

void FSubsystemCollectionBase::Initialize(UObject* NewOuter)
{
	if (bInitialized || !NewOuter)
	{
		UE_LOG(LogSubsystemCollection, Error, "Initialize: the collection of %s is %s", *BaseType->GetName(), bInitialized ? "already initialised" : "given no owner");
		return;
	}
	Outer = NewOuter;
	bInitialized = true;
	// Opens the window in which InitializeDependency is accepted.
	bPopulating = true;
	TArray<UClass*> Classes;
	GetDerivedClasses(BaseType, Classes, true);
	for (UClass* Class : Classes)
	{
		// The class may already be there, made as a dependency of an earlier one.
		if (!SubsystemMap.Contains(Class) && IsCreatable(Class))
		{
			AddAndInitializeSubsystem(Class);
		}
	}
	bPopulating = false;
}

void FSubsystemCollectionBase::Deinitialize()
{
	if (!bInitialized)
	{
		return;
	}
	// Take the lists first: a subsystem's Deinitialize may still look its peers up, but nothing
	// may be added any more.
	bInitialized = false;
	// Backwards, so a subsystem ends before those it depends on: if B asked for A while
	// initialising, the order is A, B and B ends first.
	for (int32 Index = InitializedOrder.Num() - 1; Index >= 0; --Index)
	{
		USubsystem* Subsystem = InitializedOrder[Index];
		Subsystem->Deinitialize();
	}
	// A separate pass, so that no peer is marked as garbage while others are still deinitialising.
	for (const TObjectPtr<USubsystem>& Subsystem : InitializedOrder)
	{
		Subsystem->MarkAsGarbage();
	}
	InitializedOrder.Empty();
	SubsystemMap.Empty();
	Initializing.Empty();
	Outer.Reset();
}

USubsystem* FSubsystemCollectionBase::AddAndInitializeSubsystem(UClass* Class)
{
	USubsystem* Subsystem = NewObject<USubsystem>(Outer.Get(), Class);
	if (!Subsystem)
	{
		return nullptr;
	}
	// Registered before Initialize runs: a dependency that asks back for this class then finds it
	// in Initializing and is refused, instead of creating a second instance. InitializedOrder is
	// filled afterwards, which puts dependencies ahead.
	SubsystemMap.Add(Class, TObjectPtr<USubsystem>(Subsystem));
	Initializing.Add(Class);
	Subsystem->Initialize(*this);
	Initializing.Remove(Class);
	InitializedOrder.Add(TObjectPtr<USubsystem>(Subsystem));
	return Subsystem;
}

// Returns the instance for the class or a subclass, creating it if needed. Null means a wrong
// class, a call outside Initialize, a cycle, or nothing creatable.
USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
	if (!SubsystemClass || !SubsystemClass->IsChildOf(BaseType))
	{
		UE_LOG(LogSubsystemCollection, Error, "InitializeDependency: %s is not a %s", SubsystemClass ? *SubsystemClass->GetName() : "None", *BaseType->GetName());
		return nullptr;
	}
	if (!bPopulating)
	{
		UE_LOG(LogSubsystemCollection, Error, "InitializeDependency: %s asked for outside the initialisation of the %s collection", *SubsystemClass->GetName(), *BaseType->GetName());
		return nullptr;
	}

	// Already made (or being made): that instance, or the subclass that took the class's place.
	for (const auto& Pair : SubsystemMap)
	{
		if (Pair.Key->IsChildOf(SubsystemClass))
		{
			if (Initializing.Contains(Pair.Key))
			{
				UE_LOG(LogSubsystemCollection, Error, "InitializeDependency: %s is still initialising; dependency cycle refused", *Pair.Key->GetName());
				return nullptr;
			}
			return Pair.Value.Get();
		}
	}

	if (IsCreatable(SubsystemClass))
	{
		return AddAndInitializeSubsystem(SubsystemClass);
	}
	// The class itself cannot be created, for example because it is abstract, so the first
	// creatable subclass stands in.
	TArray<UClass*> Derived;
	GetDerivedClasses(SubsystemClass, Derived, true);
	for (UClass* Class : Derived)
	{
		if (IsCreatable(Class))
		{
			return AddAndInitializeSubsystem(Class);
		}
	}
	UE_LOG(LogSubsystemCollection, Error, "InitializeDependency: no %s is created for %s", *SubsystemClass->GetName(), Outer.IsValid() ? *Outer->GetName() : "None");
	return nullptr;
}

// An exact match wins; otherwise the first subclass in map order is returned, so with several
// subclasses ask for the exact one.
USubsystem* FSubsystemCollectionBase::GetSubsystemInternal(const UClass* SubsystemClass) const
{
	if (!SubsystemClass)
	{
		return nullptr;
	}
	if (const TObjectPtr<USubsystem>* Found = SubsystemMap.Find(SubsystemClass))
	{
		return Found->Get();
	}
	for (const auto& Pair : SubsystemMap)
	{
		if (Pair.Key->IsChildOf(SubsystemClass))
		{
			return Pair.Value.Get();
		}
	}
	return nullptr;
}

TArray<USubsystem*> FSubsystemCollectionBase::GetSubsystemArrayInternal(const UClass* SubsystemClass) const
{
	TArray<USubsystem*> Out;
	for (const auto& Pair : SubsystemMap)
	{
		if (SubsystemClass && Pair.Key->IsChildOf(SubsystemClass))
		{
			Out.Add(Pair.Value.Get());
		}
	}
	return Out;
}
