#pragma once

#include "MVVMViewModelBase.h"

class APlayerState;
class UOnlineUserInfo;

// One member of a game session: the player's state in the current world (null for members known
// only from the online services) and the player's online user (null until resolved, and when the
// account cannot be resolved). Its outer is its session information.
class USessionMemberInformation : public UMVVMViewModelBase
{
	DECLARE_UCLASS(USessionMemberInformation, UMVVMViewModelBase)
	UE_MVVM_FIELDS(PlayerState, OnlineUserInfo, PlayingPlatformName, PlatformAvatarURL)
public:
	APlayerState* GetPlayerState() const { return PlayerState.Get(); }
	UOnlineUserInfo* GetOnlineUserInfo() const { return OnlineUserInfo.Get(); }
	FName GetPlayingPlatformName() const { return PlayingPlatformName; }
	const FString& GetPlatformAvatarURL() const { return PlatformAvatarURL; }

	void SetPlayerState(APlayerState* InPlayerState);
	void SetOnlineUserInfo(UOnlineUserInfo* InOnlineUserInfo);
	// For the game; nothing in the module sets it.
	void SetPlayingPlatformName(const FName& InPlayingPlatformName);
	// For the game; compares without regard to case, so a change of letter case alone is dropped.
	void SetPlatformAvatarURL(const FString& InPlatformAvatarURL);

	// Opens the platform's profile screen of this member for the first local user; nothing when
	// the member has no online user, no primary link, or its backend has no external UI.
	void ShowProfileUI();

protected:
	TObjectPtr<APlayerState> PlayerState;
	TObjectPtr<UOnlineUserInfo> OnlineUserInfo;
	FName PlayingPlatformName;
	FString PlatformAvatarURL;
};
