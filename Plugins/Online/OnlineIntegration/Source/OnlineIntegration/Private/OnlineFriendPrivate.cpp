/*
 * Keeps a friend's relationships, presence and game session current and notifies bound listeners
 * when they change. A presence query's answer and a later presence change both end in
 * ApplyPresence, which finds or creates the presence object for that backend, writes the record
 * into it and then asks EnsureSessionUpToDate whether the session needs another look. Depending on
 * the backend's traits, the session is either looked up through the friend or resolved from the
 * session id published in the presence properties. The second kind of answer arrives later through
 * a callback, so GameSession can be null in between.
 */
#include "OnlineFriendPrivate.h"

#include "CommonSessionSubsystem.h"
#include "CommonSessionTags.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "HAL/IConsoleManager.h"
#include "FriendPresenceReading.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserInfo.h"
#include "OnlineUserPresencePrivate.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"

using namespace UE::Online;
namespace FriendPresence = UE::OnlineIntegration::FriendPresence;
namespace SessionKeys = UE::OnlineIntegration::SessionKeys;

IMPLEMENT_UCLASS(UOnlineFriendPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

void UOnlineFriendPrivate::SetRelationshipForBackend(EOnlineRelationship Relationship, UOnlineIntegrationBackend* Backend)
{
	if (EOnlineRelationship* Stored = RelationshipMap.Find(Backend))
	{
		if (*Stored == Relationship)
		{
			return;
		}
		*Stored = Relationship;
	}
	else
	{
		RelationshipMap.Add(Backend, Relationship);
	}
	// The notification covers the map as a whole, so a listener has to read the map again to learn
	// which backend's entry changed.
	UE_MVVM_BROADCAST_FIELD_VALUE_CHANGED(RelationshipMap);
}

void UOnlineFriendPrivate::SetOnlineUser(UOnlineUserInfo* InOnlineUser)
{
	UE_MVVM_SET_PROPERTY_VALUE(OnlineUser, InOnlineUser);
}

void UOnlineFriendPrivate::SetGameSession(USessionInformation* InGameSession)
{
	UE_MVVM_SET_PROPERTY_VALUE(GameSession, InGameSession);
}

void UOnlineFriendPrivate::InitPresence(const TSharedRef<const FUserPresence>& Presence, UOnlineIntegrationBackend* Backend)
{
	ApplyPresence(*Presence, Backend);
}

void UOnlineFriendPrivate::HandlePresenceUpdated(const FPresenceUpdated& PresenceUpdated, UOnlineIntegrationBackend* Backend)
{
	ApplyPresence(*PresenceUpdated.UpdatedPresence, Backend);
}

void UOnlineFriendPrivate::ApplyPresence(const FUserPresence& Record, UOnlineIntegrationBackend* Backend)
{
	UOnlineUserPresencePrivate* Presence = nullptr;
	if (TObjectPtr<UOnlineUserPresence>* Existing = PresenceMap.Find(Backend); Existing && IsValid(*Existing))
	{
		Presence = Cast<UOnlineUserPresencePrivate>(Existing->Get());
	}
	// Reached for a backend's first presence, and also when the stored object is no longer valid
	// or is of another class; in those cases the new object replaces the old entry.
	if (!Presence)
	{
		Presence = NewObject<UOnlineUserPresencePrivate>(this);
		// New entries are not notified: a friend's presence arrives per backend, often in bursts.
		PresenceMap.Add(Backend, Presence);
		Presence->Init(Backend);
	}
	// The record must be written before the session check, because the check reads the properties
	// from the presence object and not from the record.
	Presence->Update(Record);
	EnsureSessionUpToDate(Presence);
}

void UOnlineFriendPrivate::EnsureSessionUpToDate(UOnlineUserPresence* Presence)
{
	if (!IsValid(Presence))
	{
		return;
	}
	UOnlineIntegrationBackend* Backend = Presence->GetBackend();
	if (!IsValid(Backend) || Backend->HasTraitTag(FSessionTraitTags::HasSessionDiscoveryDisabled))
	{
		return;
	}
	const TMap<FString, FString>& Properties = Presence->GetProperties();

	// Such a backend is asked for the friend's session directly. The timestamp only decides
	// whether asking is worthwhile, and the invite-only and session id properties below are not
	// consulted.
	if (Backend->HasTraitTag(FSessionTraitTags::HasFindFriendSessionSupport))
	{
		if (const FString* Timestamp = Properties.Find(SessionKeys::LastGameSessionUpdateTimestampUTC().ToString()))
		{
			const FDateTime PublishedUtc = FriendPresence::ParseSessionTimestamp(*Timestamp);
			// A session at least as new as the published time is kept. With a session last updated
			// at 12:00:05, a published 12:00:00 returns here, while 12:00:10 goes on to the
			// look-up.
			if (IsValid(GameSession) && PublishedUtc <= GameSession->GetLastUpdateTimestampUtc())
			{
				return;
			}
		}
		else if (IsValid(GameSession))
		{
			// Without a timestamp there is nothing to compare, so a session already held stays.
			return;
		}
		LookUpFriendSession(Backend);
		return;
	}

	// The presence of the key is what counts; its value is not read.
	if (Properties.Contains(SessionKeys::ConsoleInviteOnly().ToString()))
	{
		if (IsValid(GameSession))
		{
			GameSession->RefreshCachedData(FDateTime::UtcNow());
			SetGameSession(nullptr);
		}
		return;
	}

	if (const FString* SessionIdText = FriendPresence::FindSessionIdText(Properties, Backend->GetServiceProviderName()))
	{
		const FOnlineSessionId SessionId = UCommonSessionSubsystem::MakeOnlineSessionId(*SessionIdText);
		// Cleared before the request goes out, so listeners see no session, rather than the
		// previous one, until the answer comes.
		SetGameSession(nullptr);
		ResolvePublishedSession(SessionId);
	}
}

void UOnlineFriendPrivate::LookUpFriendSession(UOnlineIntegrationBackend* Backend)
{
	FetchFriendSession(Backend);
}

void UOnlineFriendPrivate::ResolvePublishedSession(const FOnlineSessionId& SessionId)
{
	const UCommonUserSubsystem* Users = GetSubsystem();
	UCommonSessionSubsystem* Sessions = Users ? UGameInstance::GetSubsystem<UCommonSessionSubsystem>(Users->GetGameInstance()) : nullptr;
	if (!Sessions)
	{
		return;
	}
	// The friend may be destroyed before the answer arrives, so the callback holds only a weak
	// pointer and drops the answer when the friend is gone.
	Sessions->ResolveOnlineSession(GetLocalUserInfo(), SessionId, TArray<FName>(), false, true).Next([WeakThis = TWeakObjectPtr<UOnlineFriendPrivate>(this)](USessionInformation* Session)
	{
		UOnlineFriendPrivate* This = WeakThis.Get();
		if (!This)
		{
			return;
		}
		// Searched for once, on the first answer, and then shared by all friends.
		static const IConsoleVariable* ForceRefresh = IConsoleManager::Get().FindConsoleVariable("online.ForceFriendSessionRefreshOnAllBackends");
		if (ForceRefresh && ForceRefresh->GetBool() && IsValid(This->GameSession))
		{
			This->GameSession->RefreshCachedData(FDateTime::UtcNow());
		}
		// A null answer is stored as well and leaves the friend without a session.
		This->SetGameSession(Session);
	});
}
