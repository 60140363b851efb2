#pragma once

#include "MVVMViewModelBase.h"
#include "OnlineIntegrationTypes.h"

class UOnlineIntegrationBackend;

// The numbers are the online services' own; anything past the last value is read as Unknown.
enum class EOnlineUserPresenceStatus : uint8
{
	Offline = 0,
	Online = 1,
	Away = 2,
	ExtendedAway = 3,
	DoNotDisturb = 4,
	Unknown = 5
};

enum class EOnlineUserPresenceJoinability : uint8
{
	Public = 0,
	FriendsOnly = 1,
	InviteOnly = 2,
	Private = 3,
	Unknown = 4
};

enum class EOnlineUserPresenceGameStatus : uint8
{
	PlayingThisGame = 0,
	PlayingOtherGame = 1,
	Unknown = 2
};

// A friend's presence on one backend, as the friend (its outer) last received it. Made as
// UOnlineUserPresencePrivate.
class UOnlineUserPresence : public UMVVMViewModelBase
{
	DECLARE_UCLASS(UOnlineUserPresence, UMVVMViewModelBase)
	UE_MVVM_FIELDS(Backend, Status, Joinability, GameStatus, StatusString, RichPresenceString)
public:
	UOnlineIntegrationBackend* GetBackend() const { return Backend.Get(); }
	EOnlineUserPresenceStatus GetStatus() const { return Status; }
	EOnlineUserPresenceJoinability GetJoinability() const { return Joinability; }
	EOnlineUserPresenceGameStatus GetGameStatus() const { return GameStatus; }
	FString GetStatusString() const { return StatusString; }
	FString GetRichPresenceString() const { return RichPresenceString; }
	// Keys compare without regard to case; changes to it are not notified.
	const TMap<FString, FString>& GetProperties() const { return Properties; }

protected:
	TObjectPtr<UOnlineIntegrationBackend> Backend;
	EOnlineUserPresenceStatus Status = EOnlineUserPresenceStatus::Unknown;
	EOnlineUserPresenceJoinability Joinability = EOnlineUserPresenceJoinability::Unknown;
	EOnlineUserPresenceGameStatus GameStatus = EOnlineUserPresenceGameStatus::Unknown;
	FString StatusString;
	FString RichPresenceString;
	TMap<FString, FString> Properties;
};
