#pragma once

#include "MVVMViewModelBase.h"
#include "Online/OnlineError.h"

class UOnlineAsyncOperation;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnOnlineAsyncOperationCompleted);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnOnlineAsyncOperationFinished, UOnlineAsyncOperation*);
DECLARE_DELEGATE_OneParam(FOnOnlineAsyncOperationFinishedDelegate, UOnlineAsyncOperation*);

// Base of every long asynchronous operation (authentication, session creation and joining).
class UOnlineAsyncOperation : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineAsyncOperation, UMVVMViewModelBase)
	UE_MVVM_FIELDS(StatusText, bIsFinished)
public:
	// Ends the operation: in the base, NotifySequenceFinished.
	virtual void Cancel();
	virtual bool HasErrors() const { return false; }
	virtual TArray<UE::Online::FOnlineError> GetErrors() const { return {}; }
	// Sets bIsFinished (notified on every call), then tells native listeners, then Blueprint ones.
	virtual void NotifySequenceFinished();

	FDelegateHandle AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate&& Delegate);
	// Nothing when the text is the very one held (identity, not the words).
	void UpdateStatusText(const FText& InStatusText);

	const FText& GetStatusText() const { return StatusText; }
	bool IsFinished() const { return bIsFinished; }
	bool GetSuppressErrors() const { return bSuppressErrors; }
	void SetSuppressErrors(bool bInSuppressErrors) { bSuppressErrors = bInSuppressErrors; }

	FOnOnlineAsyncOperationCompleted OnOperationCompleted;

protected:
	FText StatusText;
	bool bIsFinished = false;
	FOnOnlineAsyncOperationFinished OnOperationFinished;
	// When set, the operation dispatches no failure gameplay events.
	bool bSuppressErrors = false;
};
