#include "LocalUserInfo.h"

#include "CommonUserSubsystem.h"
#include "HAL/PlatformTime.h"
#include "Misc/CoreDelegates.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlinePrivilegeObserver.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfoPrivate.h"
#include "SessionDefinition.h"
#include "SessionInformation.h"
#include "SessionMemberInformation.h"

using namespace UE::Online;

IMPLEMENT_UENUM(EPrivilegeCheckResult, ONLINEINTEGRATION_PACKAGE, {"PCR_NoPrivilege", 0}, {"PCR_InvalidResult", 1}, {"PCR_HasPrivilege", 2})

IMPLEMENT_USTRUCT(FTrackedSessionDefinition, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("SessionDefinition", &FTrackedSessionDefinition::SessionDefinition, CPF_BlueprintReadOnly);
	Builder.Property("PrivilegeObserver", &FTrackedSessionDefinition::PrivilegeObserver, CPF_BlueprintReadOnly);
}

IMPLEMENT_USTRUCT(FLocalUserNetIdBundle, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("AssociatedAccountIdString", &FLocalUserNetIdBundle::AssociatedAccountIdString, CPF_BlueprintReadOnly);
	Builder.Property("DisplayName", &FLocalUserNetIdBundle::DisplayName, CPF_BlueprintReadOnly);
	Builder.Property("BackendName", &FLocalUserNetIdBundle::BackendName, CPF_BlueprintReadOnly);
}

FNativeGameplayTag FLocalUserInfoTags::IsPendingLoginStateChange(UE_PLUGIN_NAME, UE_MODULE_NAME, "UserInfo.IsPendingLoginStateChange", TEXT(""), ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);

