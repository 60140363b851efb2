/*
 * Keeps the players of a running game together in one session per platform backend. When play
 * begins, backends on which the local user's game session already exists get an entry marked
 * native. For another backend, the first player component to register is asked to host a mirror
 * session, and later ones wait for it or join it. The map of entries, keyed by provider name, is
 * the shared state: MirrorSessionCreated completes a hosting request,
 * UnregisterControllerComponent replaces a host that leaves, and HandleSessionEnded closes the
 * mirrors.
 */
#include "OnlineSessionCoordinatorSubsystem.h"

#include "CommonSessionStatics.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineSessionBackendLink.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"

IMPLEMENT_USTRUCT(FPerBackendSessionMemberData, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("MirrorSessionIdStr", &FPerBackendSessionMemberData::MirrorSessionIdStr);
	Builder.Property("Host", &FPerBackendSessionMemberData::Host);
	Builder.Property("PendingHost", &FPerBackendSessionMemberData::PendingHost);
	Builder.Property("Members", &FPerBackendSessionMemberData::Members);
	Builder.Property("PendingMembers", &FPerBackendSessionMemberData::PendingMembers);
}

IMPLEMENT_UCLASS(UOnlineSessionCoordinatorSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("PerBackendSessionMemberData", &UOnlineSessionCoordinatorSubsystem::PerBackendSessionMemberData);
	Builder.Property("SessionDefinition", &UOnlineSessionCoordinatorSubsystem::SessionDefinition);
}

namespace
{
	const UOnlineIntegrationBackend* GetPlatformBackend(const UWorld& World)
	{
		// Gives null when a step of the chain is missing. OnWorldBeginPlay compares the result
		// only with valid backends, so null matches none of them.
		const UOnlineIntegrationSubsystem* Core = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(World.GetGameInstance());
		const UOnlineIntegrationState* State = Core ? Core->GetOnlineIntegrationState() : nullptr;
		return IsValid(State) ? State->GetPlatformBackend() : nullptr;
	}
}

void UOnlineSessionCoordinatorSubsystem::Initialize(FSubsystemCollectionBase&)
{
	// Nothing until play begins.
}

void UOnlineSessionCoordinatorSubsystem::Deinitialize()
{
	// The entries live as long as the world.
}

bool UOnlineSessionCoordinatorSubsystem::DoesSupportWorldType(const EWorldType::Type WorldType) const
{
	return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}

