#include "Sessions/GameSessionDeparture.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineServices.h"
#include "Online/Sessions.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineSessionBackendLink.h"
#include "OnlineUserBackendLink.h"
#include "SessionInformation.h"
#include "SessionMemberInformation.h"
#include "SessionMigrationSequence.h"

using namespace UE::Online;

namespace
{
	// Whether the user hosts the session: its host member is the user, or the services name the
	// user's account the owner of the main session.
	bool IsHostOf(const ULocalUserInfo& User, const USessionInformation& Session)
	{
		const USessionMemberInformation* Host = Session.GetHost();
		if (IsValid(Host) && Host->GetOnlineUserInfo() && Host->GetOnlineUserInfo() == User.GetOnlineUserInfo())
		{
			return true;
		}
		const UOnlineSessionBackendLink* Main = Session.GetSessionBackend();
		UOnlineIntegrationBackend* Backend = IsValid(Main) ? Main->GetOnlineBackend() : nullptr;
		const UOnlineUserBackendLink* UserLink = IsValid(Backend) ? User.GetUserBackend(Backend) : nullptr;
		const TSharedPtr<IOnlineServices>& Services = IsValid(Backend) ? Backend->GetServices() : nullptr;
		const ISessionsPtr Sessions = Services ? Services->GetSessionsInterface() : nullptr;
		if (!IsValid(UserLink) || !Sessions)
		{
			return false;
		}
		const TOnlineResult<FGetSessionById> Found = Sessions->GetSessionById(FGetSessionById::Params{Main->GetSessionId()});
		return Found.IsOk() && Found.GetOkValue().Session->GetOwnerAccountId() == UserLink->GetAccountId();
	}
}

namespace UE::OnlineIntegration
{
	void LeaveGameSessionsLeftBehind(UCommonSessionSubsystem& Sessions, UWorld* World)
	{
		UGameInstance* GameInstance = Sessions.GetGameInstance();
		// Only a world on its own: a client is still with a host (the one joined, or following it
		// to its next map), and a listen server is a host itself.
		if (!IsValid(World) || !GameInstance || World != GameInstance->GetWorld() || World->GetNetMode() != NM_Standalone)
		{
			return;
		}
		const UOnlineIntegrationSubsystem* Integration = UGameInstance::GetSubsystem<UOnlineIntegrationSubsystem>(GameInstance);
		const UOnlineIntegrationState* State = Integration ? Integration->GetOnlineIntegrationState() : nullptr;
		const USessionMigrationSequence* Pending = State ? State->GetPendingSessionMigrationSequence() : nullptr;
		const UCommonUserSubsystem* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance);
		if (!Users || (IsValid(Pending) && !Pending->IsFinished()))
		{
			return;
		}
		for (const TWeakObjectPtr<APlayerController>& WeakController : World->GetPlayerControllers())
		{
			const APlayerController* Controller = WeakController.Get();
			ULocalUserInfoPrivate* User = IsValid(Controller) && Controller->IsLocalController() ? Cast<ULocalUserInfoPrivate>(Users->GetUserInfoForLocalPlayer(Controller->GetLocalPlayer())) : nullptr;
			// Held until every backend has been asked: clearing the user's game session may let it go.
			const TStrongObjectPtr<USessionInformation> GameSession(IsValid(User) ? User->GetGameSession() : nullptr);
			if (!IsValid(GameSession.Get()) || GameSession->GetBackends().IsEmpty() || IsHostOf(*User, *GameSession))
			{
				continue;
			}
			const TArray<TObjectPtr<UOnlineSessionBackendLink>> Links = GameSession->GetBackends();
			for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Links)
			{
				if (IsValid(Link.Get()))
				{
					Sessions.DestroySession(User, NAME_GameSession, Link->GetOnlineBackend());
				}
			}
			User->SetGameSession(nullptr);
		}
	}
}
