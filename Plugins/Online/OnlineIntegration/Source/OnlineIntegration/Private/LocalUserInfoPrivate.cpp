/*
 * Keeps one local user's state in step with the online services and carries a platform invite
 * through to a joining sequence. A login report updates the backend link, the login tags and the
 * privilege caches, and a sign-in also starts the friend, block-list, user-info and title-file
 * reads. The join flow is a chain of asynchronous steps: privilege, session lookup, crossplay
 * decision, sequence. Each step hands the request or a decision id to the next. The two halves
 * meet in PendingJoinDecisions: signing out empties it for that backend, and a late crossplay
 * answer then finds nothing to join.
 */
#include "LocalUserInfoPrivate.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "CustomOnlineSessionSetting.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/PlayerController.h"
#include "HAL/IConsoleManager.h"
#include "Kismet/GameplayStatics.h"
#include "GameplayTagContainerViewModel.h"
#include "Misc/ConfigCacheIni.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineFriendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfoPrivate.h"
#include "SessionInformation.h"
#include "SessionJoinParams.h"
#include "SessionJoiningSequence.h"
#include "TimerManager.h"

#include <memory>

using namespace UE::Online;

IMPLEMENT_UCLASS(ULocalUserInfoPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

namespace
{
	// Serves both as the name asked of the title file service and as the name the parser is given
	// for the text.
	const FString GlobalConfigFileName("GlobalConfig.ini");
}

void ULocalUserInfoPrivate::OnLoginStatusChanged(const TSharedRef<FAccountInfo>& AccountInfo, UOnlineIntegrationBackend* Backend)
{
	// Without a link on this backend nothing is recorded or queried; only the broadcast at the end
	// still happens.
	if (UOnlineUserBackendLinkPrivate* Link = GetUserBackendPrivate(Backend))
	{
		// Read before anything is recorded, because SetLoginStatus overwrites it and the
		// comparisons below need the earlier value.
		const ECommonUserLoginStatus OldStatus = GetLoginStatusForBackend(Backend);
		const uint8 ReportedValue = static_cast<uint8>(AccountInfo->LoginStatus);
		// Reported values 0 to 3 are cast straight across, so the two enums must keep the same
		// order. A value of 4 or more, say 5, becomes NotLoggedIn.
		const ECommonUserLoginStatus NewStatus = ReportedValue < 4 ? static_cast<ECommonUserLoginStatus>(ReportedValue) : ECommonUserLoginStatus::NotLoggedIn;

		// The account, the link's status and its nickname follow every report that is not a repeat.
		UCommonUserSubsystem* Subsystem = GetSubsystem();
		auto RecordAccount = [this, Link, Subsystem, &AccountInfo, Backend, NewStatus]
		{
			// The mapping call below receives only the link, so the new account id has to be on it
			// first.
			Link->SetAccountId(AccountInfo->AccountId);
			if (Subsystem)
			{
				Subsystem->RegisterAccountIdToBackendLinkMapping(Link);
			}
			SetLoginStatus(NewStatus, Backend);
			if (const FSchemaVariant* DisplayName = AccountInfo->Attributes.Find(AccountAttributeData::DisplayName))
			{
				// An empty display name leaves the nickname the link already has.
				if (!DisplayName->GetString().IsEmpty())
				{
					Link->SetNickname(DisplayName->GetString());
				}
			}
		};

		// A repeated status changes nothing, with one exception: NotLoggedIn reported on top of
		// NotLoggedIn is how a failed login shows itself, so the account is still recorded and a
		// warning logged.
		if (NewStatus == OldStatus)
		{
			if (NewStatus == ECommonUserLoginStatus::NotLoggedIn)
			{
				RecordAccount();
				UE_LOG(LogCommonUser, Warning, "ULocalUserInfoPrivate::OnLoginStatusChanged - Login failed");
			}
		}
		else
		{
			RecordAccount();

			// Only a full LoggedIn counts here. With any other status the backend's login tags
			// come off and none of the sign-in queries start.
			const bool bLoggedIn = AccountInfo->LoginStatus == ELoginStatus::LoggedIn;
			if (UOnlineUserInfoPrivate* User = GetOnlineUserInfoPrivate())
			{
				UGameplayTagContainerViewModel* UserTags = User->GetMutableTagContainer();
				for (const FGameplayTag& Tag : Backend->GetLoginTags())
				{
					if (bLoggedIn)
					{
						UserTags->AddTag(Tag);
					}
					else
					{
						UserTags->RemoveTag(Tag);
					}
				}
			}

			// Only leaving LoggedIn drops waiting joins. The test needs OldStatus, since the link
			// already carries the new status by now.
			if (OldStatus == ECommonUserLoginStatus::LoggedIn && NewStatus != ECommonUserLoginStatus::LoggedIn && !PendingJoinDecisions.IsEmpty())
			{
				UE_LOG(LogCommonUser, Log, "HandleUISessionJoinRequested: the user signed out; the joins waiting for their crossplay decision there are dropped.");
				ReleaseJoinDecisions(Backend);
			}

			if (bLoggedIn)
			{
				// Waits for the next friends query; none starts here. Once is enough: a player who
				// signs in and out again and again before any friends query would otherwise grow
				// the queue for good.
				BackendsToQueryFriendsQueue.AddUnique(Backend);
				// Comes after RecordAccount, so the link already holds the signed-in account when
				// these queries start.
				QueryBlocked(Backend);
				if (Subsystem)
				{
					// Fills the nickname, picture URL and avatar; not waited for.
					Subsystem->QueryUserInfo(this, Link);
				}
				ReadGlobalConfigTitleFile(Backend);
			}

			// Runs for every real status change, sign-out included, so the three cached results do
			// not go on describing the earlier login state.
			RetrievePrivileges(CanUseUserGeneratedContentResult, EUserPrivileges::CanUseUserGeneratedContent);
			RetrievePrivileges(CanCommunicateViaTextOnlineResult, EUserPrivileges::CanCommunicateViaTextOnline);
			RetrievePrivileges(CanCrossPlayResult, EUserPrivileges::CanUseCrossPlay);
		}
	}
	// Outside the link check on purpose of order: listeners hear every report, repeats too, and
	// find the link already updated when they do.
	OnLoginStateChange.Broadcast(this, AccountInfo, Backend);
}

void ULocalUserInfoPrivate::SetLoginStatus(ECommonUserLoginStatus NewStatus, UOnlineIntegrationBackend* Backend)
{
	UOnlineUserBackendLinkPrivate* BackendLink = GetUserBackendPrivate(Backend);
	// A missing link is a programming error and stops here. Callers look the link up first, as
	// OnLoginStatusChanged does.
	check(IsValid(BackendLink));
	BackendLink->SetLoginStatus(NewStatus);
}

void ULocalUserInfoPrivate::SetGameSession(USessionInformation* InGameSession)
{
	// The macro notifies bound views only when the value differs, so setting the same session
	// again is silent.
	UE_MVVM_SET_PROPERTY_VALUE(GameSession, InGameSession);
}

void ULocalUserInfoPrivate::SetPrimaryAndSecondaryBackends(UOnlineUserBackendLink* InPrimary, UOnlineUserBackendLink* InSecondary)
{
	PrimaryBackend = InPrimary;
	SecondaryBackend = InSecondary;
}

void ULocalUserInfoPrivate::SetPendingAuthenticationSequence(UOnlineAuthenticationSequence* InSequence)
{
	UE_MVVM_SET_PROPERTY_VALUE(PendingAuthenticationSequence, InSequence);
}

void ULocalUserInfoPrivate::ReadGlobalConfigTitleFile(UOnlineIntegrationBackend* Backend)
{
	const TSharedPtr<IOnlineServices>& Services = Backend ? Backend->GetServices() : nullptr;
	const ITitleFilePtr TitleFile = Services ? Services->GetTitleFileInterface() : nullptr;
	// A null backend, absent services or a platform without title files all end here, and the
	// crossplay switch keeps its value.
	if (!TitleFile)
	{
		return;
	}
	const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	// With no link on the backend the read is made with a default, invalid account id.
	FTitleFileReadFile::Params Params{Link ? Link->GetAccountId() : FAccountId(), GlobalConfigFileName};
	TitleFile->ReadFile(std::move(Params)).OnComplete(this, &ULocalUserInfoPrivate::OnGlobalConfigTitleFileRead);
}

void ULocalUserInfoPrivate::OnGlobalConfigTitleFileRead(const TOnlineResult<FTitleFileReadFile>& Result)
{
	// A failed read leaves the switch as the last successful read set it.
	if (!Result.IsOk())
	{
		return;
	}
	const FTitleFileContents& Contents = *Result.GetOkValue().FileContents;
	// The contents are raw bytes with no promised terminator. Text ends at the first zero byte, or
	// at the end of the array if there is none: for the bytes a, b, c, 0, x the length is 3.
	int32 Length = Contents.Find(static_cast<uint8>(0));
	if (Length == INDEX_NONE)
	{
		Length = Contents.Num();
	}
	FConfigFile ConfigFile;
	// The length is passed explicitly so that the string never reads past the array when no zero
	// byte was found.
	ConfigFile.ProcessInputFileContents(FString(Length, reinterpret_cast<const char*>(Contents.GetData())), GlobalConfigFileName);
	bool bDisableCrossplay = false;
	// GetBool answers false when the key is absent, so a file without it keeps the earlier switch
	// instead of clearing it.
	if (ConfigFile.GetBool("Crossplay", "bDisableCrossplay", bDisableCrossplay))
	{
		bCrossplayDisabledByTitleFile = bDisableCrossplay;
	}
}

void ULocalUserInfoPrivate::SetPresenceJoinability(EUserPresenceJoinability Joinability)
{
	// Only the joinability is filled in; the other fields stay as a new FPresenceUpdate has them.
	FPresenceUpdate Update;
	Update.Joinability = Joinability;
	SendPresenceUpdate(Update);
}

UOnlineUserBackendLinkPrivate* ULocalUserInfoPrivate::GetUserBackendPrivate(const UOnlineIntegrationBackend* Backend)
{
	UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	// Null for a missing link as well as for one of another class, so callers must test the
	// result.
	return IsValid(Link) ? Cast<UOnlineUserBackendLinkPrivate>(Link) : nullptr;
}

UOnlineUserInfoPrivate* ULocalUserInfoPrivate::GetOnlineUserInfoPrivate() const
{
	return IsValid(OnlineUserInfo) ? Cast<UOnlineUserInfoPrivate>(OnlineUserInfo.Get()) : nullptr;
}

void ULocalUserInfoPrivate::HandlePresenceUpdated(const FPresenceUpdated& PresenceUpdated, UOnlineIntegrationBackend* Backend)
{
	// An update for an account that is not found among this user's friends is dropped.
	if (UOnlineFriendPrivate* Friend = Cast<UOnlineFriendPrivate>(FindFriendByAccountId(PresenceUpdated.UpdatedPresence->AccountId)))
	{
		Friend->HandlePresenceUpdated(PresenceUpdated, Backend);
	}
}

// The platform-invite join flow --------------------------------------------------------------------

namespace
{
	const FName AllowedCrossPlaySetting("Session.CustomAttribute.AllowedCrossPlay");
	const FName OriginLocalPlatformNameSetting("Session.CustomAttribute.OriginLocalPlatformName");
	const FName RefreshedOnEveryJoin("PSN");
	constexpr float SessionJoinRetrySeconds = 0.25f;
}

// Repeated after the privilege answer and after the session lookup, because the user can sign out
// or the backend can go away while either is pending.
bool ULocalUserInfoPrivate::CheckJoinRequest(const FUISessionJoinRequested& JoinRequest, const UOnlineIntegrationBackend* Backend) const
{
	// The request comes from outside the game: it is acted on only for the account it names on
	// the backend it came from, and only while the user is logged in there.
	const UOnlineUserBackendLink* Link = IsValid(Backend) ? GetUserBackend(Backend) : nullptr;
	if (!IsValid(Link) || GetLoginStatusForBackend(Backend) != ECommonUserLoginStatus::LoggedIn)
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: the user is not logged in to the backend of the request.");
		return false;
	}
	// A request that names no valid account passes and is taken to be for whoever is logged in on
	// that backend.
	if (JoinRequest.LocalAccountId.IsValid() && JoinRequest.LocalAccountId != Link->GetAccountId())
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: the request is for another account than the user's.");
		return false;
	}
	return true;
}

