#pragma once

#include "CoreUObject.h"

class USubsystem;

// The subsystems of one owner. Initialize creates an instance of every non-abstract class derived
// from the collection's base type whose default object agrees (ShouldCreateSubsystem), in class
// registration order, and initialises each; a subsystem that needs another one started first says
// so with InitializeDependency. Deinitialize runs in reverse order of completed initialisation.
// The collection holds its subsystems strongly; they see their owner only through their outer.
class FSubsystemCollectionBase
{
public:
	FSubsystemCollectionBase(const FSubsystemCollectionBase&) = delete;
	FSubsystemCollectionBase& operator=(const FSubsystemCollectionBase&) = delete;

	// Initialises that subsystem now, before the caller goes on, and returns it. When the class
	// itself is not created for this owner, the first created subclass stands in for it. Null,
	// with an Error line, outside initialisation, for a class of another collection, for a class
	// that no instance can stand for, and for a dependency cycle (the class is still initialising).
	USubsystem* InitializeDependency(UClass* SubsystemClass);
	template <typename T>
	T* InitializeDependency()
	{
		return Cast<T>(InitializeDependency(T::StaticClass()));
	}

	// The instance of that class, or of the subclass that replaced it; null when there is none.
	USubsystem* GetSubsystemInternal(const UClass* SubsystemClass) const;
	// Every instance of that class or its subclasses, in creation order.
	TArray<USubsystem*> GetSubsystemArrayInternal(const UClass* SubsystemClass) const;

	void Initialize(UObject* NewOuter);
	void Deinitialize();
	bool IsInitialized() const { return bInitialized; }
	UObject* GetOuter() const { return Outer.Get(); }
	UClass* GetBaseType() const { return BaseType; }

protected:
	explicit FSubsystemCollectionBase(UClass* InBaseType);
	virtual ~FSubsystemCollectionBase();

	// Whether an instance of the class of Default is made for Outer. By default the default
	// object's ShouldCreateSubsystem decides; collections may add their own conditions.
	virtual bool ShouldCreate(const USubsystem& Default, UObject* InOuter) const;

private:
	bool IsCreatable(UClass* Class) const;
	USubsystem* AddAndInitializeSubsystem(UClass* Class);

	UClass* BaseType = nullptr;
	TWeakObjectPtr<UObject> Outer;
	// Every instance by its exact class, in creation order (those still initialising included).
	TMap<const UClass*, TObjectPtr<USubsystem>> SubsystemMap;
	// Completed initialisations, in order; Deinitialize walks it backwards.
	TArray<TObjectPtr<USubsystem>> InitializedOrder;
	TSet<const UClass*> Initializing;
	bool bPopulating = false;
	bool bInitialized = false;
};

template <typename TBaseType>
class FSubsystemCollection : public FSubsystemCollectionBase
{
public:
	FSubsystemCollection() : FSubsystemCollectionBase(TBaseType::StaticClass()) {}

	template <typename T>
	T* GetSubsystem() const
	{
		static_assert(std::is_base_of_v<TBaseType, T>, "T is not a subsystem of this collection");
		return Cast<T>(GetSubsystemInternal(T::StaticClass()));
	}
	template <typename T>
	TArray<T*> GetSubsystemArray() const
	{
		TArray<T*> Out;
		for (USubsystem* Subsystem : GetSubsystemArrayInternal(T::StaticClass()))
		{
			Out.Add(static_cast<T*>(Subsystem));
		}
		return Out;
	}
};
