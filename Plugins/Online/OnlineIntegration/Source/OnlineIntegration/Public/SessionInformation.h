#pragma once

#include "CommonSessionTypes.h"
#include "CustomOnlineSessionSetting.h"
#include "Engine/TimerHandle.h"
#include "GameplayTagContainer.h"
#include "MVVMViewModelBase.h"
#include "Online/CoreOnline.h"
#include "OnlineIntegrationTypes.h"

class AGameSession;
class APlayerController;
class APlayerState;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class UOnlineSessionBackendLink;
class UOnlineUserInfo;
class USessionDefinition;
class USessionMemberInformation;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnSessionAttributesAdded, const TArray<FCustomOnlineSessionSetting>&);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnSessionAttributesRemoved, const TArray<FName>&);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnSessionAttributesUpdated, const TArray<FCustomOnlineSessionSetting>&);

// The view model of one game session across its backends: the main session on its hosting
// backend and the mirror sessions elsewhere (one session backend link each), the host and the
// members, the custom settings, the connection limit, the settings profile and the definition.
// It follows the online services: snapshots of the main session, session updates and refreshes.
// Always made as USessionInformationPrivate, with the session subsystem as its outer.
class USessionInformation : public UMVVMViewModelBase
{
	DECLARE_UCLASS(USessionInformation, UMVVMViewModelBase)
	UE_MVVM_FIELDS(SessionBackend, Backends, Host, Members, GameSessionActor, SessionTags, CustomSettings, JoinPolicy, NumMaxConnections, LastUpdateTimestampUtc,
		CurrentProfile, SessionDefinition)
public:
	// The primary link: the main session on its backend; null until it is adopted.
	UOnlineSessionBackendLink* GetSessionBackend() const;
	// Every adopted link (main and mirrors), each once, in adoption order.
	const TArray<TObjectPtr<UOnlineSessionBackendLink>>& GetBackends() const { return Backends; }
	USessionMemberInformation* GetHost() const;
	const TArray<TObjectPtr<USessionMemberInformation>>& GetMembers() const { return Members; }
	AGameSession* GetGameSessionActor() const;
	const FGameplayTagContainer& GetSessionTags() const { return SessionTags; }
	const TMap<FName, FCustomOnlineSessionSetting>& GetCustomSettings() const { return CustomSettings; }
	USessionDefinition* GetSessionDefinition() const;
	FName GetCurrentProfile() const { return CurrentProfile; }
	int32 GetNumMaxConnections() const { return NumMaxConnections; }
	FDateTime GetLastUpdateTimestampUtc() const { return LastUpdateTimestampUtc; }
	ECommonSessionJoinPolicy GetJoinPolicy() const { return JoinPolicy; }

	// The first adopted link on that backend, or null.
	UOnlineSessionBackendLink* GetSessionBackendLink(const UOnlineIntegrationBackend* Backend) const;
	// The main link's backend and id; empty without a valid main link.
	FCommonSession GetSessionHandle() const;
	// Copies the setting of that name and returns true; false, leaving OutSetting as it was, when
	// there is none.
	bool GetCustomSetting(FName SettingName, FCustomOnlineSessionSetting& OutSetting) const;
	// True when the session was created from a definition that makes an online session.
	bool IsOnlineSession() const;

	// Stores the time of the refresh (notified on a change); the concrete class also looks the
	// main session up again.
	virtual void RefreshCachedData(FDateTime UpdateTimestampUtc);

	// The custom-setting delegates: removed names, added settings and changed settings, in that
	// order, once per snapshot or update that changed any.
	FDelegateHandle AddOnSessionAttributesAddedDelegate(const FOnSessionAttributesAdded::FDelegate& Delegate);
	FDelegateHandle AddOnSessionAttributesRemovedDelegate(const FOnSessionAttributesRemoved::FDelegate& Delegate);
	FDelegateHandle AddOnSessionAttributesUpdatedDelegate(const FOnSessionAttributesUpdated::FDelegate& Delegate);
	void RemoveOnSessionAttributesAddedDelegate(FDelegateHandle Handle);
	void RemoveOnSessionAttributesRemovedDelegate(FDelegateHandle Handle);
	void RemoveOnSessionAttributesUpdatedDelegate(FDelegateHandle Handle);

