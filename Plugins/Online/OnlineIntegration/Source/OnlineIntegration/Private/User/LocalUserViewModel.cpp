/*
 * Gives widgets the user that belongs to a local player. SetLocalPlayer publishes the user at once
 * if it exists; otherwise it publishes null and subscribes to user creation, and LocalUserCreated
 * completes the job when the matching user appears.
 */
#include "LocalUserViewModel.h"

#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationTypes.h"

IMPLEMENT_UCLASS(ULocalUserViewModel, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("LocalUser", &ULocalUserViewModel::LocalUser, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("LocalPlayer", &ULocalUserViewModel::LocalPlayer, CPF_BlueprintReadWrite);
	Builder.Function("SetLocalPlayer", &ULocalUserViewModel::SetLocalPlayer, FUNC_BlueprintCallable);
	Builder.Function("LocalUserCreated", &ULocalUserViewModel::LocalUserCreated);
}

void ULocalUserViewModel::SetLocalPlayer(ULocalPlayer* InLocalPlayer)
{
	LocalPlayer = InLocalPlayer;
	// Whatever the new player, the old wait is over: a subscription left behind would hear the
	// next user created for a player this view model no longer follows.
	StopWaitingForUser();

	ULocalUserInfo* User = nullptr;
	if (IsValid(InLocalPlayer))
	{
		if (UCommonUserSubsystem* Subsystem = UGameInstance::GetSubsystem<UCommonUserSubsystem>(InLocalPlayer->GetGameInstance()))
		{
			User = Subsystem->GetUserInfoForLocalPlayer(InLocalPlayer);
			if (!IsValid(User))
			{
				User = nullptr;
				LocalUserCreatedHandle = Subsystem->AddOnLocalUserInfoCreatedDelegate(FOnLocalUserInfoCreatedNative::CreateUObject(this, &ULocalUserViewModel::LocalUserCreated));
				// Kept so that the handle is later removed from the subsystem that issued it, even
				// if the player is gone by then.
				LocalUserCreatedSubsystem = Subsystem;
			}
		}
	}
	UE_MVVM_SET_PROPERTY_VALUE(LocalUser, User);
}

void ULocalUserViewModel::LocalUserCreated(ULocalUserInfo* NewUser)
{
	if (!IsValid(LocalPlayer))
	{
		// The player went away while we waited for its user.
		StopWaitingForUser();
		return;
	}
	// The event also fires for users of other players; those leave the wait running.
	if (!NewUser || NewUser->GetLocalPlayerIndex() != LocalPlayer->GetLocalPlayerIndex())
	{
		return;
	}
	// Ended before publishing: a listener of LocalUser may call SetLocalPlayer, and the wait that
	// starts must not be cancelled here.
	StopWaitingForUser();
	UE_MVVM_SET_PROPERTY_VALUE(LocalUser, NewUser);
}

void ULocalUserViewModel::StopWaitingForUser()
{
	if (!LocalUserCreatedHandle.IsValid())
	{
		return;
	}
	if (UCommonUserSubsystem* Subsystem = LocalUserCreatedSubsystem.Get())
	{
		Subsystem->RemoveOnLocalUserInfoCreatedDelegate(LocalUserCreatedHandle);
	}
	LocalUserCreatedHandle.Reset();
	LocalUserCreatedSubsystem.Reset();
}