IMPLEMENT_UCLASS(ULocalUserInfo, ONLINEINTEGRATION_PACKAGE, CLASS_Abstract)
{
	Builder.Property("BackendsToQueryBlockedUsersQueue", &ULocalUserInfo::BackendsToQueryBlockedUsersQueue);
	Builder.Property("OnlineUserInfo", &ULocalUserInfo::OnlineUserInfo, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PendingAuthenticationSequence", &ULocalUserInfo::PendingAuthenticationSequence, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PrimaryBackend", &ULocalUserInfo::PrimaryBackend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("SecondaryBackend", &ULocalUserInfo::SecondaryBackend, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PrimaryInputDevice", &ULocalUserInfo::PrimaryInputDevice, CPF_BlueprintReadOnly);
	Builder.Property("PlatformUser", &ULocalUserInfo::PlatformUser, CPF_BlueprintReadOnly);
	Builder.Property("LocalPlayerIndex", &ULocalUserInfo::LocalPlayerIndex, CPF_BlueprintReadOnly);
	Builder.Property("bCanBeGuest", &ULocalUserInfo::bCanBeGuest, CPF_BlueprintReadOnly);
	Builder.Property("bIsGuest", &ULocalUserInfo::bIsGuest, CPF_BlueprintReadOnly);
	Builder.Property("GameSession", &ULocalUserInfo::GameSession, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("Friends", &ULocalUserInfo::Friends, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("TrackedSessionDefinitions", &ULocalUserInfo::TrackedSessionDefinitions, CPF_BlueprintReadOnly);
	Builder.Property("OnFriendRelationshipChanged", &ULocalUserInfo::OnFriendRelationshipChanged, CPF_BlueprintAssignable);

	Builder.Function("GetPlatformBackend", static_cast<UOnlineUserBackendLink* (ULocalUserInfo::*)()>(&ULocalUserInfo::GetPlatformBackend), FUNC_BlueprintCallable);
	Builder.Function("GetUserBackendEpic", &ULocalUserInfo::GetUserBackendEpic, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetLoginStatusForBackend", &ULocalUserInfo::GetLoginStatusForBackend, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("IsSessionHost", &ULocalUserInfo::IsSessionHost, FUNC_BlueprintCallable | FUNC_BlueprintPure);
	Builder.Function("GetUserNetIdBundles", &ULocalUserInfo::GetUserNetIdBundles, FUNC_BlueprintCallable);
	Builder.Function("ShowExternalInviteUI", &ULocalUserInfo::ShowExternalInviteUI, FUNC_BlueprintCallable);
	Builder.Function("UpdateCrossplayUGCPrivileges", &ULocalUserInfo::UpdateCrossplayUGCPrivileges);
	Builder.Function("UserCanCrossPlay", &ULocalUserInfo::UserCanCrossPlay, FUNC_BlueprintCallable);
	Builder.Function("UserCanSeeUGC", &ULocalUserInfo::UserCanSeeUGC, FUNC_BlueprintCallable);
	Builder.Function("UserHasNoTextCommunicationRestrictions", &ULocalUserInfo::UserHasNoTextCommunicationRestrictions, FUNC_BlueprintCallable);
}

// Account ids as text ------------------------------------------------------------------------

FString FLocalUserNetIdBundle::AccountIdToHexString(const FAccountId& AccountId)
{
	const TArray<uint8> ReplicationData = FOnlineIdRegistryRegistry::Get().ToReplicationData(AccountId);
	if (ReplicationData.IsEmpty())
	{
		// Nothing that names the account: store no id rather than a bare services byte.
		return FString();
	}
	TArray<uint8> Bytes;
	Bytes.Reserve(ReplicationData.Num() + 1);
	Bytes.Add(static_cast<uint8>(AccountId.GetOnlineServicesType()));
	Bytes.Append(ReplicationData);
	return BytesToHex(Bytes.GetData(), Bytes.Num());
}

namespace
{
	// Concrete services an account can belong to: a named type, not None, Platform or Default.
	bool IsAccountServicesType(uint8 Value)
	{
		if (Value >= static_cast<uint8>(EOnlineServices::None))
		{
			return false;
		}
		return FCString::Stricmp(LexToString(static_cast<EOnlineServices>(Value)), "Invalid") != 0;
	}
}

FAccountId FLocalUserNetIdBundle::HexStringToAccountId(const FString& HexString)
{
	if (HexString.IsEmpty() || HexString == "INVALID")
	{
		return FAccountId();
	}
	// Stored text comes from save games: a digit short or long would shift every byte and could
	// name another account, so only whole bytes of hex digits are read.
	const int32 Length = HexString.Len();
	if (Length % 2 != 0 || Length < 4 || !IsHexText(HexString))
	{
		UE_LOG(LogCommonUser, Warning, "HexStringToAccountId: '%s' is not account-id text", *HexString);
		return FAccountId();
	}
	TArray<uint8> Bytes;
	Bytes.SetNum(Length / 2);
	HexToBytes(HexString, Bytes.GetData());
	if (!IsAccountServicesType(Bytes[0]))
	{
		UE_LOG(LogCommonUser, Warning, "HexStringToAccountId: '%s' names no online services type", *HexString);
		return FAccountId();
	}
	const EOnlineServices ServicesType = static_cast<EOnlineServices>(Bytes[0]);
	const TArray<uint8> ReplicationData(Bytes.GetData() + 1, Bytes.Num() - 1);
	const FAccountId AccountId = FOnlineIdRegistryRegistry::Get().ToAccountId(ServicesType, ReplicationData);
	return AccountId.GetOnlineServicesType() == ServicesType ? AccountId : FAccountId();
}

// Construction -----------------------------------------------------------------------------------

ULocalUserInfo::ULocalUserInfo()
{
	OnlineUserInfo = CreateDefaultSubobject<UOnlineUserInfoPrivate>(FName("OnlineUserInfo"));
	if (!HasAnyFlags(RF_ClassDefaultObject | RF_DefaultSubObject))
	{
		UE_LOG(LogCommonUser, Log, "Query UGC Privileges from ULocalUserInfo Constructor..");
		UpdateCrossplayUGCPrivileges();
		FCoreDelegates::ApplicationHasReactivatedDelegate->AddUFunction(this, FName("UpdateCrossplayUGCPrivileges"));
	}
}

// Look-ups ---------------------------------------------------------------------------------------

UOnlineUserBackendLink* ULocalUserInfo::GetUserBackend(const UOnlineIntegrationBackend* Backend)
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackend(Backend) : nullptr;
}

const UOnlineUserBackendLink* ULocalUserInfo::GetUserBackend(const UOnlineIntegrationBackend* Backend) const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	return IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
}

TArray<UOnlineUserBackendLink*> ULocalUserInfo::GetUserBackends() const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackendLinks() : TArray<UOnlineUserBackendLink*>();
}

UOnlineUserBackendLink* ULocalUserInfo::GetPlatformBackend()
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetPrimaryBackendLink() : nullptr;
}

const UOnlineUserBackendLink* ULocalUserInfo::GetPlatformBackend() const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	return IsValid(User) ? User->GetPrimaryBackendLink() : nullptr;
}

