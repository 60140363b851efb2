#include "UObject/Object.h"

#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

DEFINE_LOG_CATEGORY(LogUObject);

namespace UE::CoreUObject::Private
{
	// Every object of one process, and those that may have lost their last reference.
	// Objects by (outer, name), for unique names and FindObject. The outer is identified by its
	// lifetime record, which its inner objects keep alive, so a freed outer's address being reused
	// cannot mix up two outers.
	struct FObjectNameKey
	{
		const FObjectLifetime* Outer;
		FName Name;
		friend bool operator==(const FObjectNameKey& A, const FObjectNameKey& B) { return A.Outer == B.Outer && A.Name == B.Name; }
	};
	struct FObjectNameKeyHash
	{
		std::size_t operator()(const FObjectNameKey& Key) const { return HashCombine(GetTypeHash(Key.Outer), GetTypeHash(Key.Name)); }
	};

	// Live objects in creation order, each knowing its slot. A freed object leaves an empty slot;
	// the list closes its gaps, order kept, once they outnumber the live objects.
	class FObjectList
	{
	public:
		int32 Num() const { return NumLive; }

		void Add(UObject* Object)
		{
			Object->ObjectIndex = static_cast<int32>(Slots.size());
			Slots.push_back(Object);
			++NumLive;
		}

		void Remove(UObject* Object)
		{
			check(Object->ObjectIndex >= 0 && Slots[Object->ObjectIndex] == Object);
			Slots[Object->ObjectIndex] = nullptr;
			Object->ObjectIndex = -1;
			--NumLive;
			while (!Slots.empty() && !Slots.back())
			{
				Slots.pop_back();
			}
			if (Slots.size() >= 32 && static_cast<std::size_t>(NumLive) * 2 < Slots.size())
			{
				Compact();
			}
		}

		void Empty()
		{
			for (UObject* Object : Slots)
			{
				if (Object)
				{
					Object->ObjectIndex = -1;
				}
			}
			Slots.clear();
			NumLive = 0;
		}

		template <typename FunctionType>
		void ForEach(FunctionType&& Function) const
		{
			for (UObject* Object : Slots)
			{
				if (Object)
				{
					Function(Object);
				}
			}
		}

	private:
		void Compact()
		{
			std::size_t Out = 0;
			for (UObject* Object : Slots)
			{
				if (Object)
				{
					Object->ObjectIndex = static_cast<int32>(Out);
					Slots[Out++] = Object;
				}
			}
			Slots.resize(Out);
		}

		std::vector<UObject*> Slots;
		int32 NumLive = 0;
	};

	// Small blocks carved from chunks and reused through a free list, so that an index with one
	// entry per object does not cost an allocation per object. Chunks go with the pool.
	class FBlockPool
	{
	public:
		static constexpr std::size_t BlockSize = 64;

		FBlockPool() = default;
		FBlockPool(const FBlockPool&) = delete;
		FBlockPool& operator=(const FBlockPool&) = delete;

		void* Allocate()
		{
			if (!FreeList)
			{
				Chunks.push_back(std::make_unique<FBlock[]>(BlocksPerChunk));
				FBlock* Chunk = Chunks.back().get();
				for (std::size_t Index = BlocksPerChunk; Index-- > 0;)
				{
					Chunk[Index].Next = FreeList;
					FreeList = &Chunk[Index];
				}
			}
			FBlock* Block = FreeList;
			FreeList = Block->Next;
			return Block;
		}

		void Free(void* Pointer)
		{
			FBlock* Block = static_cast<FBlock*>(Pointer);
			Block->Next = FreeList;
			FreeList = Block;
		}

	private:
		union FBlock
		{
			FBlock* Next;
			alignas(std::max_align_t) unsigned char Bytes[BlockSize];
		};
		static constexpr std::size_t BlocksPerChunk = 32;
		std::vector<std::unique_ptr<FBlock[]>> Chunks;
		FBlock* FreeList = nullptr;
	};