template <typename OnAnswerType>
bool ULocalUserInfoPrivate::AskPrivilege(EUserPrivileges Privilege, OnAnswerType OnAnswer)
{
	// The answer's holder lives with the delegate, which lives until the answer.
	const std::shared_ptr<TOptional<EPrivilegeResults>> Answer = std::make_shared<TOptional<EPrivilegeResults>>();
	// Shared with the callback, which may run during the RetrievePrivileges call or long after
	// this function has returned.
	const std::shared_ptr<bool> bAnswered = std::make_shared<bool>(false);
	// The weak binding is what makes it possible for the callbacks passed in to capture a raw
	// this: once the user is gone, the delegate does not run.
	const bool bStarted = RetrievePrivileges(*Answer, Privilege, FOnLocalUserPrivilegeRetrieved::CreateWeakLambda(this,
		[Answer, bAnswered, OnAnswer = std::move(OnAnswer)](EPrivilegeResults Result)
		{
			*bAnswered = true;
			OnAnswer(Result);
		}));
	// An answer given during the call counts as success even if the call itself returned false.
	// Otherwise the caller would report a failure for a step that has already gone on.
	return bStarted || *bAnswered;
}

UCommonSessionSubsystem* ULocalUserInfoPrivate::GetSessionSubsystem() const
{
	const UCommonUserSubsystem* Users = GetSubsystem();
	// The user subsystem is the way to the game instance here, so without it there is no session
	// subsystem either.
	return Users ? UGameInstance::GetSubsystem<UCommonSessionSubsystem>(Users->GetGameInstance()) : nullptr;
}