UOnlineUserBackendLink* ULocalUserInfo::GetBackendByIndex(int32 Index) const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetBackendByIndex(Index) : nullptr;
}

UOnlineUserBackendLink* ULocalUserInfo::GetUserBackendByProvider(FName ProviderName) const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackendByProvider(ProviderName) : nullptr;
}

int32 ULocalUserInfo::NumBackends() const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->NumBackendLinks() : 0;
}

UOnlineUserBackendLink* ULocalUserInfo::GetUserBackendEpic() const
{
	return IsValid(OnlineUserInfo) ? OnlineUserInfo->GetUserBackendEpic() : nullptr;
}

ECommonUserLoginStatus ULocalUserInfo::GetLoginStatusForBackend(const UOnlineIntegrationBackend* Backend) const
{
	const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	return IsValid(Link) ? Link->GetLoginStatus() : ECommonUserLoginStatus::NotLoggedIn;
}

TArray<UOnlineFriend*> ULocalUserInfo::GetFriends() const
{
	TArray<UOnlineFriend*> Result;
	Result.Reserve(Friends.Num());
	for (const TObjectPtr<UOnlineFriend>& Friend : Friends)
	{
		Result.Add(Friend.Get());
	}
	return Result;
}

UCommonUserSubsystem* ULocalUserInfo::GetSubsystem() const
{
	return Cast<UCommonUserSubsystem>(GetOuter());
}

int32 ULocalUserInfo::GetPlatformUserIndex() const
{
	const UCommonUserSubsystem* Subsystem = GetSubsystem();
	return Subsystem ? Subsystem->GetPlatformUserIndexForId(PlatformUser) : -1;
}

bool ULocalUserInfo::IsSessionHost() const
{
	const USessionInformation* Session = GameSession.Get();
	const USessionMemberInformation* Host = IsValid(Session) ? Session->GetHost() : nullptr;
	const UOnlineUserInfo* HostUser = IsValid(Host) ? Host->GetOnlineUserInfo() : nullptr;
	const UOnlineUserBackendLink* HostLink = IsValid(HostUser) ? HostUser->GetPrimaryBackendLink() : nullptr;
	// Both sides by their online user's primary link, so that the host's own user matches itself.
	const UOnlineUserInfo* OwnUser = OnlineUserInfo.Get();
	const UOnlineUserBackendLink* OwnLink = IsValid(OwnUser) ? OwnUser->GetPrimaryBackendLink() : nullptr;
	if (!IsValid(HostLink) || !IsValid(OwnLink))
	{
		return false;
	}
	// Two links without an account are not the same player.
	return OwnLink->GetAccountId().IsValid() && HostLink->GetAccountId() == OwnLink->GetAccountId();
}

TArray<FLocalUserNetIdBundle> ULocalUserInfo::GetUserNetIdBundles() const
{
	TArray<FLocalUserNetIdBundle> Bundles;
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	if (!IsValid(User))
	{
		return Bundles;
	}
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : User->GetBackendLinkList())
	{
		if (!Link || Link->GetNickname().IsEmpty())
		{
			continue;
		}
		FLocalUserNetIdBundle& Bundle = Bundles.Emplace_GetRef();
		Bundle.AssociatedAccountIdString = FLocalUserNetIdBundle::AccountIdToHexString(Link->GetAccountId());
		Bundle.DisplayName = Link->GetNickname();
		const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
		Bundle.BackendName = Backend ? Backend->GetServiceProviderName().ToString() : FString();
	}
	return Bundles;
}

