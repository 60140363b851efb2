#pragma once

#include "CommonSessionTypes.h"
#include "Containers/Set.h"
#include "Engine/EngineBaseTypes.h"
#include "Misc/Optional.h"
#include "Online/OnlineServices.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "Tickable.h"

#include <memory>

class ULocalUserInfo;
class UOnlineFriend;
class UOnlineIntegrationBackend;
class UOnlineSessionBackendLink;
class USessionInformation;
class USessionCreationSequence;
class USessionJoiningSequence;
struct FSessionJoinParams;
class USessionMigrationSequence;
struct FCommonSessionCreationSettings;
class UWorld;

namespace UE::OnlineIntegration
{
	class FSessionBackendLinkRegistry;
	class FSessionFindQueues;
}

// The game-instance subsystem that creates, finds, joins and leaves game sessions. It owns the
// registry from session id to session backend link and is the outer of every session
// information and every session backend link.
class UCommonSessionSubsystem : public UGameInstanceSubsystem, public FTickableGameObject
{
	DECLARE_UCLASS(UCommonSessionSubsystem, UGameInstanceSubsystem)
public:
	UCommonSessionSubsystem();
	~UCommonSessionSubsystem() override;

	// Depends on the online integration subsystem; subscribes to the engine's travel-failure and
	// post-load-map events, then to every backend's session updates (BindDelegates).
	void Initialize(FSubsystemCollectionBase& Collection) override;
	// Ends the travel subscriptions and every resolve under way (its waiters get null), and
	// answers every queued search with "Common.Cancelled"; the session-update subscriptions and
	// the registry stay until the subsystem is destroyed, and no session is left.
	void Deinitialize() override;

	// Each frame: queued refreshes become searches, then the head of every idle search queue
	// starts. The delta time is not used.
	void Tick(float DeltaTime) override;
	bool IsTickable() const override { return true; }
	TStatId GetStatId() const override { return TStatId(); }

	// A travel failure of this game instance's world: a Warning and the failure event
	// "Online.Error.TravelSessionFailure" with the failure's number as an online error's text.
	// Other worlds' failures are ignored.
	virtual void TravelLocalSessionFailure(UWorld* World, ETravelFailure::Type FailureType, const FString& ReasonString);
	// Does nothing.
	virtual void HandlePostLoadMap(UWorld* World);

	// Leaves the user's session of that name on the backend: removes the user as a member, then
	// leaves with the destroy flag, and completes with the leave's result. Completes at once with
	// "Common.NotConfigured" when the backend has no sessions interface and with success when the
	// user has no such session there.
	TFuture<UE::Online::TOnlineResult<UE::Online::FLeaveSession>> DestroySession(ULocalUserInfo* User, FName SessionName, UOnlineIntegrationBackend* Backend);

	// A session update that arrived on the backend, handed to the session information that owns
	// the updated session's link.
	void HandleSessionUpdated(const UE::Online::FSessionUpdated& SessionUpdated, UOnlineIntegrationBackend* Backend) const;

	// Custom attributes of the handle's session, read through its backend; the type's default
	// when there is no sessions interface, no such session, no setting of the key, or a setting
	// of another type.
	FString GetStringAttributeFromSession(const FCommonSession& Session, FName Key) const;
	int64 GetIntAttributeFromSession(const FCommonSession& Session, FName Key) const;
	double GetDoubleAttributeFromSession(const FCommonSession& Session, FName Key) const;
	bool GetBoolAttributeFromSession(const FCommonSession& Session, FName Key) const;

	bool IsDedicatedServer() const { return bIsDedicatedServer; }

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

	// Resolving and finding sessions --------------------------------------------------------

