/*
 * Binds one raw delegate for each field in a view model's descriptor and keeps the field and
 * handle pairs so they can be removed again. A broadcast reaches Record, which updates the counts,
 * the order and the last sender. Watch and Unwatch change only the subscriptions and Reset only
 * the records, so counts carry over when the probe is re-pointed.
 */
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"

void FFieldNotificationProbe::Watch(UMVVMViewModelBase* ViewModel)
{
	// The bindings hold a bare pointer to this probe, so the old ones must go before their handles
	// are dropped.
	Unwatch();
	if (!IsValid(ViewModel))
	{
		return;
	}
	Watched = ViewModel;
	for (const UE::FieldNotification::FFieldId& Field : ViewModel->GetFieldNotificationDescriptor().GetFields())
	{
		const FDelegateHandle Handle = ViewModel->AddFieldValueChangedDelegate(Field,
			INotifyFieldValueChanged::FFieldValueChangedDelegate::CreateRaw(this, &FFieldNotificationProbe::Record));
		Subscriptions.Add({Field, Handle});
	}
}

void FFieldNotificationProbe::Unwatch()
{
	// Also while it is only marked for destruction: it could still broadcast.
	if (UMVVMViewModelBase* ViewModel = Watched.Get(true))
	{
		for (const auto& Subscription : Subscriptions)
		{
			ViewModel->RemoveFieldValueChangedDelegate(Subscription.Key, Subscription.Value);
		}
	}
	Subscriptions.Reset();
	Watched.Reset();
}

int32 FFieldNotificationProbe::Count(const FName& FieldName) const
{
	const int32* Found = Counts.Find(FieldName);
	return Found ? *Found : 0;
}

void FFieldNotificationProbe::Reset()
{
	Counts.Reset();
	Order.Reset();
	LastSender.Reset();
}

void FFieldNotificationProbe::Record(UObject* Sender, UE::FieldNotification::FFieldId FieldId)
{
	++Counts.FindOrAdd(FieldId.GetName(), 0);
	Order.Add(FieldId.GetName());
	LastSender = Sender;
}
