/*
 * Writes the state's fields and notifies their listeners. The lists announce every entry they
 * append, while the single-value setters go through the property macro, which notifies only when
 * the value differs.
 */
#include "OnlineIntegrationStatePrivate.h"

#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTypes.h"
#include "SessionDefinition.h"
#include "SessionMigrationSequence.h"

IMPLEMENT_UCLASS(UOnlineIntegrationStatePrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

void UOnlineIntegrationStatePrivate::AddBackend(UOnlineIntegrationBackend* Backend)
{
	if (!Backend)
	{
		return;
	}
	Backends.Add(Backend);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(Backends);
	// The count after the append assigns the role, so order matters. Listeners of Backends are
	// told first and may still see the role field unset. A third backend gets no role.
	if (Backends.Num() == 1)
	{
		UE_MVVM_SET_PROPERTY_VALUE(PlatformBackend, Backend);
	}
	else if (Backends.Num() == 2)
	{
		UE_MVVM_SET_PROPERTY_VALUE(ExternalBackend, Backend);
	}
}

void UOnlineIntegrationStatePrivate::AddSessionDefinition(USessionDefinition* SessionDefinition)
{
	SessionDefinitions.Add(SessionDefinition);
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(SessionDefinitions);
}

void UOnlineIntegrationStatePrivate::SetFirstUserInfo(ULocalUserInfo* UserInfo)
{
	UE_MVVM_SET_PROPERTY_VALUE(FirstUserInfo, UserInfo);
}

void UOnlineIntegrationStatePrivate::SetPendingSessionMigration(USessionMigrationSequence* Sequence)
{
	UE_MVVM_SET_PROPERTY_VALUE(PendingSessionMigration, Sequence);
}
