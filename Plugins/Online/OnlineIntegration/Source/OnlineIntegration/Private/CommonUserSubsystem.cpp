#include "CommonUserSubsystem.h"

#include "ChimewellSubsystem.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(UCommonUserSubsystem, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

void UCommonUserSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Collection.InitializeDependency(UOnlineIntegrationSubsystem::StaticClass());
	Collection.InitializeDependency(UChimewellSubsystem::StaticClass());
}

void UCommonUserSubsystem::Deinitialize() {}
void UCommonUserSubsystem::SetMaxLocalPlayers(int32 InMaxLocalPLayers) { MaxLocalPlayers = InMaxLocalPLayers > 0 ? InMaxLocalPLayers : MaxLocalPlayers; }
int32 UCommonUserSubsystem::GetNumLocalPlayers() const { return 1; }
ULocalUserInfo* UCommonUserSubsystem::TryToInitializeUser(FCommonUserInitializeParams) { return nullptr; }
void UCommonUserSubsystem::ListenForLoginKeyInput(TArray<FKey>, TArray<FKey>, FCommonUserInitializeParams) {}
bool UCommonUserSubsystem::TryToLogOutUser(int32, bool) { return false; }
void UCommonUserSubsystem::WhenLocalUserInfoIsCreated(FOnLocalUserInfoCreated, int32) {}
void UCommonUserSubsystem::WhenLocalUserInfoIsCreated_Native(FOnLocalUserInfoCreatedNative, int32) {}
FDelegateHandle UCommonUserSubsystem::AddOnLocalUserInfoCreatedDelegate(FOnLocalUserInfoCreatedNative Delegate) { return OnLocalUserInfoCreatedEvent.Add(std::move(Delegate)); }
void UCommonUserSubsystem::RemoveOnLocalUserInfoCreatedDelegate(FDelegateHandle Handle) { OnLocalUserInfoCreatedEvent.Remove(Handle); }
bool UCommonUserSubsystem::IsRealPlatformUserIndex(int32 PlatformUserIndex) const { return PlatformUserIndex >= 0; }
bool UCommonUserSubsystem::IsRealPlatformUser(FPlatformUserId PlatformUser) const { return PlatformUser.IsValid(); }
FPlatformUserId UCommonUserSubsystem::GetPlatformUserIdForIndex(int32) const { return PLATFORMUSERID_NONE; }
int32 UCommonUserSubsystem::GetPlatformUserIndexForId(FPlatformUserId) const { return INDEX_NONE; }
FPlatformUserId UCommonUserSubsystem::GetPlatformUserIdForInputDevice(FInputDeviceId) const { return PLATFORMUSERID_NONE; }
FInputDeviceId UCommonUserSubsystem::GetPrimaryInputDeviceForPlatformUser(FPlatformUserId) const { return INPUTDEVICEID_NONE; }
bool UCommonUserSubsystem::ShouldWaitForStartInput() const { return false; }
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForLocalPlayerIndex(int32) const { return nullptr; }
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForPlatformUser(FPlatformUserId) const { return nullptr; }
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForLocalPlayer(ULocalPlayer*) const { return nullptr; }
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForInputDevice(FInputDeviceId) const { return nullptr; }
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForControllerId(int32) const { return nullptr; }
ULocalUserInfo* UCommonUserSubsystem::GetUserInfoForAccountId(const UE::Online::FAccountId&) const { return nullptr; }
FString UCommonUserSubsystem::GetAccountIdStringForUserBackend(const UOnlineUserBackendLink*) const { return FString("INVALID_ACCOUNTID"); }
UOnlineIntegrationSubsystem* UCommonUserSubsystem::GetOnlineIntegration() const { return nullptr; }
FString UCommonUserSubsystem::PlatformUserIdToString(FPlatformUserId PlatformUser) { return PlatformUser.IsValid() ? FString::Printf("%d", PlatformUser.GetInternalId()) : FString("None"); }
void UCommonUserSubsystem::NotifyUserJoinFailure(ULocalUserInfo* User, EUserJoinSessionFailureReason Reason) { OnLocalUserFailedSessionJoin.Broadcast(User, Reason); }
void UCommonUserSubsystem::QueryUserTryJoinCrossplay(ULocalUserInfo*, FOnlineCrossplayConfirmationCallback&&, FOnlineCrossplayConfirmationCallback&&) {}
UOnlineUserBackendLink* UCommonUserSubsystem::GetOrCreateBackendLink(const UE::Online::FAccountId&) { return nullptr; }
UOnlineUserBackendLink* UCommonUserSubsystem::FindBackendLink(const UE::Online::FAccountId&) const { return nullptr; }
void UCommonUserSubsystem::RegisterAccountIdToBackendLinkMapping(UOnlineUserBackendLink*) {}
TFuture<UOnlineUserInfo*> UCommonUserSubsystem::ResolveOnlineUser(ULocalUserInfo*, const UE::Online::FAccountId&) { return MakeFulfilledFuture<UOnlineUserInfo*>(nullptr); }
TFuture<UOnlineUserInfo*> UCommonUserSubsystem::ResolveOnlineUser(ULocalUserInfo*, UOnlineUserBackendLink*) { return MakeFulfilledFuture<UOnlineUserInfo*>(nullptr); }
UOnlineUserInfo* UCommonUserSubsystem::GetOnlineUser(const UE::Online::FAccountId&) const { return nullptr; }
UOnlineUserInfo* UCommonUserSubsystem::CreateOnlineUserForLink(UOnlineUserBackendLink*) { return nullptr; }
void UCommonUserSubsystem::RegisterExtension(TScriptInterface<IOnlineUserRegistryExtension>) {}
void UCommonUserSubsystem::RegisterBackendLinkConnection(UOnlineUserBackendLink*, UOnlineUserBackendLink*) {}
TFuture<bool> UCommonUserSubsystem::QueryUserInfo(ULocalUserInfo*, UOnlineUserBackendLink*) { return MakeFulfilledFuture<bool>(false); }
UE::Online::FAccountId UCommonUserSubsystem::ConvertAccountIdToNetId(const UE::Online::FAccountId&) const { return UE::Online::FAccountId(); }
UOnlineAsyncOperation* UCommonUserSubsystem::CreateAuthenticationSequence(FPlatformUserId, FName, bool) { return nullptr; }
void UCommonUserSubsystem::EnqueueAuthenticationSequence(UOnlineAsyncOperation*) {}
bool UCommonUserSubsystem::IsProcessingAuthenticationSequences() const { return false; }
void UCommonUserSubsystem::SetPendingAuthenticationSequence(UOnlineAsyncOperation*) {}
void UCommonUserSubsystem::ExecutePendingAuthenticationSequence() {}
void UCommonUserSubsystem::CancelPendingAuthenticationSequence() { PendingAuthenticationSequence = nullptr; }
void UCommonUserSubsystem::ResetAuthenticationQueue_Unsafe() {}
TSharedPtr<const UE::Online::FAccountInfo> UCommonUserSubsystem::GetOnlineServiceAccountInfo(const TSharedPtr<UE::Online::IAuth>&, FPlatformUserId) { return nullptr; }
ULocalUserInfo* UCommonUserSubsystem::CreateLocalUserInfo(int32) { return nullptr; }
void UCommonUserSubsystem::BindDelegates() {}
void UCommonUserSubsystem::BindDelegates(UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::CacheConnectionStatus(UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::LogOutLocalUser(FPlatformUserId) {}
void UCommonUserSubsystem::HandleAuthLoginStatusChanged(const UE::Online::FAuthLoginStatusChanged&, UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::HandleNetworkConnectionStatusChanged(const UE::Online::FConnectionStatusChanged&, UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::HandlePresenceUpdated(const UE::Online::FPresenceUpdated&, UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::HandleUISessionJoinRequested(const UE::Online::FUISessionJoinRequested&, UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::HandleStatsUpdated(const UE::Online::FStatsUpdated&, UOnlineIntegrationBackend*) {}
void UCommonUserSubsystem::HandleInputDeviceConnectionChanged(EInputDeviceConnectionState, FPlatformUserId, FInputDeviceId) {}
bool UCommonUserSubsystem::OverrideInputKeyForLogin(FInputKeyEventArgs&) { return false; }
void UCommonUserSubsystem::OnGameplayEventTriggered(const FGameplayEvent&) {}
void UCommonUserSubsystem::AuthenticationSequenceFinished(UOnlineAsyncOperation*) {}
void UCommonUserSubsystem::StartAuthenticationSequence(UOnlineAsyncOperation*) {}
const char* UCommonUserSubsystem::GetAuthenticationSequenceRefusal(UOnlineAsyncOperation*) const { return nullptr; }
void UCommonUserSubsystem::OnExtensionResolved(const UE::Online::FAccountId&, UOnlineUserInfo*) {}
