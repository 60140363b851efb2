/*
 * Registers the plugin's shared enums and structs with the reflection system and turns errors of
 * the online services into a result that UI can show. FromOnlineError starts from an empty result
 * and leaves the work to FillFromOnlineError, which can also overwrite an existing one.
 */
#include "OnlineIntegrationTypes.h"

#include "Engine/Texture2D.h"

// The pairs spell out each number because position does not always give it:
// ECommonUserPrivilegeResult goes from 2 to 4, and EUserJoinSessionFailureReason from 0 to 2.
// Invalid_Count is 6, the number of real privileges before it, so a new privilege has to move it.
IMPLEMENT_UENUM(ECommonUserLoginStatus, ONLINEINTEGRATION_PACKAGE, {"NotLoggedIn", 0}, {"UsingLocalProfile", 1}, {"LoggedInReducedFunctionality", 2}, {"LoggedIn", 3})
IMPLEMENT_UENUM(ECommonUserPrivilege, ONLINEINTEGRATION_PACKAGE, {"CanPlay", 0}, {"CanPlayOnline", 1}, {"CanCommunicateViaTextOnline", 2}, {"CanCommunicateViaVoiceOnline", 3}, {"CanUseUserGeneratedContent", 4}, {"CanUseCrossPlay", 5}, {"Invalid_Count", 6})
IMPLEMENT_UENUM(ECommonUserPrivilegeResult, ONLINEINTEGRATION_PACKAGE, {"Unknown", 0}, {"Available", 1}, {"UserNotLoggedIn", 2}, {"VersionOutdated", 4}, {"NetworkConnectionUnavailable", 5}, {"AgeRestricted", 6}, {"AccountTypeRestricted", 7}, {"AccountUseRestricted", 8}, {"PlatformFailure", 9})
IMPLEMENT_UENUM(ECommonUserPrivilegeAvailability, ONLINEINTEGRATION_PACKAGE, {"Unknown", 0}, {"NowAvailable", 1}, {"PossiblyAvailable", 2}, {"CurrentlyUnavailable", 3}, {"AlwaysUnavailable", 4}, {"Invalid", 5})
IMPLEMENT_UENUM(ECommonUserOnlineLoginResult, ONLINEINTEGRATION_PACKAGE, {"Success", 0}, {"DifferentAccountsLinked", 1}, {"ContinuationRequired", 2}, {"OtherError", 3})
IMPLEMENT_UENUM(EOnlineCrossplayGroup, ONLINEINTEGRATION_PACKAGE, {"OCG_CROSSPLAY_GROUP_None", 0}, {"OCG_CROSSPLAY_GROUP_ONE", 1}, {"OCG_CROSSPLAY_GROUP_TWO", 2}, {"OCG_CROSSPLAY_GROUP_THREE", 3})
IMPLEMENT_UENUM(ECommonSessionJoinPolicy, ONLINEINTEGRATION_PACKAGE, {"Public", 0}, {"FriendsOnly", 1}, {"InviteOnly", 2})
IMPLEMENT_UENUM(EOnlineSessionFeatureType, ONLINEINTEGRATION_PACKAGE, {"OSFT_OnlineMultiplayer", 0}, {"OSFT_Crossplay", 1}, {"OSFT_Off", 2})
IMPLEMENT_UENUM(EUserJoinSessionFailureReason, ONLINEINTEGRATION_PACKAGE, {"None", 0}, {"CrossPlayFailure", 2}, {"NoEOS", 3}, {"ErrorDuringAuthentication", 4})
IMPLEMENT_UENUM(EOnlineBackendConnectionStatus, ONLINEINTEGRATION_PACKAGE, {"Connected", 0}, {"NotConnected", 1})

IMPLEMENT_USTRUCT(FOnlineResultInformation, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("bWasSuccessful", &FOnlineResultInformation::bWasSuccessful, CPF_BlueprintReadOnly);
	Builder.Property("ErrorId", &FOnlineResultInformation::ErrorId, CPF_BlueprintReadOnly);
	Builder.Property("ErrorText", &FOnlineResultInformation::ErrorText, CPF_BlueprintReadOnly);
}

FOnlineResultInformation FOnlineResultInformation::FromOnlineError(const UE::Online::FOnlineError& InOnlineError)
{
	FOnlineResultInformation Result;
	Result.FillFromOnlineError(InOnlineError);
	return Result;
}

// Sets all three fields whichever branch is taken, so nothing of an earlier result remains.
void FOnlineResultInformation::FillFromOnlineError(const UE::Online::FOnlineError& InOnlineError)
{
	bWasSuccessful = InOnlineError == UE::Online::Errors::Success();
	ErrorId = InOnlineError.GetErrorId();
	// Follows the chain of inner errors so the id shows the cause too. An error "a" wrapping "b",
	// which wraps "c", gives "a-b-c".
	for (const UE::Online::FOnlineError* Inner = InOnlineError.GetInner(); Inner; Inner = Inner->GetInner())
	{
		ErrorId += FString("-") + Inner->GetErrorId();
	}
	// The text comes from the outer error alone. Its own details are preferred; failing that, a
	// nonzero code shows the outer id without the inner ones, and a zero code shows the localized
	// word for success.
	if (InOnlineError.HasDetails())
	{
		ErrorText = InOnlineError.GetText();
	}
	else if (InOnlineError.GetErrorCode() != 0)
	{
		ErrorText = FText::FromString(InOnlineError.GetErrorId());
	}
	else
	{
		ErrorText = NSLOCTEXT("OnlineError", "Success", "Success");
	}
}

IMPLEMENT_USTRUCT(FPlayerAvatar, ONLINEINTEGRATION_PACKAGE)
{
}

IMPLEMENT_USTRUCT(FOnlineBackendAuthenticationSettings, ONLINEINTEGRATION_PACKAGE)
{
	// These properties carry no flags, so reflection knows them but they are neither read from
	// config nor visible to Blueprint.
	Builder.Property("ServiceProvider", &FOnlineBackendAuthenticationSettings::ServiceProvider);
	Builder.Property("LoginTypes", &FOnlineBackendAuthenticationSettings::LoginTypes);
	Builder.Property("ExternalAuthTokenServiceProvider", &FOnlineBackendAuthenticationSettings::ExternalAuthTokenServiceProvider);
	Builder.Property("ExternalAuthTokenPayload", &FOnlineBackendAuthenticationSettings::ExternalAuthTokenPayload);
	Builder.Property("bForgetAuth", &FOnlineBackendAuthenticationSettings::bForgetAuth);
}
