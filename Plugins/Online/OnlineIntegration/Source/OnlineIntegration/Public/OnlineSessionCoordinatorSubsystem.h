#pragma once

#include "Misc/DateTime.h"
#include "Online/CoreOnline.h"
#include "Subsystems/WorldSubsystem.h"

class UOnlineIntegrationBackend;
class UOnlineIntegrationControllerComponent;
class USessionDefinition;
class USessionInformation;
struct FMirrorSessionCreationParams;

// One backend's share of the game session on the hosting machine: who is in the session there,
// and, on a backend without a session of its own, who hosts the mirror session its players join.
struct FPerBackendSessionMemberData
{
	DECLARE_USTRUCT(FPerBackendSessionMemberData)

	// Session-id text of this backend's mirror session; empty while there is none.
	FString MirrorSessionIdStr;
	// The mirror host; on a backend with a native session, the first player of the world when
	// play began.
	TObjectPtr<UOnlineIntegrationControllerComponent> Host;
	// Asked to host a mirror session, not answered yet.
	TObjectPtr<UOnlineIntegrationControllerComponent> PendingHost;
	// In this backend's session (native or mirror), the mirror host included.
	TSet<TObjectPtr<UOnlineIntegrationControllerComponent>> Members;
	// Waiting for a mirror session to exist.
	TSet<TObjectPtr<UOnlineIntegrationControllerComponent>> PendingMembers;
	bool bHasNativeSession = false;
	bool bIsMainSessionBackend = false;
};

// The world subsystem of the hosting machine that keeps every platform backend's players in the
// game session: on a backend where the session does not live natively it asks one player to
// host a mirror session there, parks the others until it exists, then tells them to join it and
// the host to add them; it hands the mirror over when its host leaves and fans the session's
// presence timestamp out to every player. The messages are the controller component's remote
// calls. Idle without a local player whose user has a game session (a dedicated server).
class UOnlineSessionCoordinatorSubsystem : public UWorldSubsystem
{
	DECLARE_UCLASS(UOnlineSessionCoordinatorSubsystem, UWorldSubsystem)
public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;
	void OnWorldBeginPlay(UWorld& InWorld) override;

	// A client announced its platform backend and account (the component's registration call).
	void RegisterControllerComponent(UOnlineIntegrationControllerComponent* Component);
	// The answer to a host request: the mirror's session-id text, or empty when creation failed.
	void MirrorSessionCreated(UOnlineIntegrationControllerComponent* Component, const FString& SessionIdStr);
	// A player's controller ended play on the server.
	void UnregisterControllerComponent(UOnlineIntegrationControllerComponent* Component);
	// Every member of every backend writes this time into its presence.
	void BroadcastPresenceUpdate(FDateTime Timestamp);
	// The host ended the session on a backend. When that is the world's main session, every
	// mirror session ends with it: each member leaves its platform game session (the mirror
	// host's leave destroys the mirror), and from then on nobody is asked to host or join one.
	void HandleSessionEnded(const UOnlineIntegrationBackend* Backend, const UE::Online::FOnlineSessionId& SessionId);
	bool HasSessionEnded() const { return bSessionEnded; }

	const TMap<FName, FPerBackendSessionMemberData>& GetPerBackendSessionMemberData() const { return PerBackendSessionMemberData; }
	USessionDefinition* GetSessionDefinition() const { return SessionDefinition.Get(); }
	USessionInformation* GetSessionInformation() const;

protected:
	bool DoesSupportWorldType(const EWorldType::Type WorldType) const override;

	bool IsReady() const;
	FMirrorSessionCreationParams MakeMirrorSessionCreationParams() const;
	void AskToHost(FPerBackendSessionMemberData& Entry, UOnlineIntegrationControllerComponent* Component);

	TMap<FName, FPerBackendSessionMemberData> PerBackendSessionMemberData;
	TObjectPtr<USessionDefinition> SessionDefinition;
	// Weak: the game session belongs to the local user; once the user leaves it the coordinator
	// goes idle rather than keep it alive.
	TWeakObjectPtr<USessionInformation> SessionInformation;
	bool bSessionEnded = false;
};
