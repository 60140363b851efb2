/*
 * Holds one online user's relationship to a local user, with presence and game session, for
 * Blueprint and UI bindings to read. Relationship and presence sit in maps keyed by backend, and
 * the relationship and status getters turn a missing entry into a default, so their callers need
 * not check first. IsPlayingThisGame combines the answers over the linked backends of OnlineUser.
 * FetchFriendSession is the asynchronous part: it asks the session subsystem, found through the
 * outer chain, and stores the answer in GameSession when it arrives.
 */
#include "OnlineFriend.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "SessionInformation.h"

IMPLEMENT_UENUM(EOnlineRelationship, ONLINEINTEGRATION_PACKAGE, {"Friend", 0}, {"NotFriend", 1}, {"InviteSent", 2}, {"InviteReceived", 3}, {"Blocked", 4})

IMPLEMENT_UCLASS(UOnlineFriend, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	Builder.Property("RelationshipMap", &UOnlineFriend::RelationshipMap, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PresenceMap", &UOnlineFriend::PresenceMap, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("GameSession", &UOnlineFriend::GameSession, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("OnlineUser", &UOnlineFriend::OnlineUser, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("GetRelationshipForBackend", &UOnlineFriend::GetRelationshipForBackend, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetPresence", &UOnlineFriend::GetPresence, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetPresenceStatus", &UOnlineFriend::GetPresenceStatus, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetPresenceJoinability", &UOnlineFriend::GetPresenceJoinability, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetPresenceGameStatus", &UOnlineFriend::GetPresenceGameStatus, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("IsPlayingThisGame", &UOnlineFriend::IsPlayingThisGame, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetLocalUserInfo", &UOnlineFriend::GetLocalUserInfo, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("FetchFriendSession", &UOnlineFriend::FetchFriendSession, FUNC_BlueprintCallable);
}

EOnlineRelationship UOnlineFriend::GetRelationshipForBackend(const UOnlineIntegrationBackend* Backend) const
{
	// The map's key is a pointer to non-const, so the lookup needs the cast; the backend is not
	// modified.
	const EOnlineRelationship* Found = RelationshipMap.Find(const_cast<UOnlineIntegrationBackend*>(Backend));
	return Found ? *Found : EOnlineRelationship::NotFriend;
}

UOnlineUserPresence* UOnlineFriend::GetPresence(const UOnlineIntegrationBackend* Backend) const
{
	const TObjectPtr<UOnlineUserPresence>* Found = PresenceMap.Find(const_cast<UOnlineIntegrationBackend*>(Backend));
	return Found ? Found->Get() : nullptr;
}

EOnlineUserPresenceStatus UOnlineFriend::GetPresenceStatus(const UOnlineIntegrationBackend* Backend) const
{
	const UOnlineUserPresence* Presence = GetPresence(Backend);
	// No presence counts as Offline here, while the two getters below answer Unknown in that case.
	return IsValid(Presence) ? Presence->GetStatus() : EOnlineUserPresenceStatus::Offline;
}

EOnlineUserPresenceJoinability UOnlineFriend::GetPresenceJoinability(const UOnlineIntegrationBackend* Backend) const
{
	const UOnlineUserPresence* Presence = GetPresence(Backend);
	return IsValid(Presence) ? Presence->GetJoinability() : EOnlineUserPresenceJoinability::Unknown;
}

EOnlineUserPresenceGameStatus UOnlineFriend::GetPresenceGameStatus(const UOnlineIntegrationBackend* Backend) const
{
	const UOnlineUserPresence* Presence = GetPresence(Backend);
	return IsValid(Presence) ? Presence->GetGameStatus() : EOnlineUserPresenceGameStatus::Unknown;
}

bool UOnlineFriend::IsPlayingThisGame() const
{
	if (!IsValid(OnlineUser))
	{
		return false;
	}
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : OnlineUser->GetBackendLinkList())
	{
		// One backend reporting this game is enough. A link without a presence entry yields
		// Unknown and the search goes on.
		if (IsValid(Link) && GetPresenceGameStatus(Link->GetOnlineBackend()) == EOnlineUserPresenceGameStatus::PlayingThisGame)
		{
			return true;
		}
	}
	return false;
}

ULocalUserInfo* UOnlineFriend::GetLocalUserInfo() const
{
	// Looks at the direct outer alone, so the friend must be created with the local user as its
	// outer; otherwise this is null. GetSubsystem climbs the whole outer chain instead.
	return Cast<ULocalUserInfo>(GetOuter());
}

UCommonUserSubsystem* UOnlineFriend::GetSubsystem() const
{
	return GetTypedOuter<UCommonUserSubsystem>();
}

void UOnlineFriend::FetchFriendSession(UOnlineIntegrationBackend* Backend)
{
	const UCommonUserSubsystem* Users = GetSubsystem();
	UCommonSessionSubsystem* Sessions = Users ? UGameInstance::GetSubsystem<UCommonSessionSubsystem>(Users->GetGameInstance()) : nullptr;
	if (!Sessions)
	{
		return;
	}
	// The answer may come after this friend is gone, hence the weak pointer; the result is then
	// dropped.
	Sessions->FetchFriendSession(this, Backend).Next([WeakThis = TWeakObjectPtr<UOnlineFriend>(this)](USessionInformation* Session)
	{
		if (UOnlineFriend* This = WeakThis.Get())
		{
			// Passing the field's id lets bindings hear of the change, which a plain assignment
			// would not do. Whatever arrives replaces the stored session, so with overlapping
			// fetches the last to complete stays.
			This->SetPropertyValue(This->GameSession, Session, FFieldNotificationClassDescriptor::GameSession);
		}
	});
}