	// Serves single small items from a pool and anything else (bucket arrays) from the heap.
	template <typename T>
	struct TPoolAllocator
	{
		using value_type = T;
		static constexpr bool bPooled = sizeof(T) <= FBlockPool::BlockSize && alignof(T) <= alignof(std::max_align_t);

		explicit TPoolAllocator(FBlockPool& InPool) : Pool(&InPool) {}
		template <typename U>
		TPoolAllocator(const TPoolAllocator<U>& Other) : Pool(Other.Pool) {}

		T* allocate(std::size_t Count)
		{
			if (bPooled && Count == 1)
			{
				return static_cast<T*>(Pool->Allocate());
			}
			return std::allocator<T>().allocate(Count);
		}
		void deallocate(T* Pointer, std::size_t Count)
		{
			if (bPooled && Count == 1)
			{
				Pool->Free(Pointer);
				return;
			}
			std::allocator<T>().deallocate(Pointer, Count);
		}
		template <typename U>
		friend bool operator==(const TPoolAllocator& A, const TPoolAllocator<U>& B) { return A.Pool == B.Pool; }

		FBlockPool* Pool;
	};

	struct FObjectArray
	{
		FObjectList Objects;
		// Declared before the by-name index, which keeps its entries in it.
		FBlockPool NamePool;
		std::vector<UObject*> Candidates;
		// The buffer of the last collection's batch, kept for its capacity.
		std::vector<UObject*> SpareBatch;
		std::unordered_map<const UClass*, int32> NameCounters;
		using FNameEntry = std::pair<const FObjectNameKey, UObject*>;
		std::unordered_multimap<FObjectNameKey, UObject*, FObjectNameKeyHash, std::equal_to<FObjectNameKey>, TPoolAllocator<FNameEntry>> ObjectsByName{
			0, FObjectNameKeyHash(), std::equal_to<FObjectNameKey>(), TPoolAllocator<FNameEntry>(NamePool)};
		bool bTearingDown = false;

		static FObjectNameKey NameKey(const UObject* Object) { return FObjectNameKey{Object->OuterLifetime.get(), Object->Name}; }

		void Track(UObject* Object)
		{
			Objects.Add(Object);
			ObjectsByName.emplace(NameKey(Object), Object);
			AddCandidate(Object);
		}

		void Untrack(UObject* Object)
		{
			Objects.Remove(Object);
			const auto Range = ObjectsByName.equal_range(NameKey(Object));
			for (auto It = Range.first; It != Range.second; ++It)
			{
				if (It->second == Object)
				{
					ObjectsByName.erase(It);
					break;
				}
			}
		}

		UObject* FindByName(const FObjectLifetime* Outer, const FName& Name) const
		{
			const auto Range = ObjectsByName.equal_range(FObjectNameKey{Outer, Name});
			for (auto It = Range.first; It != Range.second; ++It)
			{
				if (!It->second->IsGarbage())
				{
					return It->second;
				}
			}
			return nullptr;
		}

		~FObjectArray()
		{
			// Process end: every object goes, referenced or not. References between them are not
			// released one by one (ReleaseStrongRef is a no-op from here on).
			bTearingDown = true;
			std::vector<UObject*> All;
			All.reserve(static_cast<std::size_t>(Objects.Num()));
			Objects.ForEach([&All](UObject* Object) { All.push_back(Object); });
			// Newest first, so an object goes before the objects it was built from.
			std::reverse(All.begin(), All.end());
			for (UObject* Object : All)
			{
				Object->ConditionalBeginDestroy();
			}
			for (UObject* Object : All)
			{
				Object->Lifetime->Object = nullptr;
			}
			Objects.Empty();
			ObjectsByName.clear();
			for (UObject* Object : All)
			{
				delete Object;
			}
		}

		void AddCandidate(UObject* Object)
		{
			if (!Object->bCandidate)
			{
				Object->bCandidate = true;
				Candidates.push_back(Object);
			}
		}

