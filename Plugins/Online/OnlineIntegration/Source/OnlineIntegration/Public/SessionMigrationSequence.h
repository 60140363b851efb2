#pragma once

#include "OnlineAsyncOperation.h"

// Base of the session creation and joining sequences; the state holds the one under way as
// its pending session migration.
class USessionMigrationSequence : public UOnlineAsyncOperation
{
	DECLARE_UCLASS(USessionMigrationSequence, UOnlineAsyncOperation)
};