// Presence -------------------------------------------------------------------------------------

void ULocalUserInfo::SendPresenceUpdate(const FPresenceUpdate& Update) const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	if (!IsValid(User))
	{
		return;
	}
	for (const TObjectPtr<UOnlineUserBackendLink>& Link : User->GetBackendLinkList())
	{
		UOnlineIntegrationBackend* Backend = Link ? Link->GetOnlineBackend() : nullptr;
		const UOnlineUserBackendLink* OwnLink = User->GetUserBackend(Backend);
		if (!IsValid(OwnLink) || OwnLink->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
		{
			continue;
		}
		const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
		const IPresencePtr Presence = Services ? Services->GetPresenceInterface() : nullptr;
		if (!Presence)
		{
			continue;
		}
		Presence->PartialUpdatePresence(FPartialUpdatePresence::Params{Link->GetAccountId(), Update});
	}
}

void ULocalUserInfo::SetPresenceValue(const FString& Key, const FString& Value)
{
	SetPresenceValues(TMap<FString, FString>{{Key, Value}});
}

void ULocalUserInfo::SetPresenceValues(const TMap<FString, FString>& Values)
{
	FPresenceUpdate Update;
	Update.UpdatedProperties = Values;
	SendPresenceUpdate(Update);
}

void ULocalUserInfo::ClearPresenceProperty(const FString& Key)
{
	FPresenceUpdate Update;
	Update.RemovedProperties.Add(Key);
	SendPresenceUpdate(Update);
}

void ULocalUserInfo::SetPresenceString(const FString& RichPresence)
{
	FPresenceUpdate Update;
	Update.RichPresenceString = RichPresence;
	SendPresenceUpdate(Update);
}

// External screens -------------------------------------------------------------------------------

namespace
{
	// The primary link and its backend's external-UI interface, when both are there.
	const UOnlineUserBackendLink* FindExternalUI(const UOnlineUserInfo* User, IExternalUIPtr& OutExternalUI)
	{
		const UOnlineUserBackendLink* Primary = IsValid(User) ? User->GetPrimaryBackendLink() : nullptr;
		if (!IsValid(Primary) || !Primary->GetOnlineBackend())
		{
			return nullptr;
		}
		const TSharedPtr<IOnlineServices>& Services = Primary->GetOnlineBackend()->GetServices();
		OutExternalUI = Services ? Services->GetExternalUIInterface() : nullptr;
		return OutExternalUI ? Primary : nullptr;
	}
}

void ULocalUserInfo::ShowExternalFriendsUI()
{
	IExternalUIPtr ExternalUI;
	if (const UOnlineUserBackendLink* Primary = FindExternalUI(OnlineUserInfo.Get(), ExternalUI))
	{
		ExternalUI->ShowFriendsUI(FExternalUIShowFriendsUI::Params{Primary->GetAccountId()});
	}
}

void ULocalUserInfo::ShowExternalInviteUI()
{
	IExternalUIPtr ExternalUI;
	if (const UOnlineUserBackendLink* Primary = FindExternalUI(OnlineUserInfo.Get(), ExternalUI))
	{
		ExternalUI->ShowInviteUI(FExternalUIShowInviteUI::Params{Primary->GetAccountId(), NAME_None});
	}
}

// Delegates ------------------------------------------------------------------------------------

FDelegateHandle ULocalUserInfo::AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate Delegate) const
{
	return OnLoginStateChange.Add(std::move(Delegate));
}

void ULocalUserInfo::RemoveLoginStatenChangeDelegate(FDelegateHandle& Handle) const
{
	if (Handle.IsValid())
	{
		OnLoginStateChange.Remove(Handle);
	}
}

// Friends, blocked users and privileges ------------------------------------------------------------

void ULocalUserInfo::QueryBlocked(UOnlineIntegrationBackend* Backend)
{
	// The blocked-users query and the relationship subscription come with the friends model.
}

