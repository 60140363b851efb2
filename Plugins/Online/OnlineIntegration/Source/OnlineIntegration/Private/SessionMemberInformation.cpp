/*
 * Holds what can be shown about one session member: player state, online user, platform name and
 * avatar address. The setters store a value and notify field listeners only when it differs from
 * the stored one, so repeating a call has no effect. ShowProfileUI starts from the stored online
 * user and goes through that user's primary backend, so it does nothing until SetOnlineUserInfo
 * has supplied a user with a usable one.
 */
#include "SessionMemberInformation.h"

#include "Engine/GameInstance.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"

using namespace UE::Online;

// Blueprints can read and observe the four properties but not write them; the setters are not
// registered, so values come from C++.
IMPLEMENT_UCLASS(USessionMemberInformation, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("PlayerState", &USessionMemberInformation::PlayerState, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("OnlineUserInfo", &USessionMemberInformation::OnlineUserInfo, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PlayingPlatformName", &USessionMemberInformation::PlayingPlatformName, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("PlatformAvatarURL", &USessionMemberInformation::PlatformAvatarURL, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("ShowProfileUI", &USessionMemberInformation::ShowProfileUI, FUNC_BlueprintCallable);
}

void USessionMemberInformation::SetPlayerState(APlayerState* InPlayerState)
{
	UE_MVVM_SET_PROPERTY_VALUE(PlayerState, InPlayerState);
}

void USessionMemberInformation::SetOnlineUserInfo(UOnlineUserInfo* InOnlineUserInfo)
{
	UE_MVVM_SET_PROPERTY_VALUE(OnlineUserInfo, InOnlineUserInfo);
}

void USessionMemberInformation::SetPlayingPlatformName(const FName& InPlayingPlatformName)
{
	UE_MVVM_SET_PROPERTY_VALUE(PlayingPlatformName, InPlayingPlatformName);
}

void USessionMemberInformation::SetPlatformAvatarURL(const FString& InPlatformAvatarURL)
{
	// FString's equality ignores case, so a change of letter case alone is not stored.
	UE_MVVM_SET_PROPERTY_VALUE(PlatformAvatarURL, InPlatformAvatarURL);
}

void USessionMemberInformation::ShowProfileUI()
{
	// Each step gives null when the one before it did, so the single test of ExternalUI covers a
	// missing user, link, backend, services object or interface.
	const UOnlineUserInfo* User = OnlineUserInfo.Get();
	const UOnlineUserBackendLink* Link = IsValid(User) ? User->GetPrimaryBackendLink() : nullptr;
	const UOnlineIntegrationBackend* Backend = IsValid(Link) ? Link->GetOnlineBackend() : nullptr;
	const TSharedPtr<IOnlineServices> Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
	const IExternalUIPtr ExternalUI = Services ? Services->GetExternalUIInterface() : nullptr;
	if (!ExternalUI)
	{
		return;
	}
	// The viewer is the first local user, found through the game instance among this object's
	// outers and not through the member being viewed.
	const UGameInstance* GameInstance = GetTypedOuter<UGameInstance>();
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GameInstance);
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	const ULocalUserInfo* FirstUser = State ? State->GetFirstUserInfo() : nullptr;
	const UOnlineUserBackendLink* PlatformLink = IsValid(FirstUser) ? FirstUser->GetPlatformBackend() : nullptr;

	FExternalUIShowUserProfile::Params Params;
	// The viewer's id comes from the platform backend and the target's from the member's primary
	// link. Without a platform link the viewer's id is a default-constructed one, and the request
	// is still made.
	Params.LocalAccountId = IsValid(PlatformLink) ? PlatformLink->GetAccountId() : FAccountId();
	Params.TargetAccountId = Link->GetAccountId();
	ExternalUI->ShowUserProfile(std::move(Params));
}
