#pragma once

#include "MVVMViewModelBase.h"
#include "View/MVVMViewModelContextResolver.h"

class UCommonUserSubsystem;
class ULocalPlayer;
class ULocalUserInfo;

// Gives a widget the local user of its owning player, and waits for that user to be created
// when it does not exist yet.
class ULocalUserViewModel : public UMVVMViewModelBase
{
	DECLARE_UCLASS(ULocalUserViewModel, UMVVMViewModelBase)
	UE_MVVM_FIELDS(LocalUser)
public:
	// Follows that player: its local user now, or the one created for it later. A null player
	// shows no user and stops waiting.
	void SetLocalPlayer(ULocalPlayer* InLocalPlayer);

	ULocalUserInfo* GetLocalUser() const { return LocalUser.Get(); }
	ULocalPlayer* GetLocalPlayer() const { return LocalPlayer.Get(); }
	// Listening for the creation of the player's local user.
	bool IsWaitingForLocalUser() const { return LocalUserCreatedHandle.IsValid(); }

protected:
	// Bound to the user subsystem's local-user-created event while waiting.
	void LocalUserCreated(ULocalUserInfo* NewUser);

	TObjectPtr<ULocalUserInfo> LocalUser;
	TObjectPtr<ULocalPlayer> LocalPlayer;
	FDelegateHandle LocalUserCreatedHandle;
	// The subsystem LocalUserCreatedHandle belongs to.
	TWeakObjectPtr<UCommonUserSubsystem> LocalUserCreatedSubsystem;

private:
	void StopWaitingForUser();
};

// Creates a ULocalUserViewModel (or a subclass) for a widget, following its owning player.
class ULocalUserViewModelResolver : public UMVVMViewModelContextResolver
{
	DECLARE_UCLASS(ULocalUserViewModelResolver, UMVVMViewModelContextResolver)
public:
	UObject* CreateInstance(const UClass* ExpectedType, const UUserWidget* UserWidget, const UMVVMView* View) const override;
};