bool ULocalUserInfo::RetrievePrivileges(TOptional<EPrivilegeResults>& OutResult, EUserPrivileges Privilege, FOnLocalUserPrivilegeRetrieved OnRetrieved) const
{
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	if (!IsValid(User))
	{
		UE_LOG(LogCommonUser, Warning, "RetrievePrivileges: OnlineUserInfo was invalid.");
		return false;
	}
	const UOnlineUserBackendLink* Link = User->GetPrimaryBackendLink();
	if (!Link)
	{
		return false;
	}
	const FAccountId AccountId = Link->GetAccountId();
	const EOnlineServices ServicesType = AccountId.GetOnlineServicesType();
	if (ServicesType == EOnlineServices::Null || ServicesType == EOnlineServices::None)
	{
		// No real services to ask: such an account is offline.
		OnRetrieved.ExecuteIfBound(EPrivilegeResults::NetworkConnectionUnavailable);
		return true;
	}
	const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
	check(Backend && Backend->GetServices());
	const IPrivilegesPtr Privileges = Backend->GetServices()->GetPrivilegesInterface();
	if (!Privileges)
	{
		OnRetrieved.ExecuteIfBound(EPrivilegeResults::NoFailures);
		return false;
	}
	// Held weakly: the caches are members of this user, and an answer after it is gone is dropped.
	TWeakObjectPtr<ULocalUserInfo> WeakThis(const_cast<ULocalUserInfo*>(this));
	Privileges->QueryUserPrivilege(FQueryUserPrivilege::Params{AccountId, Privilege}).OnComplete(
		[WeakThis, Target = &OutResult, Privilege, OnRetrieved = std::move(OnRetrieved)](const TOnlineResult<FQueryUserPrivilege>& Result)
		{
			if (!WeakThis.IsValid())
			{
				return;
			}
			if (Result.IsOk())
			{
				const EPrivilegeResults Answer = Result.GetOkValue().PrivilegeResult;
				*Target = Answer;
				OnRetrieved.ExecuteIfBound(Answer);
				UE_LOG(LogCommonUser, Warning, "%s", *FString::Printf("QueryUserPrivilege succeded. Privilege Enum Nr:%d", static_cast<int32>(Privilege)));
			}
			else
			{
				*Target = EPrivilegeResults::GenericFailure;
				OnRetrieved.ExecuteIfBound(EPrivilegeResults::GenericFailure);
				UE_LOG(LogCommonUser, Warning, "QueryUserPrivilege did not return a valid result.");
			}
		});
	return true;
}

void ULocalUserInfo::UpdateCrossplayUGCPrivileges()
{
	*sLastPrivilegeUpdateTime = FPlatformTime::Seconds();
	UE_LOG(LogCommonUser, Log, "Polling Privileges in Update UGC Privileges");
	RetrievePrivileges(CanUseUserGeneratedContentResult, EUserPrivileges::CanUseUserGeneratedContent);
	RetrievePrivileges(CanCrossPlayResult, EUserPrivileges::CanUseCrossPlay);
	RetrievePrivileges(CanCommunicateViaTextOnlineResult, EUserPrivileges::CanCommunicateViaTextOnline);
}

void ULocalUserInfo::UpdatePrivileges()
{
	UpdateCrossplayUGCPrivileges();
	RetrievePrivileges(CanPlayOnlineResult, EUserPrivileges::CanPlayOnline);
}

bool ULocalUserInfo::GetPrivilegeResult(EPrivilegeResults& OutResult, EUserPrivileges Privilege) const
{
	const TOptional<EPrivilegeResults>* Cache = nullptr;
	switch (Privilege)
	{
	case EUserPrivileges::CanPlayOnline: Cache = &CanPlayOnlineResult; break;
	case EUserPrivileges::CanCommunicateViaTextOnline: Cache = &CanCommunicateViaTextOnlineResult; break;
	case EUserPrivileges::CanUseUserGeneratedContent: Cache = &CanUseUserGeneratedContentResult; break;
	case EUserPrivileges::CanUseCrossPlay: Cache = &CanCrossPlayResult; break;
	default: break;
	}
	if (!Cache)
	{
		// A caller's choice, not an invariant: refused rather than asserted.
		UE_LOG(LogCommonUser, Error, "GetPrivelegeResult Only supports checking for CanPlayOnline, CanCrossPlay, CanCommunicateViaTextOnline, and CanUseUserGeneratedContent as the other options are irrelevant.");
		return false;
	}
	if (!Cache->IsSet())
	{
		return false;
	}
	OutResult = Cache->GetValue();
	return true;
}

