#pragma once

#include "OnlineIntegrationState.h"

// The concrete state: the writers of its notifying fields.
class UOnlineIntegrationStatePrivate : public UOnlineIntegrationState
{
	DECLARE_UCLASS(UOnlineIntegrationStatePrivate, UOnlineIntegrationState)
public:
	// Appends (null ignored); the first backend becomes the platform backend, the second the
	// external backend.
	void AddBackend(UOnlineIntegrationBackend* Backend);
	void AddSessionDefinition(USessionDefinition* SessionDefinition);
	void SetFirstUserInfo(ULocalUserInfo* UserInfo);
	void SetPendingSessionMigration(USessionMigrationSequence* Sequence);
};
