#include "LocalUserInfoPrivate.h"

#include "CommonUserSubsystem.h"
#include "GameplayTagContainerViewModel.h"
#include "Misc/ConfigCacheIni.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineFriendPrivate.h"
#include "OnlineIntegrationLog.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfoPrivate.h"
#include "SessionInformation.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(ULocalUserInfoPrivate, ONLINEINTEGRATION_PACKAGE, CLASS_Hidden)
{
}

namespace
{
	const FString GlobalConfigFileName("GlobalConfig.ini");
}

void ULocalUserInfoPrivate::OnLoginStatusChanged(const TSharedRef<FAccountInfo>& AccountInfo, UOnlineIntegrationBackend* Backend)
{
	if (UOnlineUserBackendLinkPrivate* Link = GetUserBackendPrivate(Backend))
	{
		const ECommonUserLoginStatus OldStatus = GetLoginStatusForBackend(Backend);
		const uint8 ReportedValue = static_cast<uint8>(AccountInfo->LoginStatus);
		const ECommonUserLoginStatus NewStatus = ReportedValue < 4 ? static_cast<ECommonUserLoginStatus>(ReportedValue) : ECommonUserLoginStatus::NotLoggedIn;

		// The account, the link's status and its nickname follow every report that is not a repeat.
		UCommonUserSubsystem* Subsystem = GetSubsystem();
		auto RecordAccount = [this, Link, Subsystem, &AccountInfo, Backend, NewStatus]
		{
			Link->SetAccountId(AccountInfo->AccountId);
			if (Subsystem)
			{
				Subsystem->RegisterAccountIdToBackendLinkMapping(Link);
			}
			SetLoginStatus(NewStatus, Backend);
			if (const FSchemaVariant* DisplayName = AccountInfo->Attributes.Find(AccountAttributeData::DisplayName))
			{
				if (!DisplayName->GetString().IsEmpty())
				{
					Link->SetNickname(DisplayName->GetString());
				}
			}
		};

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

			if (bLoggedIn)
			{
				// Waits for the next friends query; none starts here. Once is enough: a player who
				// signs in and out again and again before any friends query would otherwise grow
				// the queue for good.
				BackendsToQueryFriendsQueue.AddUnique(Backend);
				QueryBlocked(Backend);
				if (Subsystem)
				{
					// Fills the nickname, picture URL and avatar; not waited for.
					Subsystem->QueryUserInfo(this, Link);
				}
				ReadGlobalConfigTitleFile(Backend);
			}

			RetrievePrivileges(CanUseUserGeneratedContentResult, EUserPrivileges::CanUseUserGeneratedContent);
			RetrievePrivileges(CanCommunicateViaTextOnlineResult, EUserPrivileges::CanCommunicateViaTextOnline);
			RetrievePrivileges(CanCrossPlayResult, EUserPrivileges::CanUseCrossPlay);
		}
	}
	OnLoginStateChange.Broadcast(this, AccountInfo, Backend);
}

void ULocalUserInfoPrivate::SetLoginStatus(ECommonUserLoginStatus NewStatus, UOnlineIntegrationBackend* Backend)
{
	UOnlineUserBackendLinkPrivate* BackendLink = GetUserBackendPrivate(Backend);
	check(IsValid(BackendLink));
	BackendLink->SetLoginStatus(NewStatus);
}

void ULocalUserInfoPrivate::SetGameSession(USessionInformation* InGameSession)
{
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
	if (!TitleFile)
	{
		return;
	}
	const UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	FTitleFileReadFile::Params Params{Link ? Link->GetAccountId() : FAccountId(), GlobalConfigFileName};
	TitleFile->ReadFile(std::move(Params)).OnComplete(this, &ULocalUserInfoPrivate::OnGlobalConfigTitleFileRead);
}

void ULocalUserInfoPrivate::OnGlobalConfigTitleFileRead(const TOnlineResult<FTitleFileReadFile>& Result)
{
	if (!Result.IsOk())
	{
		return;
	}
	const FTitleFileContents& Contents = *Result.GetOkValue().FileContents;
	int32 Length = Contents.Find(static_cast<uint8>(0));
	if (Length == INDEX_NONE)
	{
		Length = Contents.Num();
	}
	FConfigFile ConfigFile;
	ConfigFile.ProcessInputFileContents(FString(Length, reinterpret_cast<const char*>(Contents.GetData())), GlobalConfigFileName);
	bool bDisableCrossplay = false;
	if (ConfigFile.GetBool("Crossplay", "bDisableCrossplay", bDisableCrossplay))
	{
		bCrossplayDisabledByTitleFile = bDisableCrossplay;
	}
}

void ULocalUserInfoPrivate::SetPresenceJoinability(EUserPresenceJoinability Joinability)
{
	FPresenceUpdate Update;
	Update.Joinability = Joinability;
	SendPresenceUpdate(Update);
}

UOnlineUserBackendLinkPrivate* ULocalUserInfoPrivate::GetUserBackendPrivate(const UOnlineIntegrationBackend* Backend)
{
	UOnlineUserBackendLink* Link = GetUserBackend(Backend);
	return IsValid(Link) ? Cast<UOnlineUserBackendLinkPrivate>(Link) : nullptr;
}

UOnlineUserInfoPrivate* ULocalUserInfoPrivate::GetOnlineUserInfoPrivate() const
{
	return IsValid(OnlineUserInfo) ? Cast<UOnlineUserInfoPrivate>(OnlineUserInfo.Get()) : nullptr;
}

void ULocalUserInfoPrivate::HandlePresenceUpdated(const FPresenceUpdated& PresenceUpdated, UOnlineIntegrationBackend* Backend)
{
	if (UOnlineFriendPrivate* Friend = Cast<UOnlineFriendPrivate>(FindFriendByAccountId(PresenceUpdated.UpdatedPresence->AccountId)))
	{
		Friend->HandlePresenceUpdated(PresenceUpdated, Backend);
	}
}

void ULocalUserInfoPrivate::HandleUISessionJoinRequested(const FUISessionJoinRequested& JoinRequest, UOnlineIntegrationBackend* Backend)
{
	// The platform-invite join flow comes with the session joining sequence.
}