		void Free(UObject* Object)
		{
			Untrack(Object);
			Object->ConditionalBeginDestroy();
			Object->Lifetime->Object = nullptr;
			delete Object;
		}

		void Collect()
		{
			// The two lists trade buffers batch by batch and keep them, so that marking candidates
			// does not grow a fresh list from nothing after every collection. A collection started
			// from inside this one finds the spare gone and uses its own.
			if (Candidates.empty())
			{
				return;
			}
			std::vector<UObject*> Batch = std::move(SpareBatch);
			while (!Candidates.empty())
			{
				Batch.clear();
				Batch.swap(Candidates);
				for (UObject* Object : Batch)
				{
					Object->bCandidate = false;
					if (Object->StrongRefs == 0 && Object->RootCount == 0)
					{
						Free(Object);
					}
				}
			}
			Batch.clear();
			if (Batch.capacity() > SpareBatch.capacity())
			{
				SpareBatch = std::move(Batch);
			}
		}
	};

	// Null while the current process is tearing its objects down.
	FObjectArray* FindObjectArray()
	{
		FProcessContext& Process = FProcessContext::Current();
		FObjectArray* Array = Process.Find<FObjectArray>();
		if (!Array && Process.IsShuttingDown())
		{
			return nullptr;
		}
		return Array ? Array : &Process.Get<FObjectArray>();
	}

	bool IsTearingDown(const UObject* Object)
	{
		const FProcessContext& Process = FProcessContext::Current();
		return Process.IsShuttingDown() && !const_cast<FProcessContext&>(Process).Find<FObjectArray>();
	}

	void AddStrongRef(UObject* Object)
	{
		++Object->StrongRefs;
	}

	void ReleaseStrongRef(UObject* Object)
	{
		if (IsTearingDown(Object) || (Object->Owner && Object->Owner->bTearingDown))
		{
			return;
		}
		check(Object->StrongRefs > 0);
		if (--Object->StrongRefs == 0 && Object->RootCount == 0 && Object->Owner)
		{
			Object->Owner->AddCandidate(Object);
		}
	}

	// Class default objects of one process, kept alive for the process's life.
	struct FClassDefaults
	{
		std::unordered_map<const UClass*, TObjectPtr<UObject>> Defaults;
		TObjectPtr<UObject> TransientPackage;
		// Classes whose default object is being built, to refuse one that asks for itself.
		std::unordered_set<const UClass*> Constructing;
	};
}

using namespace UE::CoreUObject::Private;

namespace
{
	thread_local FObjectConstruction* GConstruction = nullptr;

}

UClass* UObject::StaticClass()
{
	static UClass* Registered = []
	{
		UClass* NewClass = new UClass();
		FReflectionRegistry::SetClassInfo(NewClass, "UObject", "/Script/CoreUObject", nullptr, CLASS_None);
		NewClass->Factory = &MakeFactoryObject<UObject>;
		return FReflectionRegistry::RegisterClass(NewClass);
	}();
	return Registered;
}

void UObject::StaticRegisterReflection(TClassBuilder<UObject>&)
{
}

UObject::UObject() : Lifetime(std::make_shared<FObjectLifetime>())
{
	Lifetime->Object = this;
	if (FObjectConstruction* Construction = GConstruction)
	{
		GConstruction = nullptr;
		Name = Construction->Name;
		Class = Construction->Class;
		Flags = Construction->Flags;
		if (Construction->Outer)
		{
			OuterLifetime = Construction->Outer->Lifetime;
		}
	}
	else
	{
		// Built without NewObject (a test's stack object): it has a class but belongs to whoever
		// built it, so the collector neither tracks nor frees it.
		Class = UObject::StaticClass();
		return;
	}
	Owner = FindObjectArray();
	if (Owner)
	{
		Owner->Track(this);
	}
}