	// One session information of the id's session with its mirror sessions, read from the main
	// session's settings ("SessionBackend" names the home backend, "SessionId-<provider>" or
	// "CUSTOMJOININFO" a mirror's id). Null at once for an invalid id or one no backend serves.
	// A link that already has an information answers it at once unless bForceRefresh or its
	// backend's provider is in BackendsToRefresh. A resolve of an id already under way adds the
	// caller as a waiter of it: every waiter gets the same answer, in the order they asked. A
	// failed main search dispatches "Online.Error.FindSessionFailure" unless bSuppressErrorEvent.
	// Futures are fulfilled on the game thread, at the earliest from a later frame's searches.
	TFuture<USessionInformation*> ResolveOnlineSession(ULocalUserInfo* User, const UE::Online::FOnlineSessionId& SessionId, TArray<FName> BackendsToRefresh = TArray<FName>(),
		bool bForceRefresh = false, bool bSuppressErrorEvent = false);
	TFuture<USessionInformation*> ResolveOnlineSession(ULocalUserInfo* User, UOnlineSessionBackendLink* Link, TArray<FName> BackendsToRefresh = TArray<FName>(),
		bool bForceRefresh = false, bool bSuppressErrorEvent = false);

	// Queues a session search behind the other searches of Params.LocalAccountId; the next tick
	// at which it is its queue's head starts it, and its future is fulfilled with the services'
	// result. Every search this subsystem makes goes through here (friends' sessions too). A
	// null interface answers at once with "Common.MissingInterface" and queues nothing.
	TFuture<UE::Online::TOnlineResult<UE::Online::FFindSessions>> AddFindSessionsRequest(const UE::Online::ISessionsPtr& Sessions, UE::Online::FFindSessions::Params&& Params);

	// The session the friend is a member of on that backend, resolved afresh for the friend's
	// local user; null when it is in none found there, or has no link on the backend.
	TFuture<USessionInformation*> FetchFriendSession(UOnlineFriend* Friend, UOnlineIntegrationBackend* Backend);

	// Resolves under way, and searches queued or running (for tests and diagnostics).
	int32 GetNumPendingResolves() const { return PendingResolveRequests.Num(); }
	int32 GetNumQueuedFindSessionsRequests() const;

	// Session refreshes -------------------------------------------------------------------------

	// Queues the session information for a refresh look-up; each is queued at most once.
	void EnqueueSessionDataUpdate(USessionInformation* SessionInformation);
	const TSet<TObjectPtr<USessionInformation>>& GetSessionDataUpdateQueue() const { return SessionDataUpdateQueue; }

	// Session migration ------------------------------------------------------------------------

	// A new sequence of the class with this subsystem as its outer, made the state's pending
	// session migration until it finishes. Null, and nothing changes, while another pending
	// sequence is valid, or for a class that is not a concrete migration sequence (logged). The
	// sequence is not started.
	USessionMigrationSequence* CreateSessionMigrationSequence(UClass* SequenceClass);
	// A new creation sequence given the settings, not started; null (logged) while another
	// session sequence is pending.
	USessionCreationSequence* CreateSessionCreationSequence(const FCommonSessionCreationSettings& CreationSettings);
	// A new joining sequence given the parameters, not started; null while another session
	// sequence is pending.
	USessionJoiningSequence* CreateSessionJoiningSequence(const FSessionJoinParams& JoinParams);

	// Join requests ------------------------------------------------------------------------------