TFuture<ECommonUserPrivilegeResult> ULocalUserInfo::FetchPrivilegeResultForBackend(UOnlineIntegrationBackend* Backend, ECommonUserPrivilege Privilege) const
{
	if (!Backend || Backend->GetConnectionStatus() != EOnlineBackendConnectionStatus::Connected)
	{
		return MakeFulfilledFuture<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::NetworkConnectionUnavailable);
	}
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	const UOnlineUserBackendLink* Link = IsValid(User) ? User->GetUserBackend(Backend) : nullptr;
	if (!IsValid(Link) || Link->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
	{
		return MakeFulfilledFuture<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::UserNotLoggedIn);
	}
	check(Backend->GetServices());
	const IPrivilegesPtr Privileges = Backend->GetServices()->GetPrivilegesInterface();
	if (!Privileges)
	{
		return MakeFulfilledFuture<ECommonUserPrivilegeResult>(ECommonUserPrivilegeResult::Available);
	}
	TSharedPtr<TPromise<ECommonUserPrivilegeResult>> Promise = MakeShared<TPromise<ECommonUserPrivilegeResult>>();
	TFuture<ECommonUserPrivilegeResult> Future = Promise->GetFuture();
	// Entered before the query starts, for services that answer inside the call.
	UCommonUserSubsystem* Subsystem = GetSubsystem();
	if (Subsystem)
	{
		Subsystem->UnansweredPrivilegeQueries.Add(Promise.Get(), Promise);
	}
	const EUserPrivileges ServicesPrivilege = UCommonUserSubsystem::ConvertOnlineServicesPrivilege(Privilege);
	Privileges->QueryUserPrivilege(FQueryUserPrivilege::Params{Link->GetAccountId(), ServicesPrivilege}).OnComplete(
		[Promise, ServicesPrivilege, WeakSubsystem = TWeakObjectPtr<UCommonUserSubsystem>(Subsystem)](const TOnlineResult<FQueryUserPrivilege>& Result)
		{
			if (UCommonUserSubsystem* Owner = WeakSubsystem.Get())
			{
				Owner->UnansweredPrivilegeQueries.Remove(Promise.Get());
			}
			// The shutdown may have answered it already.
			if (!Promise->IsSet())
			{
				Promise->SetValue(Result.IsOk() ? UCommonUserSubsystem::ConvertOnlineServicesPrivilegeResult(ServicesPrivilege, Result.GetOkValue().PrivilegeResult)
												: ECommonUserPrivilegeResult::PlatformFailure);
			}
		});
	return Future;
}

void ULocalUserInfo::UserCanCrossPlay(EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = bCrossplayDisabledByTitleFile ? EPrivilegeCheckResult::PCR_NoPrivilege : EPrivilegeCheckResult::PCR_HasPrivilege;
}

void ULocalUserInfo::UserCanSeeUGC(EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = EPrivilegeCheckResult::PCR_HasPrivilege;
}

void ULocalUserInfo::UserHasNoTextCommunicationRestrictions(EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = EPrivilegeCheckResult::PCR_HasPrivilege;
}

void ULocalUserInfo::UserHasPrivilegeGeneric(EUserPrivileges Privilege, EPrivilegeCheckResult& privilegeResult) const
{
	privilegeResult = EPrivilegeCheckResult::PCR_HasPrivilege;
}

UOnlinePrivilegeObserver* ULocalUserInfo::GetPrivilegeObserverForSession(const USessionDefinition* SessionDefinition) const
{
	for (const FTrackedSessionDefinition& Tracked : TrackedSessionDefinitions)
	{
		if (Tracked.SessionDefinition == SessionDefinition)
		{
			return Tracked.PrivilegeObserver.Get();
		}
	}
	return nullptr;
}