UObject::~UObject()
{
	if (Lifetime->Object == this)
	{
		Lifetime->Object = nullptr;
	}
	if (Owner && !Owner->bTearingDown && ObjectIndex >= 0)
	{
		// Deleted directly rather than collected: drop it from the pending candidates too.
		Owner->Untrack(this);
		std::erase(Owner->Candidates, this);
	}
}

FString UObject::GetFullName() const
{
	return (Class ? Class->GetName() : FString("None")) + " " + GetPathName();
}

UObject* UObject::GetOuter() const
{
	return OuterLifetime ? OuterLifetime->Object : nullptr;
}

FString UObject::GetPathName() const
{
	const UObject* Outer = GetOuter();
	if (!Outer)
	{
		return GetName();
	}
	return Outer->GetPathName() + "." + GetName();
}

bool UObject::IsA(const UClass* SomeBase) const
{
	return Class && Class->IsChildOf(SomeBase);
}

UObject* UObject::GetTypedOuter(const UClass* Target) const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer->IsA(Target))
		{
			return Outer;
		}
	}
	return nullptr;
}

bool UObject::IsInOuter(const UObject* SomeOuter) const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer == SomeOuter)
		{
			return true;
		}
	}
	return false;
}

UWorld* UObject::GetWorld() const
{
	const UObject* Outer = GetOuter();
	return Outer ? Outer->GetWorld() : nullptr;
}

void UObject::MarkAsGarbage()
{
	bMarkedGarbage = true;
	Lifetime->bGarbage = true;
}

void UObject::ConditionalBeginDestroy()
{
	if (bBegunDestroy)
	{
		return;
	}
	bBegunDestroy = true;
	bMarkedGarbage = true;
	Lifetime->bGarbage = true;
	BeginDestroy();
}

void UObject::AddToRoot()
{
	++RootCount;
}

void UObject::RemoveFromRoot()
{
	if (RootCount <= 0)
	{
		UE_LOG(LogUObject, Warning, "RemoveFromRoot: %s is not rooted", *GetName());
		return;
	}
	if (--RootCount == 0 && StrongRefs == 0 && Owner && !Owner->bTearingDown)
	{
		Owner->AddCandidate(this);
	}
}

bool UObject::CallFunctionByName(const FName& FunctionName)
{
	const FReflectedFunction* Function = Class ? Class->FindFunctionByName(FunctionName) : nullptr;
	if (!Function || !Function->CallWithoutArguments)
	{
		return false;
	}
	Function->CallWithoutArguments(this);
	return true;
}

void UObject::LoadConfig()
{
	LoadObjectConfig(this);
}

uint32 GetTypeHash(const UObject* Object)
{
	return GetTypeHash(static_cast<const void*>(Object));
}

std::shared_ptr<FObjectLifetime> GetObjectLifetime(const UObject* Object)
{
	return Object ? Object->GetLifetime() : nullptr;
}

const std::any* FindReflectedFunction(const UObject* Object, const FName& FunctionName)
{
	if (!Object || !Object->GetClass())
	{
		return nullptr;
	}
	const FReflectedFunction* Function = Object->GetClass()->FindFunctionByName(FunctionName);
	return Function ? &Function->Invoker : nullptr;
}

UObject* FObjectConstruction::Construct(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
	if (!Class || !Class->Factory)
	{
		UE_LOG(LogUObject, Error, "Cannot create an object of class %s", Class ? *Class->GetName() : "None");
		return nullptr;
	}
	// Abstract classes still get their class default object.
	if (Class->HasAnyClassFlags(CLASS_Abstract) && !(Flags & RF_ClassDefaultObject))
	{
		UE_LOG(LogUObject, Error, "Cannot create an object of abstract class %s", *Class->GetName());
		return nullptr;
	}
	if (!FindObjectArray())
	{
		UE_LOG(LogUObject, Error, "Cannot create an object of class %s while the process shuts down", *Class->GetName());
		return nullptr;
	}
	if (!Outer && !(Flags & RF_ClassDefaultObject) && Class != UPackage::StaticClass())
	{
		Outer = GetTransientPackage();
	}
	FObjectConstruction Construction{Class, Outer, Name.IsNone() ? MakeUniqueObjectName(Outer, Class) : Name, Flags};
	FObjectConstruction* Previous = GConstruction;
	GConstruction = &Construction;
	UObject* Object = Class->Factory();
	GConstruction = Previous;
	if (Object->Class->HasAnyClassFlags(CLASS_Config | CLASS_PerObjectConfig))
	{
		LoadObjectConfig(Object);
	}
	Object->PostInitProperties();
	return Object;
}

