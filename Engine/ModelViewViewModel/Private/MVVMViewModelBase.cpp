/*
 * Keeps one listener list per notifying field and calls the matching list when a field is
 * broadcast. Field ids are checked against the class descriptor before they index a list, and the
 * lists come into being with the first accepted subscription. Removal has two steps: an entry is
 * flagged and its delegate unbound, then compaction erases it, which waits while BroadcastDepth is
 * above zero so that indices held by running broadcasts stay valid.
 */
#include "MVVMViewModelBase.h"

DEFINE_LOG_CATEGORY(LogMVVM);

using UE::FieldNotification::FClassDescriptor;
using UE::FieldNotification::FFieldId;

IMPLEMENT_UCLASS(UMVVMViewModelBase, "/Script/ModelViewViewModel", CLASS_Abstract)
{
}

const FClassDescriptor& UMVVMViewModelBase::FFieldNotificationClassDescriptor::GetClassDescriptor()
{
	// A local static is built on first use, so subclass descriptors can copy it even during static
	// initialization.
	static const FClassDescriptor Empty;
	return Empty;
}

bool UMVVMViewModelBase::CheckField(FFieldId FieldId, const char* Caller) const
{
	if (GetFieldNotificationDescriptor().Contains(FieldId))
	{
		return true;
	}
	UE_LOG(LogMVVM, Error, "%s: %s (index %d) is not a field-notifying field of %s", Caller, FieldId.GetName().GetPlainNameString(), FieldId.GetIndex(), *GetClass()->GetName());
	return false;
}

FDelegateHandle UMVVMViewModelBase::AddFieldValueChangedDelegate(FFieldId FieldId, FFieldValueChangedDelegate InNewDelegate)
{
	if (!CheckField(FieldId, "AddFieldValueChangedDelegate"))
	{
		return FDelegateHandle();
	}
	if (!InNewDelegate.IsBound())
	{
		UE_LOG(LogMVVM, Error, "AddFieldValueChangedDelegate: the delegate for %s of %s is not bound", FieldId.GetName().GetPlainNameString(), *GetName());
		return FDelegateHandle();
	}
	// The descriptor call is virtual, so a subclass with three notifying fields gets three lists
	// here.
	if (Listeners.IsEmpty())
	{
		Listeners.SetNum(GetFieldNotificationDescriptor().Num());
	}
	FFieldListeners& FieldListeners = Listeners[FieldId.GetIndex()];
	// While a broadcast runs, erasing entries would shift the ones it has yet to visit.
	if (BroadcastDepth == 0)
	{
		// Drop listeners whose object is gone, so that short-lived observers do not pile up.
		FieldListeners.RemoveAll([](const FListener& Listener) { return Listener.bRemoved || !Listener.Delegate.IsBound(); });
	}
	FDelegateHandle Handle(FDelegateHandle::GenerateNewHandle);
	FieldListeners.Add(FListener{Handle, std::move(InNewDelegate), false});
	return Handle;
}

bool UMVVMViewModelBase::RemoveFieldValueChangedDelegate(FFieldId FieldId, FDelegateHandle InHandle)
{
	if (!InHandle.IsValid() || !GetFieldNotificationDescriptor().Contains(FieldId) || !Listeners.IsValidIndex(FieldId.GetIndex()))
	{
		return false;
	}
	for (FListener& Listener : Listeners[FieldId.GetIndex()])
	{
		if (!Listener.bRemoved && Listener.Handle == InHandle)
		{
			// Return at once: outside a broadcast MarkRemoved compacts the list, so Listener may
			// no longer refer to this entry.
			MarkRemoved(Listener);
			return true;
		}
	}
	return false;
}

int32 UMVVMViewModelBase::RemoveAllFieldValueChangedDelegates(const void* UserObject)
{
	int32 Removed = 0;
	for (int32 Index = 0; Index < Listeners.Num(); ++Index)
	{
		Removed += RemoveAllFieldValueChangedDelegates(GetFieldNotificationDescriptor().GetField(Index), UserObject);
	}
	return Removed;
}

int32 UMVVMViewModelBase::RemoveAllFieldValueChangedDelegates(FFieldId FieldId, const void* UserObject)
{
	if (!UserObject || !GetFieldNotificationDescriptor().Contains(FieldId) || !Listeners.IsValidIndex(FieldId.GetIndex()))
	{
		return 0;
	}
	int32 Removed = 0;
	for (FListener& Listener : Listeners[FieldId.GetIndex()])
	{
		if (!Listener.bRemoved && Listener.Delegate.IsBoundToObject(UserObject))
		{
			MarkRemoved(Listener);
			++Removed;
		}
	}
	return Removed;
}

void UMVVMViewModelBase::BroadcastFieldValueChanged(FFieldId FieldId)
{
	if (!CheckField(FieldId, "BroadcastFieldValueChanged"))
	{
		return;
	}
	if (!Listeners.IsValidIndex(FieldId.GetIndex()))
	{
		return;
	}
	// The lists are sized once, before the first broadcast can run, so this one stays in place
	// while listeners subscribe and unsubscribe; entries are only compacted after the outermost
	// broadcast.
	FFieldListeners& FieldListeners = Listeners[FieldId.GetIndex()];
	++BroadcastDepth;
	// Fixing the count up front leaves out listeners added meanwhile: with two entries at the
	// start, a third added by the first waits for a later broadcast.
	const int32 Count = FieldListeners.Num();
	for (int32 Index = 0; Index < Count && Index < FieldListeners.Num(); ++Index)
	{
		if (FieldListeners[Index].bRemoved)
		{
			continue;
		}
		// A copy: a listener that subscribes may move the list.
		const FFieldValueChangedDelegate Delegate = FieldListeners[Index].Delegate;
		// False means nothing was bound any more, for instance because the listener's object is
		// gone, so the entry is retired.
		if (!Delegate.ExecuteIfBound(this, FieldId))
		{
			MarkRemoved(FieldListeners[Index]);
		}
	}
	// A nested broadcast only brings the depth from 2 back to 1, leaving compaction to the
	// outermost one.
	if (--BroadcastDepth == 0 && bNeedsCompaction)
	{
		CompactListeners();
	}
}

int32 UMVVMViewModelBase::GetNumFieldValueChangedDelegates(FFieldId FieldId) const
{
	if (!GetFieldNotificationDescriptor().Contains(FieldId) || !Listeners.IsValidIndex(FieldId.GetIndex()))
	{
		return 0;
	}
	int32 Live = 0;
	for (const FListener& Listener : Listeners[FieldId.GetIndex()])
	{
		// Entries whose object is gone can stay in the list until a later subscription or
		// broadcast drops them, so they are filtered out here.
		Live += (!Listener.bRemoved && Listener.Delegate.IsBound()) ? 1 : 0;
	}
	return Live;
}

void UMVVMViewModelBase::MarkRemoved(FListener& Listener)
{
	Listener.bRemoved = true;
	// The delegate may own captures that refer back to the caller: release them now.
	Listener.Delegate.Unbind();
	if (BroadcastDepth > 0)
	{
		bNeedsCompaction = true;
	}
	else
	{
		CompactListeners();
	}
}

void UMVVMViewModelBase::CompactListeners()
{
	for (FFieldListeners& FieldListeners : Listeners)
	{
		FieldListeners.RemoveAll([](const FListener& Listener) { return Listener.bRemoved; });
	}
	bNeedsCompaction = false;
}
