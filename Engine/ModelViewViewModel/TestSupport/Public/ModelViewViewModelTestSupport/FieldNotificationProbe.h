#pragma once

#include "MVVMViewModelBase.h"

// Subscribes to every field of a view model and records each notification.
//   FFieldNotificationProbe Probe(ViewModel);
//   ViewModel->SetStatus(...);
//   EXPECT_EQ(Probe.Count("Status"), 1);
// It unsubscribes when destroyed or re-pointed; a view model that went first is simply skipped.
class FFieldNotificationProbe
{
public:
	FFieldNotificationProbe() = default;
	explicit FFieldNotificationProbe(UMVVMViewModelBase* ViewModel) { Watch(ViewModel); }
	~FFieldNotificationProbe() { Unwatch(); }
	FFieldNotificationProbe(const FFieldNotificationProbe&) = delete;
	FFieldNotificationProbe& operator=(const FFieldNotificationProbe&) = delete;

	// Starts recording the view model's fields (after stopping any earlier one); keeps the counts.
	void Watch(UMVVMViewModelBase* ViewModel);
	void Unwatch();

	// Notifications of that field since the last Reset.
	int32 Count(const FName& FieldName) const;
	int32 Count(const char* FieldName) const { return Count(FName(FieldName)); }
	int32 Total() const { return Order.Num(); }
	// The field of every notification, in order.
	const TArray<FName>& GetOrder() const { return Order; }
	// The object that sent the last notification; null before any.
	UObject* GetLastSender() const { return LastSender.Get(); }
	void Reset();

private:
	void Record(UObject* Sender, UE::FieldNotification::FFieldId FieldId);

	TWeakObjectPtr<UMVVMViewModelBase> Watched;
	TArray<TPair<UE::FieldNotification::FFieldId, FDelegateHandle>> Subscriptions;
	TMap<FName, int32> Counts;
	TArray<FName> Order;
	TWeakObjectPtr<UObject> LastSender;
};
