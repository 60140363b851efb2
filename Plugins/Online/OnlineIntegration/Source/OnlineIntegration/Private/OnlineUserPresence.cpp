/*
 * Registers a friend's presence record on one backend, with its three enumerations, for reflection
 * and Blueprint binding; the derived private class fills it in.
 */
#include "OnlineUserPresence.h"

#include "OnlineIntegrationBackend.h"

// Unknown has the highest number in all three enumerations. UOnlineUserPresencePrivate treats
// larger values as Unknown, so a value added after it would never get through.
IMPLEMENT_UENUM(EOnlineUserPresenceStatus, ONLINEINTEGRATION_PACKAGE, {"Offline", 0}, {"Online", 1}, {"Away", 2}, {"ExtendedAway", 3}, {"DoNotDisturb", 4}, {"Unknown", 5})
IMPLEMENT_UENUM(EOnlineUserPresenceJoinability, ONLINEINTEGRATION_PACKAGE, {"Public", 0}, {"FriendsOnly", 1}, {"InviteOnly", 2}, {"Private", 3}, {"Unknown", 4})
IMPLEMENT_UENUM(EOnlineUserPresenceGameStatus, ONLINEINTEGRATION_PACKAGE, {"PlayingThisGame", 0}, {"PlayingOtherGame", 1}, {"Unknown", 2})

IMPLEMENT_UCLASS(UOnlineUserPresence, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("Backend", &UOnlineUserPresence::Backend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Status", &UOnlineUserPresence::Status, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Joinability", &UOnlineUserPresence::Joinability, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("GameStatus", &UOnlineUserPresence::GameStatus, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("StatusString", &UOnlineUserPresence::StatusString, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("RichPresenceString", &UOnlineUserPresence::RichPresenceString, CPF_BlueprintReadOnly | CPF_FieldNotify);
	// Carries no notify flag, so a binding must read it again after another field has changed.
	Builder.Property("Properties", &UOnlineUserPresence::Properties, CPF_BlueprintReadOnly);
}
