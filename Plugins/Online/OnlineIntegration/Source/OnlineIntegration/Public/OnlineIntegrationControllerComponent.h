#pragma once

#include "Components/ActorComponent.h"
#include "Misc/DateTime.h"
#include "Online/CoreOnline.h"

class APlayerController;
class ULocalUserInfo;
class UOnlineIntegrationBackend;
class UOnlineIntegrationControllerComponent;
class USessionDefinition;
class FArchive;

namespace UE::Online
{
	class ISessions;
}

// What a player is asked to create a mirror session with.
struct FMirrorSessionCreationParams
{
	DECLARE_USTRUCT(FMirrorSessionCreationParams)

	// An asset every machine loads: it travels by path.
	TObjectPtr<USessionDefinition> SessionDefinition;
	FName ActiveSessionProfile;
	int32 MaxPlayerCount = 0;
	// Session-id text of the main session.
	FString MainSessionId;

	friend FArchive& operator<<(FArchive& Ar, FMirrorSessionCreationParams& Params);
};

// One account id in its replication form.
struct FSessionMemberAccountIdData
{
	DECLARE_USTRUCT(FSessionMemberAccountIdData)

	TArray<uint8> AccountIdRepData;

	friend FArchive& operator<<(FArchive& Ar, FSessionMemberAccountIdData& Data);
};

DECLARE_DELEGATE_TwoParams(FOnMirrorSessionCreated, UOnlineIntegrationControllerComponent*, const FString&);

// The online integration's one network channel, put by the game on its player controllers. On
// the owning client it announces the player's platform backend and account when play begins,
// creates a mirror session when asked, joins or leaves mirror sessions, adds and removes members
// of the mirror it hosts and writes the session timestamp into the player's presence; on the
// server it hands registrations, departures and mirror answers to the session coordinator.
class UOnlineIntegrationControllerComponent : public UActorComponent
{
	DECLARE_UCLASS(UOnlineIntegrationControllerComponent, UActorComponent)
public:
	UOnlineIntegrationControllerComponent();

	FName GetPlayerPlatformBackend() const { return PlayerPlatformBackend; }
	const UE::Online::FAccountId& GetPlatformAccountId() const { return PlatformAccountId; }
	APlayerController* GetPlayerController() const;
	bool HasMirrorSession() const { return bHasMirrorSession; }
	const UE::Online::FOnlineSessionId& GetMirrorSessionId() const { return MirrorSessionId; }

	// Server side: each sends one call to the owning client.
	void HostMirrorSession(const FMirrorSessionCreationParams& Params, FOnMirrorSessionCreated Callback);
	void UpdateMirrorSession(const FString& SessionIdStr);
	void AddSessionMember(const UE::Online::FAccountId& AccountId);
	void AddSessionMembers(const TArray<UE::Online::FAccountId>& AccountIds);
	void RemoveSessionMember(const UE::Online::FAccountId& AccountId);
	void RemoveSessionMembers(const TArray<UE::Online::FAccountId>& AccountIds);
	// Only with authority.
	void UpdateSessionTimestampInPresence(FDateTime Timestamp);

	// Owning client: leaves and destroys the mirror session it hosts, without waiting.
	void DestroyMirrorSession();

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

protected:
	// Remote calls: the sender and its body.
	void Client_UpdateSessionTimestampInPresence(FDateTime SessionTimestamp);
	virtual void Client_UpdateSessionTimestampInPresence_Implementation(FDateTime SessionTimestamp);
	void Client_RemoveSessionMembers(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData);
	virtual void Client_RemoveSessionMembers_Implementation(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData);
	void Client_AddSessionMembers(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData);
	virtual void Client_AddSessionMembers_Implementation(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData);
	void Server_ReceiveMirrorSession(const FString& SessionIdStr);
	virtual void Server_ReceiveMirrorSession_Implementation(const FString& SessionIdStr);
	void Client_RequestHostMirrorSession(const FMirrorSessionCreationParams& SessionCreationParams);
	virtual void Client_RequestHostMirrorSession_Implementation(const FMirrorSessionCreationParams& SessionCreationParams);
	void Client_ReceiveMirrorSession(const FString& SessionIdStr);
	virtual void Client_ReceiveMirrorSession_Implementation(const FString& SessionIdStr);
	void Server_RegisterControllerComponent(const TArray<uint8>& PlatformAccountIdRepData, FName PlatformBackend);
	virtual void Server_RegisterControllerComponent_Implementation(const TArray<uint8>& PlatformAccountIdRepData, FName PlatformBackend);

	// The client side's platform backend, its sessions interface and the local user with its
	// platform account; false when the backend or the interface is missing.
	struct FClientContext
	{
		UOnlineIntegrationBackend* PlatformBackend = nullptr;
		TSharedPtr<UE::Online::ISessions> Sessions;
		ULocalUserInfo* User = nullptr;
		UE::Online::FAccountId PlatformAccount;
	};
	bool GetClientContext(FClientContext& OutContext) const;
	void ForEachMember(const TArray<FSessionMemberAccountIdData>& MembersAccountIdData, bool bAdd);

	FName PlayerPlatformBackend;
	UE::Online::FAccountId PlatformAccountId;
	UE::Online::FOnlineSessionId MirrorSessionId;
	bool bHasMirrorSession = false;
	// Set once the server took a registration from this component's client: one per player.
	bool bRegistered = false;
	FOnMirrorSessionCreated HostMirrorSessionCallback;
};
