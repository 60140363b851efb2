#pragma once

#include "CommonSessionTypes.h"
#include "Containers/Set.h"
#include "Misc/Optional.h"
#include "Online/OnlineServices.h"
#include "Subsystems/GameInstanceSubsystem.h"

class UOnlineIntegrationBackend;
class UOnlineSessionBackendLink;
class USessionInformation;

namespace UE::OnlineIntegration
{
	class FSessionBackendLinkRegistry;
}

// The game-instance subsystem that creates, finds, joins and leaves game sessions. It owns the
// registry from session id to session backend link and is the outer of every session
// information and every session backend link.
class UCommonSessionSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCommonSessionSubsystem, UGameInstanceSubsystem)
public:
	UCommonSessionSubsystem();
	~UCommonSessionSubsystem() override;

	void Initialize(FSubsystemCollectionBase& Collection) override;

	// Session ids as text -------------------------------------------------------------------

	// "<provider>://<lowercase hex of the id's replication bytes>".
	static FString OnlineSessionIdToString(const UE::Online::FOnlineSessionId& SessionId);
	// Invalid for malformed text (no "://", an unsupported provider, an odd number or too many
	// hex digits, a non-hex character) and for bytes the id registry does not know; logs nothing.
	static UE::Online::FOnlineSessionId MakeOnlineSessionId(const FString& Text);
	// One of the 16 provider names of session-id text, compared without regard to case.
	static bool IsProviderNameSupported(const FString& ProviderName);
	// The text of the link's id; empty for a null link or one being destroyed.
	static FString ToString_OnlineSessionBackendLink(UOnlineSessionBackendLink* Link);
	static bool IsValidSession(const FCommonSession& Session);

	// Sessions of a backend -------------------------------------------------------------------

	// Null for a null backend, one that is not the module's concrete backend, or one without
	// services or without a sessions interface.
	UE::Online::ISessionsPtr GetSessionsInterface(const UOnlineIntegrationBackend* Backend) const;
	// "Common.MissingInterface" when the backend has no sessions interface; never null.
	UE::Online::TOnlineResult<UE::Online::FGetSessionByName> GetSessionByName(UE::Online::FGetSessionByName::Params&& Params, const UOnlineIntegrationBackend* Backend) const;
	// The services' session of the handle; null without a sessions interface on its backend or
	// when the services do not know the session.
	TSharedPtr<const UE::Online::ISession> GetSession(const FCommonSession& Session) const;

	// Session backend links -------------------------------------------------------------------

	// Maps the id to the link (see FSessionBackendLinkRegistry::Register for an invalid id).
	void RegisterSessionBackendMapping(const UE::Online::FOnlineSessionId& SessionId, UOnlineSessionBackendLink* Link);
	// The live link of the id; a stale entry is dropped and null returned.
	UOnlineSessionBackendLink* FindSessionBackendLink(const UE::Online::FOnlineSessionId& SessionId);
	// A new link on the backend of the id's services type, registered under the id; null when no
	// backend has that type. The id need not be valid.
	UOnlineSessionBackendLink* CreateSessionBackendLink(const UE::Online::FOnlineSessionId& SessionId);
	UOnlineSessionBackendLink* FindOrCreateSessionBackendLink(const UE::Online::FOnlineSessionId& SessionId);
	// The session information of the id's link; null without a link or before one adopts it.
	USessionInformation* GetOnlineSessionInfo(const UE::Online::FOnlineSessionId& SessionId);
	// Forgets the id's link, so that the next look-up makes a fresh one.
	void RemoveSessionBackendMapping(const UE::Online::FOnlineSessionId& SessionId);
	// Forgets every link (a forced friends refresh).
	void ClearSessionBackendMappings();

	// Session refreshes -------------------------------------------------------------------------

	// Queues the session information for a refresh look-up; each is queued at most once.
	void EnqueueSessionDataUpdate(USessionInformation* SessionInformation);
	const TSet<TObjectPtr<USessionInformation>>& GetSessionDataUpdateQueue() const { return SessionDataUpdateQueue; }

	// Join requests ------------------------------------------------------------------------------

	// Parks a platform join request that arrived while signing in was under way; the latest one
	// replaces an earlier one.
	void SetPendingJoinRequest(const UE::Online::FUISessionJoinRequested& JoinRequest);
	const TOptional<UE::Online::FUISessionJoinRequested>& GetPendingJoinRequest() const { return PendingJoinRequest; }

private:
	TUniquePtr<UE::OnlineIntegration::FSessionBackendLinkRegistry> SessionBackendLinksById;

protected:
	// Session information waiting for a refresh at the next tick.
	TSet<TObjectPtr<USessionInformation>> SessionDataUpdateQueue;

private:
	TOptional<UE::Online::FUISessionJoinRequested> PendingJoinRequest;
};
