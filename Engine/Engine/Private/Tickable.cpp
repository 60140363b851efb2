#include "Tickable.h"

#include "CoreUObject.h"

#include <vector>

namespace UE::Engine::Private
{
	struct FTickableObjectList
	{
		struct FEntry
		{
			FTickableGameObject* Object = nullptr;
			// The engine object this tickable also is, if any. Found on its first tick, when it is
			// fully constructed (its registration runs in the base constructor, too early to ask);
			// what an object is does not change afterwards, so the cast is not repeated per frame.
			const UObject* AsObject = nullptr;
			bool bResolved = false;
		};
		std::vector<FEntry> Objects;
		int32 TickDepth = 0;
		bool bNeedsCompaction = false;
	};

	// The process's list, shared with its objects so that one outliving the list finds it gone.
	struct FTickableObjectListHolder
	{
		std::shared_ptr<FTickableObjectList> List = std::make_shared<FTickableObjectList>();
	};

	FTickableObjectList& CurrentList()
	{
		return *FProcessContext::Current().Get<FTickableObjectListHolder>().List;
	}

	bool ShouldSkip(FTickableObjectList::FEntry& Entry)
	{
		if (!Entry.bResolved)
		{
			Entry.AsObject = dynamic_cast<const UObject*>(Entry.Object);
			Entry.bResolved = true;
		}
		// Objects that are also engine objects: never their class defaults or doomed instances.
		const UObject* AsObject = Entry.AsObject;
		return AsObject && (AsObject->HasAnyFlags(RF_ClassDefaultObject) || AsObject->IsGarbage());
	}
}

using namespace UE::Engine::Private;

FTickableGameObject::FTickableGameObject()
{
	FTickableObjectListHolder& Holder = FProcessContext::Current().Get<FTickableObjectListHolder>();
	Holder.List->Objects.push_back({this});
	OwningList = Holder.List;
}

FTickableGameObject::~FTickableGameObject()
{
	const std::shared_ptr<FTickableObjectList> List = OwningList.lock();
	if (!List)
	{
		return;
	}
	if (List->TickDepth > 0)
	{
		for (FTickableObjectList::FEntry& Entry : List->Objects)
		{
			if (Entry.Object == this)
			{
				Entry.Object = nullptr;
			}
		}
		List->bNeedsCompaction = true;
	}
	else
	{
		std::erase_if(List->Objects, [this](const FTickableObjectList::FEntry& Entry) { return Entry.Object == this; });
	}
}

void FTickableGameObject::TickObjects(float DeltaSeconds)
{
	// Hold the list: an object's Tick may end the process's last reference to it.
	const std::shared_ptr<FTickableObjectList> List = FProcessContext::Current().Get<FTickableObjectListHolder>().List;
	++List->TickDepth;
	const size_t Count = List->Objects.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		// By value from here: a tick that makes tickables may move the list.
		FTickableGameObject* const Object = List->Objects[Index].Object;
		if (Object && !ShouldSkip(List->Objects[Index]) && Object->IsTickable())
		{
			Object->Tick(DeltaSeconds);
		}
	}
	if (--List->TickDepth == 0 && List->bNeedsCompaction)
	{
		std::erase_if(List->Objects, [](const FTickableObjectList::FEntry& Entry) { return !Entry.Object; });
		List->bNeedsCompaction = false;
	}
}

int32 FTickableGameObject::GetNumTickableObjects()
{
	int32 Count = 0;
	for (const FTickableObjectList::FEntry& Entry : CurrentList().Objects)
	{
		Count += Entry.Object ? 1 : 0;
	}
	return Count;
}
