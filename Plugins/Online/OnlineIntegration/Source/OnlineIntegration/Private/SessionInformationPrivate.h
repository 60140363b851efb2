#pragma once

#include "Online/Sessions.h"
#include "SessionInformation.h"

class UOnlineIntegrationBackend;

// The concrete session information: the writers of its fields and its service-event handlers.
class USessionInformationPrivate : public USessionInformation
{
	DECLARE_UCLASS(USessionInformationPrivate, USessionInformation)
public:
	// A session update of a session whose link this information owns, as it arrived on Backend.
	void HandleSessionUpdated(const UE::Online::FSessionUpdate& SessionUpdate, UOnlineIntegrationBackend* Backend);
};
