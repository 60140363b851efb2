#pragma once

#include "CoreUObject.h"
#include "FieldNotification/ClassDescriptor.h"

// What a source of field-value notifications offers its observers. Implemented by
// UMVVMViewModelBase, as a second base after the object base.
class INotifyFieldValueChanged
{
public:
	// Receives the object whose field changed and the field.
	DECLARE_DELEGATE_TwoParams(FFieldValueChangedDelegate, UObject*, UE::FieldNotification::FFieldId);

	virtual ~INotifyFieldValueChanged() = default;

	// Every field of the object's class, in index order.
	virtual const UE::FieldNotification::FClassDescriptor& GetFieldNotificationDescriptor() const = 0;
	// An invalid handle, with an Error line, for a field the class does not notify or an unbound
	// delegate. Object-bound delegates are weak: once their object is gone they are skipped and
	// dropped.
	virtual FDelegateHandle AddFieldValueChangedDelegate(UE::FieldNotification::FFieldId FieldId, FFieldValueChangedDelegate InNewDelegate) = 0;
	// False when the handle is not subscribed to that field.
	virtual bool RemoveFieldValueChangedDelegate(UE::FieldNotification::FFieldId FieldId, FDelegateHandle InHandle) = 0;
	// Removes every delegate bound to UserObject, on every field; returns how many.
	virtual int32 RemoveAllFieldValueChangedDelegates(const void* UserObject) = 0;
	// Removes every delegate bound to UserObject on that field; returns how many.
	virtual int32 RemoveAllFieldValueChangedDelegates(UE::FieldNotification::FFieldId FieldId, const void* UserObject) = 0;
	// Calls the field's delegates now, in subscription order.
	virtual void BroadcastFieldValueChanged(UE::FieldNotification::FFieldId FieldId) = 0;
};