void ULocalUserInfoPrivate::HandleUISessionJoinRequested(const FUISessionJoinRequested& JoinRequest, UOnlineIntegrationBackend* Backend)
{
	// Must come first: the later GetOkValue is valid only for a result that is not an error.
	if (JoinRequest.Result.IsError())
	{
		UE_LOG(LogCommonUser, Warning, "Invalid Session Join Request");
		return;
	}
	if (!CheckJoinRequest(JoinRequest, Backend))
	{
		return;
	}
	// Held weakly because the answer may outlive the backend; Get then gives null, which
	// CheckJoinRequest refuses.
	const TWeakObjectPtr<UOnlineIntegrationBackend> WeakBackend(Backend);
	if (!AskPrivilege(EUserPrivileges::CanPlayOnline, [this, JoinRequest, WeakBackend](EPrivilegeResults Result)
		{
			OnSessionJoinCanPlayOnlineRetrieved(Result, JoinRequest, WeakBackend);
		}))
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: the online-play privilege could not be asked.");
	}
}

void ULocalUserInfoPrivate::OnSessionJoinCanPlayOnlineRetrieved(EPrivilegeResults Result, FUISessionJoinRequested JoinRequest, TWeakObjectPtr<UOnlineIntegrationBackend> Backend)
{
	// The result is a set of failure flags, so any one of them ends the flow.
	if (Result != EPrivilegeResults::NoFailures)
	{
		// A player who may not play online has no session to join; the flow ends here.
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: the user may not play online.");
		return;
	}
	if (!CheckJoinRequest(JoinRequest, Backend.Get()))
	{
		return;
	}
	UCommonSessionSubsystem* Sessions = GetSessionSubsystem();
	if (!Sessions)
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: SessionSubsystem was not found.");
		return;
	}
	// Copied out before the request is moved into the continuation below.
	const FOnlineSessionId SessionId = JoinRequest.Result.GetOkValue();
	const TWeakObjectPtr<ULocalUserInfoPrivate> WeakThis(this);
	// A future's continuation is not bound to an object, unlike the privilege delegates, so it has
	// to check for itself that the user still exists.
	Sessions->ResolveOnlineSession(this, SessionId, TArray<FName>{RefreshedOnEveryJoin}, false, false)
		.Next([WeakThis, JoinRequest = std::move(JoinRequest), Backend](USessionInformation* Session)
		{
			if (ULocalUserInfoPrivate* This = WeakThis.Get())
			{
				This->OnSessionJoinSessionResolved(Session, JoinRequest, Backend);
			}
		});
}

