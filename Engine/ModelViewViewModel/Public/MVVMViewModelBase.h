#pragma once

#include "CoreUObject.h"
#include "FieldNotification/ClassDescriptor.h"
#include "FieldNotification/FieldNotificationForEach.h"
#include "FieldNotification/INotifyFieldValueChanged.h"

#include <type_traits>
#include <utility>

DECLARE_LOG_CATEGORY_EXTERN(LogMVVM, Log, All);

namespace UE::MVVM::Private
{
	// When a setter counts a value as unchanged. Strings compare as FString's == does (without
	// regard to case); texts by identity, never by their words; collections never count as
	// unchanged (their owners broadcast on every change themselves); the rest with ==.
	template <typename T, typename U>
	bool IsSameValue(const T& Current, const U& NewValue)
	{
		return Current == NewValue;
	}
	inline bool IsSameValue(const FText& Current, const FText& NewValue)
	{
		return Current.IdenticalTo(NewValue);
	}
	template <typename T, typename U>
	bool IsSameValue(const TArray<T>&, const U&)
	{
		return false;
	}
	template <typename T, typename U>
	bool IsSameValue(const TSet<T>&, const U&)
	{
		return false;
	}
	template <typename K, typename V, typename U>
	bool IsSameValue(const TMap<K, V>&, const U&)
	{
		return false;
	}
}

// Base of view models: objects whose field-notifying fields tell observers when they change.
//
// A view model declares its notifying fields in index order with UE_MVVM_FIELDS in its body,
// after DECLARE_UCLASS:
//   class UFooViewModel : public UMVVMViewModelBase
//   {
//   	DECLARE_UCLASS(UFooViewModel, UMVVMViewModelBase)
//   	UE_MVVM_FIELDS(ConnectionStatus, BackendTraits)
//   public:
//   	void SetConnectionStatus(EStatus Value) { UE_MVVM_SET_PROPERTY_VALUE(ConnectionStatus, Value); }
//   	EStatus ConnectionStatus = EStatus::None;
//   	...
//   };
// which gives UFooViewModel::FFieldNotificationClassDescriptor::ConnectionStatus (index 0 after
// the base's fields) and so on.
//
// Broadcasting is re-entrant: a listener may remove itself or others, add listeners (first called
// by the next broadcast) or broadcast again. A listener removed during a broadcast is not called
// afterwards, even by that broadcast.
class UMVVMViewModelBase : public UObject, public INotifyFieldValueChanged
{
	DECLARE_UCLASS(UMVVMViewModelBase, UObject)
public:
	// The base has no fields; UE_MVVM_FIELDS in a subclass derives from this.
	struct FFieldNotificationClassDescriptor
	{
		enum EFieldIndex : int32
		{
			Max_IndexOf_ = 0
		};
		static const UE::FieldNotification::FClassDescriptor& GetClassDescriptor();
	};

	const UE::FieldNotification::FClassDescriptor& GetFieldNotificationDescriptor() const override { return FFieldNotificationClassDescriptor::GetClassDescriptor(); }
	FDelegateHandle AddFieldValueChangedDelegate(UE::FieldNotification::FFieldId FieldId, FFieldValueChangedDelegate InNewDelegate) override;
	bool RemoveFieldValueChangedDelegate(UE::FieldNotification::FFieldId FieldId, FDelegateHandle InHandle) override;
	int32 RemoveAllFieldValueChangedDelegates(const void* UserObject) override;
	int32 RemoveAllFieldValueChangedDelegates(UE::FieldNotification::FFieldId FieldId, const void* UserObject) override;
	// Logs an Error and does nothing for a field the class does not notify.
	void BroadcastFieldValueChanged(UE::FieldNotification::FFieldId FieldId) override;

	// Live delegates on the field (those whose object is gone do not count).
	int32 GetNumFieldValueChangedDelegates(UE::FieldNotification::FFieldId FieldId) const;

protected:
	// Stores NewValue and notifies the field when the value really changes (IsSameValue);
	// returns whether it did.
	template <typename T, typename U>
	bool SetPropertyValue(T& Value, U&& NewValue, UE::FieldNotification::FFieldId FieldId)
	{
		if (UE::MVVM::Private::IsSameValue(Value, NewValue))
		{
			return false;
		}
		Value = std::forward<U>(NewValue);
		BroadcastFieldValueChanged(FieldId);
		return true;
	}

private:
	struct FListener
	{
		FDelegateHandle Handle;
		FFieldValueChangedDelegate Delegate;
		bool bRemoved = false;
	};
	using FFieldListeners = TArray<FListener>;

	bool CheckField(UE::FieldNotification::FFieldId FieldId, const char* Caller) const;
	void MarkRemoved(FListener& Listener);
	void CompactListeners();

	// One list per field index, sized to the class's fields on first subscription and never
	// resized after, so a broadcast can hold on to its list.
	TArray<FFieldListeners> Listeners;
	int32 BroadcastDepth = 0;
	bool bNeedsCompaction = false;
};

#define UE_MVVM_PRIVATE_FIELD_INDEX(Field) IndexOf_##Field,
#define UE_MVVM_PRIVATE_FIELD_ID(Field) static inline const ::UE::FieldNotification::FFieldId Field{::FName(#Field), IndexOf_##Field};
#define UE_MVVM_PRIVATE_FIELD_LIST(Field) Field,

// Declares the class's field-notifying fields in index order (see UMVVMViewModelBase). Put it
// after DECLARE_UCLASS; like it, it ends in private:.
#define UE_MVVM_FIELDS(...) \
public: \
	struct FFieldNotificationClassDescriptor : public Super::FFieldNotificationClassDescriptor \
	{ \
		enum EFieldIndex : int32 \
		{ \
			First_IndexOf_ = Super::FFieldNotificationClassDescriptor::Max_IndexOf_ - 1, \
			UE_MVVM_PRIVATE_FOR_EACH(UE_MVVM_PRIVATE_FIELD_INDEX, __VA_ARGS__) \
			Max_IndexOf_ \
		}; \
		UE_MVVM_PRIVATE_FOR_EACH(UE_MVVM_PRIVATE_FIELD_ID, __VA_ARGS__) \
		static const ::UE::FieldNotification::FClassDescriptor& GetClassDescriptor() \
		{ \
			static const ::UE::FieldNotification::FClassDescriptor Descriptor( \
				Super::FFieldNotificationClassDescriptor::GetClassDescriptor(), \
				{UE_MVVM_PRIVATE_FOR_EACH(UE_MVVM_PRIVATE_FIELD_LIST, __VA_ARGS__)}); \
			return Descriptor; \
		} \
	}; \
	const ::UE::FieldNotification::FClassDescriptor& GetFieldNotificationDescriptor() const override \
	{ \
		return FFieldNotificationClassDescriptor::GetClassDescriptor(); \
	} \
private:

// Notifies the member's field now.
#define UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Member) BroadcastFieldValueChanged(ThisClass::FFieldNotificationClassDescriptor::Member)
// Sets the member and notifies its field when the value really changes; evaluates to whether it did.
#define UE_MVVM_SET_PROPERTY_VALUE(Member, NewValue) SetPropertyValue(Member, NewValue, ThisClass::FFieldNotificationClassDescriptor::Member)
