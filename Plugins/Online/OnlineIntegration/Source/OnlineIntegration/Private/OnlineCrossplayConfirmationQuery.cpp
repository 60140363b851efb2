/*
 * Passes a yes-or-no answer from Blueprint to native code through two callbacks that SetCallbacks
 * stores. Confirm and Deny each run their own callback, so SetCallbacks must come first; an answer
 * given earlier does nothing.
 */
#include "CommonUserTypes.h"

#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UOnlineCrossplayConfirmationQuery, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Function("Confirm", &UOnlineCrossplayConfirmationQuery::Confirm, FUNC_BlueprintCallable);
	Builder.Function("Deny", &UOnlineCrossplayConfirmationQuery::Deny, FUNC_BlueprintCallable);
}

void UOnlineCrossplayConfirmationQuery::Confirm()
{
	ConfirmCallback.ExecuteIfBound();
}

void UOnlineCrossplayConfirmationQuery::Deny()
{
	DenyCallback.ExecuteIfBound();
}

void UOnlineCrossplayConfirmationQuery::SetCallbacks(FOnlineCrossplayConfirmationCallback&& InConfirm, FOnlineCrossplayConfirmationCallback&& InDeny)
{
	ConfirmCallback = std::move(InConfirm);
	DenyCallback = std::move(InDeny);
}