	// A player of the current world joins: the member that already has this player state, or one
	// known from the services whose online user has the player's account, or a new one. The player
	// is registered with the session on every backend where its online user has a link (not
	// awaited). Null for a null player state.
	USessionMemberInformation* AddSessionMember(APlayerState* PlayerState);
	// Removes every member holding the player state and unregisters the player on the backends
	// (not awaited). Nothing for a player state no member holds.
	void RemoveSessionMember(APlayerState* PlayerState);
	// The first member whose live player state has the account, or whose live online user has a
	// link for it; null (or -1) when none does, and for the invalid id.
	USessionMemberInformation* FindMember(const UE::Online::FAccountId& AccountId) const;
	int32 FindMemberIndex(const UE::Online::FAccountId& AccountId) const;
	// Reports the members met in the world (players whose controller is not local) to the legacy
	// subsystem "EPIC" as recently played with; silently nothing when any piece is missing.
	void UpdateRecentlyPlayedWith(ULocalUserInfo* LocalUser);

	// Host-side changes, sent to the session on every backend it lives on and not awaited: the
	// information itself changes when the services report the session update back.

	// The host's local player changes custom settings: each backend's "GameSession" gets the given
	// settings its session lacks or holds with another value (a request is sent even when none
	// differ). Without backends the settings are merged here at once, with one CustomSettings
	// notification and no presence. Nothing unless Player is the host's local controller.
	void UpdateCustomSettings(APlayerController* Player, const TArray<FCustomOnlineSessionSetting>& Settings);
	// Sends the definition's profile to every backend as the host's account there, stores it as
	// CurrentProfile and publishes presence. Nothing without a definition.
	void ApplyProfile(FName ProfileName);
	// Lets new members in, or not, on every backend; only when the first local user hosts. Nothing
	// changes here and no presence is published.
	void ApplyAllowNewMembers(bool bAllowNewMembers);
	// Once the host's game-session actor is set: writes the current profile's "ConsoleInviteOnly"
	// marker and the time as "LastGameSessionUpdateTimestampUTC" into the presence of every local
	// player of the world, then has the world's session coordinator pass the same time on to the
	// registered players.
	void UpdatePresenceForSessionMembers() const;

	// The account a player state's unique id holds; the invalid id for no id or one of another kind.
	static UE::Online::FAccountId GetPlayerStateAccountId(const APlayerState* PlayerState);

protected:
	// Run every 10 seconds by the recent-players timer.
	void TryUpdateRecentPlayers();

	// Placement of accounts resolved to online users (possibly null).
	void HandleSessionMemberResolved(UE::Online::FAccountId AccountId, UOnlineUserInfo* OnlineUser);
	void HandleSessionOwnerResolved(UE::Online::FAccountId AccountId, UOnlineUserInfo* OnlineUser);
	void HandleNewMemberUserResolved(USessionMemberInformation* Member, UOnlineUserInfo* OnlineUser);
	void HandleRemovedMemberUserResolved(UOnlineUserInfo* OnlineUser);

	// Resolves the account for the local user and places it with Placement once resolved; nothing
	// without a local user.
	void ResolveAndPlace(ULocalUserInfo* LocalUser, const UE::Online::FAccountId& AccountId, void (USessionInformation::*Placement)(UE::Online::FAccountId, UOnlineUserInfo*));
	USessionMemberInformation* MakeMember(APlayerState* PlayerState, UOnlineUserInfo* OnlineUser);
	void AppendMember(USessionMemberInformation* Member);
	void SetHost(USessionMemberInformation* NewHost);
	// Adds (or removes) the user's account on every backend of the session where it has a link.
	void RegisterOnBackends(UOnlineUserInfo* OnlineUser, bool bAdd) const;
	void BroadcastOnlineTelemetry(EOnlineSessionFeatureType FeatureType) const;
	ULocalUserInfo* GetFirstLocalUser() const;

	TObjectPtr<UOnlineSessionBackendLink> SessionBackend;
	TArray<TObjectPtr<UOnlineSessionBackendLink>> Backends;
	TObjectPtr<USessionMemberInformation> Host;
	TArray<TObjectPtr<USessionMemberInformation>> Members;
	TObjectPtr<AGameSession> GameSessionActor;
	FGameplayTagContainer SessionTags;
	TMap<FName, FCustomOnlineSessionSetting> CustomSettings;
	ECommonSessionJoinPolicy JoinPolicy = ECommonSessionJoinPolicy::Public;
	int32 NumMaxConnections = 0;
	FDateTime LastUpdateTimestampUtc;
	FName CurrentProfile;
	TObjectPtr<USessionDefinition> SessionDefinition;

	bool bIsRegisteredForRecentPlayersUpdate = false;
	FTimerHandle mRecentPlayersUpdateTimer;

	FOnSessionAttributesAdded OnSessionAttributesAdded;
	FOnSessionAttributesRemoved OnSessionAttributesRemoved;
	FOnSessionAttributesUpdated OnSessionAttributesUpdated;
};