	// Parks a platform join request that arrived while signing in was under way; the latest one
	// replaces an earlier one. Only JoinStartupSession takes it out again.
	void SetPendingJoinRequest(const UE::Online::FUISessionJoinRequested& JoinRequest);
	const TOptional<UE::Online::FUISessionJoinRequested>& GetPendingJoinRequest() const { return PendingJoinRequest; }
	// Whether a parked join request waits for JoinStartupSession.
	bool HasPendingJoinRequest() const { return PendingJoinRequest.IsSet(); }
	// The game's join at start-up, once its player is signed in, on the platform backend (nothing
	// without one). A parked join request is taken out and handed to the user's invite flow,
	// unless it names another account than the user's platform account: then it stays parked for
	// the call of the user it names. With nothing parked, on a platform backend of Steam services
	// only, and only the first time: the lobby the command line names after its last
	// "+connect_lobby" (a decimal number within 64 bits, not 0) is joined under SessionName with
	// the user's platform account, not awaited; nothing is travelled to and no game session set.
	void JoinStartupSession(ULocalUserInfo* User, FName SessionName);
	// Whether JoinStartupSession has read the command line (it does so once).
	bool HasAttemptedStartupJoin() const { return bStartupJoinAttempted; }

protected:
	// Subscribes to the session-updated event of every backend that has a sessions interface.
	virtual void BindDelegates();
	// Writes "LastGameSessionUpdateTimestampUTC" (now, in seconds since 1970) into the presence of
	// every local player on each backend it is logged in to. Reflected, callable by name.
	void UpdatePresence() const;

private:
	// The waiters of one resolve and the link it keeps rooted until it ends.
	struct FPendingResolve
	{
		TArray<TPromise<USessionInformation*>> Waiters;
		UOnlineSessionBackendLink* RootedLink = nullptr;
	};
	using FPendingResolvePtr = std::shared_ptr<FPendingResolve>;

	void HandleResolveFindSessionsComplete(const UE::Online::TOnlineResult<UE::Online::FFindSessions>& Result, const FPendingResolvePtr& Resolve, ULocalUserInfo* User,
		UOnlineSessionBackendLink* Link, const std::weak_ptr<UE::Online::ISessions>& WeakSessions, bool bSuppressErrorEvent);
	void CompleteResolveOnlineSession(const FPendingResolvePtr& Resolve, UOnlineSessionBackendLink* Link, FString HomeBackend, const TSharedRef<const UE::Online::ISession>& MainSession,
		const TArray<TSharedPtr<const UE::Online::ISession>>& MirrorSessions);
	// Ends the resolve when it is still the one of the id: out of the map, link unrooted, then
	// every waiter fulfilled in order (they may resolve again).
	void EndResolve(const UE::Online::FOnlineSessionId& SessionId, const FPendingResolvePtr& Resolve, USessionInformation* Result);
	bool IsResolveCurrent(const UE::Online::FOnlineSessionId& SessionId, const FPendingResolvePtr& Resolve) const;
	void HandleSessionDataRefreshComplete(const UE::Online::TOnlineResult<UE::Online::FFindSessions>& Result, USessionInformation* SessionInformation,
		UOnlineSessionBackendLink* Link, const std::weak_ptr<UE::Online::ISessions>& WeakSessions) const;

	// The services' custom setting of the key in the handle's session; null when there is none.
	const UE::Online::FCustomSessionSetting* FindSessionSetting(const TSharedPtr<const UE::Online::ISession>& Session, FName Key) const;

	bool bIsDedicatedServer = false;
	// One per backend with a sessions interface; dropping a handle ends its subscription.
	TArray<UE::Online::FOnlineEventDelegateHandle> SessionUpdatedHandles;
	TUniquePtr<UE::OnlineIntegration::FSessionBackendLinkRegistry> SessionBackendLinksById;
	FDelegateHandle TravelFailureHandle;
	FDelegateHandle PostLoadMapHandle;
	TMap<UE::Online::FOnlineSessionId, FPendingResolvePtr> PendingResolveRequests;
	// Shared: a search the services complete late reaches the queues only while they live.
	std::shared_ptr<UE::OnlineIntegration::FSessionFindQueues> FindSessionsQueues;
	// The refresh pass walks this while new refreshes queue in SessionDataUpdateQueue.
	TSet<TObjectPtr<USessionInformation>> SessionDataRefreshScratch;

protected:
	// Session information waiting for a refresh at the next tick.
	TSet<TObjectPtr<USessionInformation>> SessionDataUpdateQueue;

private:
	TOptional<UE::Online::FUISessionJoinRequested> PendingJoinRequest;
	bool bStartupJoinAttempted = false;
};
