/*
 * Provides the finish and status reporting that concrete async operations share. A subclass ends
 * through NotifySequenceFinished, which sets the flag and then tells both groups of listeners. The
 * base Cancel does only that and stops no work, so a subclass with work in progress has to
 * override it.
 */
#include "OnlineAsyncOperation.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UOnlineAsyncOperation, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	Builder.Property("StatusText", &UOnlineAsyncOperation::StatusText, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("bIsFinished", &UOnlineAsyncOperation::bIsFinished, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("Cancel", &UOnlineAsyncOperation::Cancel, FUNC_BlueprintCallable);
}

void UOnlineAsyncOperation::Cancel()
{
	NotifySequenceFinished();
}

void UOnlineAsyncOperation::NotifySequenceFinished()
{
	// Set before the broadcasts, so a listener that reads the flag sees true.
	bIsFinished = true;
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(bIsFinished);
	// Native owners (the queue, the pending session migration) react before Blueprint listeners.
	OnOperationFinished.Broadcast(this);
	OnOperationCompleted.Broadcast();
}

FDelegateHandle UOnlineAsyncOperation::AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate&& Delegate)
{
	return OnOperationFinished.Add(std::move(Delegate));
}

void UOnlineAsyncOperation::UpdateStatusText(const FText& InStatusText)
{
	UE_MVVM_SET_PROPERTY_VALUE(StatusText, InStatusText);
}
