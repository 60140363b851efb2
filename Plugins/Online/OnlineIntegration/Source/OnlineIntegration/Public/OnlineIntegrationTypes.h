#pragma once

#include "CoreUObject.h"
#include "Online/OnlineError.h"

class UTexture2D;

// The reflected package every type of this module registers in.
#define ONLINEINTEGRATION_PACKAGE "/Script/OnlineIntegration"

enum class ECommonUserLoginStatus : uint8
{
	NotLoggedIn = 0,
	UsingLocalProfile = 1,
	LoggedInReducedFunctionality = 2,
	LoggedIn = 3
};

// A user privilege; 0 to 5 share their numbers with the online services' privileges.
enum class ECommonUserPrivilege : uint8
{
	CanPlay = 0,
	CanPlayOnline = 1,
	CanCommunicateViaTextOnline = 2,
	CanCommunicateViaVoiceOnline = 3,
	CanUseUserGeneratedContent = 4,
	CanUseCrossPlay = 5,
	Invalid_Count = 6
};

enum class ECommonUserPrivilegeResult : uint8
{
	Unknown = 0,
	Available = 1,
	UserNotLoggedIn = 2,
	VersionOutdated = 4,
	NetworkConnectionUnavailable = 5,
	AgeRestricted = 6,
	AccountTypeRestricted = 7,
	AccountUseRestricted = 8,
	PlatformFailure = 9
};

// Declared for the game; the module does not use it.
enum class ECommonUserPrivilegeAvailability : uint8
{
	Unknown = 0,
	NowAvailable = 1,
	PossiblyAvailable = 2,
	CurrentlyUnavailable = 3,
	AlwaysUnavailable = 4,
	Invalid = 5
};

// Declared for the game; the module does not use it.
enum class ECommonUserOnlineLoginResult : uint8
{
	Success = 0,
	DifferentAccountsLinked = 1,
	ContinuationRequired = 2,
	OtherError = 3
};

enum class EOnlineCrossplayGroup : uint8
{
	OCG_CROSSPLAY_GROUP_None = 0,
	OCG_CROSSPLAY_GROUP_ONE = 1,
	OCG_CROSSPLAY_GROUP_TWO = 2,
	OCG_CROSSPLAY_GROUP_THREE = 3
};

enum class ECommonSessionJoinPolicy : uint8
{
	Public = 0,
	FriendsOnly = 1,
	InviteOnly = 2
};

enum class EOnlineSessionFeatureType : uint8
{
	OSFT_OnlineMultiplayer = 0,
	OSFT_Crossplay = 1,
	OSFT_Off = 2
};

enum class EUserJoinSessionFailureReason : uint8
{
	None = 0,
	CrossPlayFailure = 2,
	// Declared for the game; never raised.
	NoEOS = 3,
	ErrorDuringAuthentication = 4
};

enum class EOnlineBackendConnectionStatus : uint8
{
	Connected = 0,
	NotConnected = 1
};

// A result offered to the game; the module itself keeps online errors.
struct FOnlineResultInformation
{
	DECLARE_USTRUCT(FOnlineResultInformation)

	bool bWasSuccessful = true;
	FString ErrorId;
	FText ErrorText;

	// Success exactly for the success error; the id chain joins inner error ids with hyphens.
	static FOnlineResultInformation FromOnlineError(const UE::Online::FOnlineError& InOnlineError);
	void FillFromOnlineError(const UE::Online::FOnlineError& InOnlineError);
};

// The avatar picture of a user backend link.
struct FPlayerAvatar
{
	DECLARE_USTRUCT(FPlayerAvatar)

	TObjectPtr<UTexture2D> Texture2D;

	friend bool operator==(const FPlayerAvatar& A, const FPlayerAvatar& B) { return A.Texture2D == B.Texture2D; }
};

// One step of an authentication sequence.
struct FOnlineBackendAuthenticationSettings
{
	DECLARE_USTRUCT(FOnlineBackendAuthenticationSettings)

	// Provider name of the backend whose link the step signs in.
	FName ServiceProvider;
	// Login types tried in order until the link is logged in.
	TArray<FName> LoginTypes;
	// Provider of the backend that issues an external authentication token first.
	FName ExternalAuthTokenServiceProvider;
	FString ExternalAuthTokenPayload;
	bool bForgetAuth = false;
};