// Builds the entries for backends that have a session of their own. Without a local player whose
// user has a game session it returns early; SessionInformation then stays unset, and IsReady makes
// registering and unregistering do nothing.
void UOnlineSessionCoordinatorSubsystem::OnWorldBeginPlay(UWorld& InWorld)
{
	SessionDefinition = UCommonSessionStatics::GetSessionDefinitionForWorld(&InWorld);

	APlayerController* FirstLocalController = nullptr;
	for (auto It = InWorld.GetPlayerControllerIterator(); It; ++It)
	{
		APlayerController* Controller = It->Get();
		if (IsValid(Controller) && Controller->IsLocalController() && Controller->GetLocalPlayer())
		{
			FirstLocalController = Controller;
			break;
		}
	}
	const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(InWorld.GetGameInstance());
	const ULocalUserInfo* User = FirstLocalController && Users ? Users->GetUserInfoForLocalPlayer(FirstLocalController->GetLocalPlayer()) : nullptr;
	if (!IsValid(User))
	{
		return;
	}
	USessionInformation* GameSession = User->GetGameSession();
	if (!IsValid(GameSession))
	{
		return;
	}
	SessionInformation = GameSession;

	TSet<TObjectPtr<UOnlineIntegrationControllerComponent>> Collected;
	UOnlineIntegrationControllerComponent* First = nullptr;
	for (auto It = InWorld.GetPlayerControllerIterator(); It; ++It)
	{
		const APlayerController* Controller = It->Get();
		UOnlineIntegrationControllerComponent* Component =
			IsValid(Controller) ? Cast<UOnlineIntegrationControllerComponent>(Controller->FindComponentByClass(UOnlineIntegrationControllerComponent::StaticClass())) : nullptr;
		if (Component)
		{
			Collected.Add(Component);
			// The first component in controller order, which need not belong to
			// FirstLocalController.
			First = First ? First : Component;
		}
	}

	const UOnlineIntegrationBackend* PlatformBackend = GetPlatformBackend(InWorld);
	const UOnlineSessionBackendLink* MainLink = GameSession->GetSessionBackend();
	for (const TObjectPtr<UOnlineSessionBackendLink>& Link : GameSession->GetBackends())
	{
		const UOnlineIntegrationBackend* Backend = IsValid(Link.Get()) ? Link->GetOnlineBackend() : nullptr;
		if (!IsValid(Backend))
		{
			continue;
		}
		// The provider name is also the key under which RegisterControllerComponent looks up a
		// player's platform backend, so both must use the same names.
		FPerBackendSessionMemberData& Entry = PerBackendSessionMemberData.FindOrAdd(Backend->GetServiceProviderName());
		Entry.bHasNativeSession = true;
		if (Link.Get() == MainLink)
		{
			Entry.bIsMainSessionBackend = true;
			Entry.Host = First;
		}
		if (Backend == PlatformBackend)
		{
			// The platform backend's session takes the components present now as members. A main
			// backend on another service gets only its host here.
			Entry.Host = First;
			Entry.Members = Collected;
		}
	}
}

bool UOnlineSessionCoordinatorSubsystem::IsReady() const
{
	// MakeMirrorSessionCreationParams follows these pointers without checks, so AskToHost may be
	// called only after this returned true.
	return !bSessionEnded && IsValid(SessionDefinition.Get()) && IsValid(SessionInformation.Get()) && IsValid(SessionInformation->GetSessionBackend());
}

FMirrorSessionCreationParams UOnlineSessionCoordinatorSubsystem::MakeMirrorSessionCreationParams() const
{
	FMirrorSessionCreationParams Params;
	Params.SessionDefinition = SessionDefinition.Get();
	Params.ActiveSessionProfile = SessionInformation->GetCurrentProfile();
	Params.MaxPlayerCount = SessionInformation->GetNumMaxConnections();
	Params.MainSessionId = UCommonSessionSubsystem::OnlineSessionIdToString(SessionInformation->GetSessionBackend()->GetSessionId());
	return Params;
}

void UOnlineSessionCoordinatorSubsystem::AskToHost(FPerBackendSessionMemberData& Entry, UOnlineIntegrationControllerComponent* Component)
{
	Entry.PendingHost = Component;
	// The request may answer inside the call (the listen host's own component runs it at once),
	// so nothing of Entry is touched after it.
	Component->HostMirrorSession(MakeMirrorSessionCreationParams(),
		FOnMirrorSessionCreated::CreateUObject(this, &UOnlineSessionCoordinatorSubsystem::MirrorSessionCreated));
}

// Places the component by the state of its backend's entry, in this order: a native session takes
// it as a member, an existing mirror is joined, a pending hosting request parks it, and otherwise
// the component itself is asked to host.
void UOnlineSessionCoordinatorSubsystem::RegisterControllerComponent(UOnlineIntegrationControllerComponent* Component)
{
	if (!IsValid(Component) || !IsReady())
	{
		return;
	}
	FPerBackendSessionMemberData& Entry = PerBackendSessionMemberData.FindOrAdd(Component->GetPlayerPlatformBackend());
	if (Entry.bHasNativeSession)
	{
		Entry.Members.Add(Component);
		return;
	}
	if (!Entry.MirrorSessionIdStr.IsEmpty())
	{
		Entry.Members.Add(Component);
		// The component learns the mirror's id, and the host is told the account, so both ends
		// know of the new member.
		Component->UpdateMirrorSession(Entry.MirrorSessionIdStr);
		if (IsValid(Entry.Host.Get()))
		{
			Entry.Host->AddSessionMember(Component->GetPlatformAccountId());
		}
		return;
	}
	if (IsValid(Entry.PendingHost.Get()))
	{
		// Asking a second component while one is pending could create two mirrors for the same
		// backend, so this one waits for MirrorSessionCreated.
		Entry.PendingMembers.Add(Component);
		return;
	}
	AskToHost(Entry, Component);
}

