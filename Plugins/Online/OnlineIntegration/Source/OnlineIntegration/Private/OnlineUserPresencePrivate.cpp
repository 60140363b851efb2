/*
 * Copies a presence record from the online services into the bindable object, turning status
 * values it does not know into Unknown.
 */
#include "OnlineUserPresencePrivate.h"

#include "OnlineIntegrationBackend.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(UOnlineUserPresencePrivate, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

namespace
{
	// Another player's services may send values this build does not know.
	template <typename TEnum>
	TEnum ClampToUnknown(uint8 Value, TEnum Unknown)
	{
		// For joinability Unknown is 4, so a received 7 becomes Unknown while 2 stays InviteOnly.
		return Value > static_cast<uint8>(Unknown) ? Unknown : static_cast<TEnum>(Value);
	}
}

void UOnlineUserPresencePrivate::Init(UOnlineIntegrationBackend* InBackend)
{
	UE_MVVM_SET_PROPERTY_VALUE(Backend, InBackend);
}

void UOnlineUserPresencePrivate::Update(const FUserPresence& Presence)
{
	UE_MVVM_SET_PROPERTY_VALUE(Status, ClampToUnknown(static_cast<uint8>(Presence.Status), EOnlineUserPresenceStatus::Unknown));
	UE_MVVM_SET_PROPERTY_VALUE(Joinability, ClampToUnknown(static_cast<uint8>(Presence.Joinability), EOnlineUserPresenceJoinability::Unknown));
	UE_MVVM_SET_PROPERTY_VALUE(GameStatus, ClampToUnknown(static_cast<uint8>(Presence.GameStatus), EOnlineUserPresenceGameStatus::Unknown));
	// FString equality ignores letter case.
	UE_MVVM_SET_PROPERTY_VALUE(StatusString, Presence.StatusString);
	UE_MVVM_SET_PROPERTY_VALUE(RichPresenceString, Presence.RichPresenceString);
	// Replaced last and without a broadcast, so listeners called by the lines above still see the
	// previous properties.
	Properties = Presence.Properties;
}