void ULocalUserInfoPrivate::OnSessionJoinSessionResolved(USessionInformation* Session, FUISessionJoinRequested JoinRequest, TWeakObjectPtr<UOnlineIntegrationBackend> Backend)
{
	if (!IsValid(Session))
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: OnlineSessionInfo was not valid.");
		return;
	}
	if (!CheckJoinRequest(JoinRequest, Backend.Get()))
	{
		return;
	}
	FCustomOnlineSessionSetting AllowedCrossPlay;
	// Without this setting the crossplay decision cannot be made, so the flow waits and starts
	// again rather than assume an answer.
	if (!Session->GetCustomSetting(AllowedCrossPlaySetting, AllowedCrossPlay))
	{
		UE_LOG(LogCommonUser, Warning, "Delaying Session Join because AllowedCrossPlay tag was not here");
		const UCommonUserSubsystem* Users = GetSubsystem();
		const APlayerController* FirstPlayer = Users ? UGameplayStatics::GetPlayerController(Users->GetGameInstance(), 0) : nullptr;
		UWorld* World = FirstPlayer ? FirstPlayer->GetWorld() : nullptr;
		if (!World)
		{
			UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: no player world to wait in; the join is dropped.");
			return;
		}
		// Holds this user weakly: a user gone before the timer fires retries nothing.
		FTimerHandle RetryHandle;
		// One shot, not looping. Each retry goes through the whole flow and sets a new timer if
		// the setting is still absent, so the local handle is not needed afterwards.
		World->GetTimerManager().SetTimer(RetryHandle, FTimerDelegate::CreateWeakLambda(this, [this, JoinRequest = std::move(JoinRequest), Backend]
			{
				RetrySessionJoinRequest(JoinRequest, Backend);
			}), SessionJoinRetrySeconds, false);
		return;
	}
	UE_LOG(LogCommonUser, Log, "Starting Session join after resolve");
	const bool bAllowedCrossPlay = AllowedCrossPlay.Data.GetBoolean();
	// Another player's text: compared with our own provider's name, never made a name itself.
	FCustomOnlineSessionSetting Origin;
	FString OriginPlatformName;
	// The origin is read only when it is stored as a string; otherwise the name stays empty, which
	// OnSessionJoinCrossPlayRetrieved treats as no known platform.
	if (Session->GetCustomSetting(OriginLocalPlatformNameSetting, Origin) && Origin.Data.GetType() == ESchemaAttributeType::String)
	{
		OriginPlatformName = Origin.Data.GetString();
	}
	const UOnlineUserInfo* OnlineUser = GetOnlineUserInfo();
	const UOnlineUserBackendLink* PrimaryLink = IsValid(OnlineUser) ? OnlineUser->GetPrimaryBackendLink() : nullptr;
	const UOnlineIntegrationBackend* PrimaryBackend = PrimaryLink ? PrimaryLink->GetOnlineBackend() : nullptr;
	// Taken now and passed by value, so the later decision compares against the provider in use
	// when the session was resolved.
	const FName OwnPlatformName = IsValid(PrimaryBackend) ? PrimaryBackend->GetServiceProviderName() : NAME_None;

	const TWeakObjectPtr<UCommonSessionSubsystem> SessionSubsystem(GetSessionSubsystem());
	// It may have no other owner until the decision.
	const uint32 DecisionId = HoldJoinDecision(Session, Backend.Get());
	// The session must already be held when this is asked: the answer may arrive inside the call
	// and looks the decision up by its id.
	if (!AskPrivilege(EUserPrivileges::CanUseCrossPlay, [this, DecisionId, OriginPlatformName, OwnPlatformName, bAllowedCrossPlay, SessionSubsystem](EPrivilegeResults Result)
		{
			OnSessionJoinCrossPlayRetrieved(Result, DecisionId, OriginPlatformName, OwnPlatformName, bAllowedCrossPlay, SessionSubsystem);
		}))
	{
		// No answer will come to release the session, so it has to leave the root set here.
		ReleaseJoinDecision(DecisionId);
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: the crossplay privilege could not be asked; the join is dropped.");
	}

	const IConsoleVariable* RestrictionDialog = IConsoleManager::Get().FindConsoleVariable("qv.HasCalledRestrictionMessageDialog");
	// A console variable that is not registered reads as false.
	bHasCalledRestrictionMessageDialog = RestrictionDialog && RestrictionDialog->GetBool();

	// The join does not wait for this query or the next one, and neither result can stop it.
	RetrievePrivileges(CanCommunicateViaTextOnlineResult, EUserPrivileges::CanCommunicateViaTextOnline,
		FOnLocalUserPrivilegeRetrieved::CreateUObject(this, &ULocalUserInfoPrivate::OnSessionJoinPrivilegeRetrieved));
	RetrievePrivileges(CanUseUserGeneratedContentResult, EUserPrivileges::CanUseUserGeneratedContent,
		FOnLocalUserPrivilegeRetrieved::CreateUObject(this, &ULocalUserInfoPrivate::OnSessionJoinPrivilegeRetrieved));
}