// Takes the answer to AskToHost, where an empty id means that no mirror was made. On success the
// host becomes a member and the parked components join. On failure they stay parked, and the next
// component to register is asked to host.
void UOnlineSessionCoordinatorSubsystem::MirrorSessionCreated(UOnlineIntegrationControllerComponent* Component, const FString& SessionIdStr)
{
	if (!Component)
	{
		return;
	}
	if (bSessionEnded)
	{
		// A mirror made after the session ended has nothing to mirror: its host leaves it again.
		if (!SessionIdStr.IsEmpty())
		{
			Component->UpdateMirrorSession(FString());
		}
		return;
	}
	// An answer for a backend nobody was asked to host on has no entry to change.
	FPerBackendSessionMemberData* Entry = PerBackendSessionMemberData.Find(Component->GetPlayerPlatformBackend());
	// This also drops a late answer from a component that is no longer the pending host, for
	// example because it unregistered in the meantime.
	if (!Entry || Entry->PendingHost.Get() != Component)
	{
		return;
	}
	// Cleared for success and failure alike; left set, it would park later components behind a
	// request that is already answered.
	Entry->PendingHost = nullptr;
	if (SessionIdStr.IsEmpty())
	{
		return;
	}
	Entry->MirrorSessionIdStr = SessionIdStr;
	Entry->Host = Component;
	Entry->Members.Add(Component);

	// The calls below only queue remote calls, so the sets stay as they are while walked.
	const TSet<TObjectPtr<UOnlineIntegrationControllerComponent>> Parked = std::move(Entry->PendingMembers);
	// The move alone is not relied on to leave the set empty.
	Entry->PendingMembers.Reset();
	TArray<UE::Online::FAccountId> NewMembers;
	NewMembers.Reserve(Parked.Num());
	for (const TObjectPtr<UOnlineIntegrationControllerComponent>& Member : Parked)
	{
		if (!IsValid(Member.Get()))
		{
			continue;
		}
		Entry->Members.Add(Member);
		Member->UpdateMirrorSession(SessionIdStr);
		NewMembers.Add(Member->GetPlatformAccountId());
	}
	if (!NewMembers.IsEmpty())
	{
		// The host gets the accounts in one call instead of one call for each parked member.
		Component->AddSessionMembers(NewMembers);
	}
}

