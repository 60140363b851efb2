/*
 * Takes the local players out of their game session when the network connection is lost, before
 * the engine's own disconnect handling runs. The session is taken from the first user, and its
 * backend links serve for every local player: each one leaves through each valid link and then has
 * its own game session cleared.
 */
#include "OnlineIntegrationSession.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineSessionBackendLink.h"
#include "SessionInformation.h"

IMPLEMENT_UCLASS(UOnlineIntegrationSession, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
}

void UOnlineIntegrationSession::HandleDisconnect(UWorld* World, UNetDriver* NetDriver)
{
	// A missing world gives a null game instance and so no subsystems, which makes the check below
	// skip the block that uses World.
	UGameInstance* GameInstance = IsValid(World) ? World->GetGameInstance() : nullptr;
	const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance);
	const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GameInstance);
	UCommonSessionSubsystem* Sessions = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GameInstance);
	const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
	const ULocalUserInfo* FirstUser = State ? State->GetFirstUserInfo() : nullptr;
	if (IsValid(FirstUser) && Users && Sessions)
	{
		// Clearing the users' game sessions may let the last reference to it go; hold it, and the
		// links to leave, until every player has left.
		const TStrongObjectPtr<USessionInformation> GameSession(FirstUser->GetGameSession());
		TArray<TObjectPtr<UOnlineSessionBackendLink>> Links;
		if (IsValid(GameSession.Get()))
		{
			Links = GameSession->GetBackends();
		}
		for (const TWeakObjectPtr<APlayerController>& WeakController : World->GetPlayerControllers())
		{
			const APlayerController* Controller = WeakController.Get();
			// On a host the world also holds controllers of remote players; those are not ours to
			// take out.
			if (!IsValid(Controller) || !Controller->IsLocalController())
			{
				continue;
			}
			ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(Users->GetUserInfoForLocalPlayer(Controller->GetLocalPlayer()));
			if (!User)
			{
				continue;
			}
			for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Links)
			{
				if (IsValid(Link.Get()))
				{
					Sessions->DestroySession(User, NAME_GameSession, Link->GetOnlineBackend());
				}
			}
			User->SetGameSession(nullptr);
		}
	}
	// Runs even when there was no user or session to clean up.
	Super::HandleDisconnect(World, NetDriver);
}