void ULocalUserInfoPrivate::RetrySessionJoinRequest(FUISessionJoinRequested JoinRequest, TWeakObjectPtr<UOnlineIntegrationBackend> Backend)
{
	// Starts from the top, so login, account and online-play privilege are checked again. A
	// backend that has gone arrives as null and ends the flow.
	HandleUISessionJoinRequested(JoinRequest, Backend.Get());
}

// With the privilege, a session closed to crossplay is always allowed, and an open one depends on
// the user's setting. Without it, (false, false, true) is allowed, while (false, true, true) is
// refused even though the platform matches.
bool ULocalUserInfoPrivate::MayJoinSession(bool bCrossPlayPrivilegeGranted, bool bAllowedCrossPlay, bool bOriginIsOwnPlatform)
{
	if (bCrossPlayPrivilegeGranted)
	{
		if (!bAllowedCrossPlay)
		{
			return true;
		}
		const UGameUserSettings* Settings = UGameUserSettings::GetGameUserSettings();
		// When there are no settings to ask, crossplay counts as enabled.
		return !Settings || Settings->IsCrossPlayEnabled();
	}
	// Without the privilege only a session closed to other platforms, made on our own.
	return !bAllowedCrossPlay && bOriginIsOwnPlatform;
}

void ULocalUserInfoPrivate::OnSessionJoinCrossPlayRetrieved(EPrivilegeResults Result, uint32 DecisionId, FString OriginPlatformName, FName OwnPlatformName,
	bool bAllowedCrossPlay, TWeakObjectPtr<UCommonSessionSubsystem> SessionSubsystem)
{
	// Released meanwhile: the user signed out of the request's backend.
	USessionInformation* Session = ReleaseJoinDecision(DecisionId);
	// Ends silently, since the sign-out has already logged that the join was dropped. Otherwise
	// the session is out of the root set from here on and is handed to the joining sequence within
	// this same call.
	if (!Session)
	{
		return;
	}
	UCommonUserSubsystem* Users = GetSubsystem();
	if (!Users)
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: UserSubsystem was not found.");
		return;
	}
	// Provider names compare without regard to case, as names do.
	const bool bOriginIsOwnPlatform = OriginPlatformName.IsEmpty() ? OwnPlatformName.IsNone() : OriginPlatformName.Equals(OwnPlatformName.ToString(), ESearchCase::IgnoreCase);
	if (!MayJoinSession(Result == EPrivilegeResults::NoFailures, bAllowedCrossPlay, bOriginIsOwnPlatform))
	{
		// The one refusal in the flow that is reported to listeners as well as ending the join.
		Users->NotifyUserJoinFailure(this, EUserJoinSessionFailureReason::CrossPlayFailure);
		return;
	}
	UCommonSessionSubsystem* Sessions = SessionSubsystem.Get();
	if (!Sessions)
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: SessionSubsystem was not found.");
		return;
	}
	FSessionJoinParams JoinParams;
	// The controller of this platform user, not the first player, so a second local player joins
	// as themselves.
	JoinParams.Player = UGameplayStatics::GetPlayerControllerFromPlatformUser(Users->GetGameInstance(), PlatformUser);
	JoinParams.OnlineSession = Session;
	// Null while another session sequence is under way: that one goes on.
	USessionJoiningSequence* Sequence = Sessions->CreateSessionJoiningSequence(JoinParams);
	if (!Sequence)
	{
		return;
	}
	// Sent once a sequence exists but before it starts, so listeners hear it even if Start then
	// returns false.
	Users->mOnOnlineTelemetryUpdated.Broadcast(EOnlineSessionFeatureType::OSFT_OnlineMultiplayer);
	if (!Sequence->Start())
	{
		UE_LOG(LogCommonUser, Warning, "HandleUISessionJoinRequested: the joining sequence did not start (no player controller for the user).");
	}
}