// Takes a component out of its entry and replaces it if it was the host. For a mirror hosted by A
// with B and C joined, A leaving clears the host and the id, tells B and C to leave the mirror,
// asks one of them to host and parks the other until the answer comes.
void UOnlineSessionCoordinatorSubsystem::UnregisterControllerComponent(UOnlineIntegrationControllerComponent* Component)
{
	if (!Component || !IsReady())
	{
		return;
	}
	// A component that never registered under a backend has nothing to take back.
	FPerBackendSessionMemberData* Entry = PerBackendSessionMemberData.Find(Component->GetPlayerPlatformBackend());
	if (!Entry)
	{
		return;
	}
	const bool bWasMember = Entry->Members.Remove(Component) > 0;
	Entry->PendingMembers.Remove(Component);

	if (Entry->Host.Get() != Component && Entry->PendingHost.Get() != Component)
	{
		// A parked component was never added to the mirror, so the host has nothing to remove for
		// it.
		if (bWasMember && IsValid(Entry->Host.Get()) && !Entry->bHasNativeSession)
		{
			Entry->Host->RemoveSessionMember(Component->GetPlatformAccountId());
		}
		return;
	}

	Entry->Host = nullptr;
	Entry->PendingHost = nullptr;
	Entry->MirrorSessionIdStr.Reset();
	// With no joined members left there is nobody to move. The cleared host and id make the next
	// component to register the one that is asked to host.
	if (Entry->Members.IsEmpty())
	{
		return;
	}
	TArray<UOnlineIntegrationControllerComponent*> Remaining;
	Remaining.Reserve(Entry->Members.Num());
	for (const TObjectPtr<UOnlineIntegrationControllerComponent>& Member : Entry->Members)
	{
		if (IsValid(Member.Get()))
		{
			Remaining.Add(Member.Get());
		}
	}
	Entry->Members.Reset();
	if (Remaining.IsEmpty())
	{
		return;
	}
	for (UOnlineIntegrationControllerComponent* Member : Remaining)
	{
		// An empty id tells the member to leave the mirror whose host is gone, before a new one is
		// requested.
		Member->UpdateMirrorSession(FString());
	}
	Entry->PendingMembers.Reset();
	for (int32 Index = 1; Index < Remaining.Num(); ++Index)
	{
		Entry->PendingMembers.Add(Remaining[Index]);
	}
	// This comes last because the answer may arrive inside the call, and MirrorSessionCreated then
	// needs the parked members already in place.
	AskToHost(*Entry, Remaining[0]);
}

// Reaches joined members only; parked components and a pending host are not in Members and get no
// timestamp.
void UOnlineSessionCoordinatorSubsystem::BroadcastPresenceUpdate(FDateTime Timestamp)
{
	for (const TPair<FName, FPerBackendSessionMemberData>& Pair : PerBackendSessionMemberData)
	{
		for (const TObjectPtr<UOnlineIntegrationControllerComponent>& Member : Pair.Value.Members)
		{
			if (IsValid(Member.Get()))
			{
				Member->UpdateSessionTimestampInPresence(Timestamp);
			}
		}
	}
}

void UOnlineSessionCoordinatorSubsystem::HandleSessionEnded(const UOnlineIntegrationBackend* Backend, const UE::Online::FOnlineSessionId& SessionId)
{
	if (!IsReady() || !Backend)
	{
		return;
	}
	const UOnlineSessionBackendLink* MainLink = SessionInformation->GetSessionBackend();
	// Both the backend and the id must match, so the end of a mirror, or of another session on the
	// main backend, changes nothing here.
	if (MainLink->GetOnlineBackend() != Backend || !(MainLink->GetSessionId() == SessionId))
	{
		return;
	}
	// From here on IsReady is false, so no component can register and start a new mirror, and
	// MirrorSessionCreated turns late answers away.
	bSessionEnded = true;
	// Only remote calls are queued below, so the entries stay as they are while walked.
	for (TPair<FName, FPerBackendSessionMemberData>& Pair : PerBackendSessionMemberData)
	{
		FPerBackendSessionMemberData& Entry = Pair.Value;
		if (Entry.bHasNativeSession)
		{
			// Native entries hold no mirror made here, so their members have nothing to leave and
			// stay listed.
			continue;
		}
		for (const TObjectPtr<UOnlineIntegrationControllerComponent>& Member : Entry.Members)
		{
			if (IsValid(Member.Get()))
			{
				Member->UpdateMirrorSession(FString());
			}
		}
		// A pending host's answer is taken care of when it arrives.
		Entry.Host = nullptr;
		Entry.PendingHost = nullptr;
		Entry.MirrorSessionIdStr.Reset();
		Entry.Members.Reset();
		Entry.PendingMembers.Reset();
	}
}

USessionInformation* UOnlineSessionCoordinatorSubsystem::GetSessionInformation() const
{
	return SessionInformation.Get();
}