UObject* GetTransientPackage()
{
	FClassDefaults& Defaults = FProcessContext::Current().Get<FClassDefaults>();
	if (!Defaults.TransientPackage)
	{
		Defaults.TransientPackage = NewObject<UPackage>(nullptr, nullptr, FName("/Engine/Transient"));
	}
	return Defaults.TransientPackage.Get();
}

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class)
{
	FObjectArray* Array = FindObjectArray();
	if (!Array)
	{
		return FName(Class->GetFName(), 1);
	}
	const FObjectLifetime* OuterKey = Outer ? Outer->GetLifetime().get() : nullptr;
	for (;;)
	{
		// Skips names an object was given explicitly in the same outer.
		// The number is kept apart from the class's name, so generated names add nothing to the
		// name table.
		const FName Candidate(Class->GetFName(), Array->NameCounters[Class]++ + 1);
		if (!Array->FindByName(OuterKey, Candidate))
		{
			return Candidate;
		}
	}
}

UObject* StaticFindObject(const UClass* Class, UObject* Outer, const FString& Name)
{
	FObjectArray* Array = FindObjectArray();
	if (!Array || Name.IsEmpty())
	{
		return nullptr;
	}
	UObject* Found = Array->FindByName(Outer ? Outer->GetLifetime().get() : nullptr, FName(Name));
	return Found && (!Class || Found->IsA(Class)) ? Found : nullptr;
}

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	FClassDefaults& Defaults = FProcessContext::Current().Get<FClassDefaults>();
	const auto Found = Defaults.Defaults.find(this);
	if (Found != Defaults.Defaults.end())
	{
		return Found->second.Get();
	}
	if (!bCreateIfNeeded || !Factory)
	{
		return nullptr;
	}
	if (!Defaults.Constructing.insert(this).second)
	{
		UE_LOG(LogUObject, Error, "The class default object of %s was asked for while it is being built", *GetName());
		return nullptr;
	}
	UObject* Default = FObjectConstruction::Construct(const_cast<UClass*>(this), nullptr, FName(FString("Default__") + GetName()), RF_ClassDefaultObject);
	Defaults.Constructing.erase(this);
	if (Default)
	{
		Defaults.Defaults.emplace(this, TObjectPtr<UObject>(Default));
	}
	return Default;
}

void CollectGarbage()
{
	if (FObjectArray* Array = FindObjectArray())
	{
		Array->Collect();
	}
}

int32 GetNumLiveObjects()
{
	FObjectArray* Array = FindObjectArray();
	return Array ? Array->Objects.Num() : 0;
}

int32 GetNumRootedObjects()
{
	FObjectArray* Array = FindObjectArray();
	int32 Count = 0;
	if (Array)
	{
		Array->Objects.ForEach([&Count](const UObject* Object) { Count += Object->IsRooted() ? 1 : 0; });
	}
	return Count;
}

TArray<UObject*> GetObjectsOfClass(const UClass* Class)
{
	TArray<UObject*> Out;
	if (FObjectArray* Array = FindObjectArray())
	{
		Array->Objects.ForEach([&Out, Class](UObject* Object)
		{
			if (Object->IsA(Class) && !Object->HasAnyFlags(RF_ClassDefaultObject))
			{
				Out.Add(Object);
			}
		});
	}
	return Out;
}

IMPLEMENT_UCLASS(UPackage, "/Script/CoreUObject", CLASS_None)
{
}