void ULocalUserInfoPrivate::OnSessionJoinPrivilegeRetrieved(EPrivilegeResults)
{
}

uint32 ULocalUserInfoPrivate::HoldJoinDecision(USessionInformation* Session, UOnlineIntegrationBackend* Backend)
{
	// Session must not be null. The pending entry refers to it only weakly, so the root set is
	// what keeps it from being collected.
	Session->AddToRoot();
	// Incremented first, so ids begin at 1 and the struct's default of 0 is not given to the first
	// decisions.
	const uint32 Id = ++NextJoinDecisionId;
	PendingJoinDecisions.Add(FPendingJoinDecision{Id, Session, Backend});
	return Id;
}

USessionInformation* ULocalUserInfoPrivate::ReleaseJoinDecision(uint32 DecisionId)
{
	for (int32 Index = 0; Index < PendingJoinDecisions.Num(); ++Index)
	{
		if (PendingJoinDecisions[Index].Id == DecisionId)
		{
			// Fetched before RemoveAt, which destroys the entry that refers to it.
			USessionInformation* Session = PendingJoinDecisions[Index].Session.Get();
			PendingJoinDecisions.RemoveAt(Index);
			if (Session)
			{
				Session->RemoveFromRoot();
			}
			return Session;
		}
	}
	// Also the answer for an id released earlier, which is how a late callback learns that its
	// join was dropped.
	return nullptr;
}

void ULocalUserInfoPrivate::ReleaseJoinDecisions(const UOnlineIntegrationBackend* Backend)
{
	// Runs backwards because RemoveAt shifts later entries down. Removing index 1 of 3 moves entry
	// 2 to index 1, and that entry has already been visited.
	for (int32 Index = PendingJoinDecisions.Num() - 1; Index >= 0; --Index)
	{
		const FPendingJoinDecision& Decision = PendingJoinDecisions[Index];
		// A null filter takes every entry. An entry whose own backend is gone matches no given
		// backend and stays until its decision or until this user is destroyed.
		if (Backend && Decision.Backend.Get() != Backend)
		{
			continue;
		}
		if (USessionInformation* Session = Decision.Session.Get())
		{
			Session->RemoveFromRoot();
		}
		PendingJoinDecisions.RemoveAt(Index);
	}
}

// Skipping this would leave the held sessions in the root set for good, as the answers that
// normally release them are bound weakly to this user.
void ULocalUserInfoPrivate::BeginDestroy()
{
	// Decisions still to come will not reach a user that is gone.
	ReleaseJoinDecisions(nullptr);
	Super::BeginDestroy();
}
