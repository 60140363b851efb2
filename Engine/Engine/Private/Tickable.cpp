#include "Tickable.h"

#include "CoreUObject.h"

#include <vector>

namespace UE::Engine::Private
{
	struct FTickableObjectList
	{
		std::vector<FTickableGameObject*> Objects;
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

	bool ShouldSkip(FTickableGameObject* Object)
	{
		// Objects that are also engine objects: never their class defaults or doomed instances.
		const UObject* AsObject = dynamic_cast<const UObject*>(Object);
		return AsObject && (AsObject->HasAnyFlags(RF_ClassDefaultObject) || AsObject->IsGarbage());
	}
}

using namespace UE::Engine::Private;

FTickableGameObject::FTickableGameObject()
{
	FTickableObjectListHolder& Holder = FProcessContext::Current().Get<FTickableObjectListHolder>();
	Holder.List->Objects.push_back(this);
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
		for (FTickableGameObject*& Entry : List->Objects)
		{
			if (Entry == this)
			{
				Entry = nullptr;
			}
		}
		List->bNeedsCompaction = true;
	}
	else
	{
		std::erase(List->Objects, this);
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
		FTickableGameObject* Object = List->Objects[Index];
		if (Object && !ShouldSkip(Object) && Object->IsTickable())
		{
			Object->Tick(DeltaSeconds);
		}
	}
	if (--List->TickDepth == 0 && List->bNeedsCompaction)
	{
		std::erase(List->Objects, nullptr);
		List->bNeedsCompaction = false;
	}
}

int32 FTickableGameObject::GetNumTickableObjects()
{
	int32 Count = 0;
	for (const FTickableGameObject* Object : CurrentList().Objects)
	{
		Count += Object ? 1 : 0;
	}
	return Count;
}
