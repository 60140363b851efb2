#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlineUserBackendLink.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace UE::Online;

namespace
{
	const char* const SignInSequence =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n";

	ISessionsPtr EpicSessions(FTestProcess& Host)
	{
		const UOnlineIntegrationBackend* Backend = Host.Backend("Epic");
		return Backend && Backend->GetServices() ? Backend->GetServices()->GetSessionsInterface() : nullptr;
	}

	// The session information of the host's new game session, as the creation builds it, with a
	// remote player added by the game and a refresh asked for.
	void AdoptTheSession(FOnlineSweepRun& Run)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		ULocalUserInfoPrivate* User = Host ? Host->User() : nullptr;
		const ISessionsPtr Sessions = Host ? EpicSessions(*Host) : nullptr;
		const TOnlineResult<FGetSessionByName> Named = Sessions ? Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::NotFound());
		if (!User || !Named.IsOk())
		{
			return;
		}
		UCommonSessionSubsystem* SessionSubsystem = Host->GetSubsystem<UCommonSessionSubsystem>();
		USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(SessionSubsystem);
		User->SetGameSession(Information);
		const TSharedRef<const ISession>& Session = Named.GetOkValue().Session;
		Information->AddSessionBackend(SessionSubsystem->CreateSessionBackendLink(Session->GetSessionId()), true, Session);

		APlayerState* Guest = Host->GetGameInstance()->GetWorld()->SpawnActor<APlayerState>();
		const FAccountId GuestId = Run.GetCloud().GetAccountId("Epic", "guest");
		Guest->SetUniqueId(FUniqueNetIdRepl(static_cast<uint8>(GuestId.GetOnlineServicesType()), FOnlineIdRegistryRegistry::Get().ToReplicationData(GuestId)));
		Information->AddSessionMember(Guest);
		Information->RefreshCachedData(FDateTime::UtcNow());
	}

	// The host signs in, creates its game session and builds its information (above).
	void SessionInformationRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic"});
		Backends.AddProvidersTo(Run.GetCloud());
		Run.GetCloud().AddAccount("Epic", "host").DisplayName("host").Credential("Developer").PlatformUser(0);
		Run.GetCloud().AddAccount("Epic", "guest").DisplayName("guest");
		UCommonUserSubsystem* Users = Run.StartProcess("Host", Backends, SignInSequence).Users();
		// The services know the player signed in once the sequence ends; the local user's link
		// hears of it a moment later.
		Run.SignIn(Users, FName("SignIn"), [&Run]()
		{
			FTestProcess* Host = Run.FindProcess("Host");
			const ISessionsPtr Sessions = Host ? EpicSessions(*Host) : nullptr;
			if (!Sessions || !Run.GetCloud().IsLoggedIn("Epic", "host", "Host"))
			{
				return;
			}
			FCreateSession::Params Params;
			Params.LocalAccountId = Run.GetCloud().GetAccountId("Epic", "host");
			Params.SessionName = NAME_GameSession;
			Params.SchemaName = FName("GameSession");
			Params.NumMaxConnections = 4;
			Params.CustomSettings.Add(FName("Map"), FCustomSessionSetting{FSchemaVariant("Arena"), ESchemaAttributeVisibility::Public, 0});
			Sessions->CreateSession(std::move(Params)).OnComplete([&Run](const TOnlineResult<FCreateSession>& Result)
			{
				if (Result.IsOk())
				{
					AdoptTheSession(Run);
				}
			});
		});
	}

	// The host's information has the host and the guest, the guest registered with the session,
	// and the session's settings.
	void CheckAdopted(FOnlineSweepRun& Run)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		const ULocalUserInfoPrivate* User = Host ? Host->User() : nullptr;
		const USessionInformation* Information = User ? User->GetGameSession() : nullptr;
		if (!Information)
		{
			Run.Problems.Add("the host has no session information");
			return;
		}
		FCustomOnlineSessionSetting Map;
		if (Information->GetMembers().Num() != 2 || !Information->GetHost() || !Information->GetCustomSetting(FName("Map"), Map))
		{
			Run.Problems.Add(FString::Printf("the information has %d members, %s host and %s settings", Information->GetMembers().Num(), Information->GetHost() ? "a" : "no",
				Information->GetCustomSettings().IsEmpty() ? "no" : "its"));
		}
		const uint64 Key = Run.GetCloud().GetSessionKey(Information->GetSessionHandle().GetSessionId());
		if (Run.GetCloud().GetSessionMembers("Epic", Key).Num() != 2)
		{
			Run.Problems.Add("the guest is not registered with the session");
		}
	}
}

TEST(SessionInformationFaultSweep, EveryCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"session information", &SessionInformationRoad};
	Road.CheckPlainRun = &CheckAdopted;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// The sign-in's calls, then the creation, the guest's user info, its registration and the
	// refresh's search at least.
	EXPECT_GE(Stats.CallSites, 6);
}
