/*
 * Signs a host in, creates a session on Epic, changes its settings, and hands this run to a fault
 * sweep. SessionSettingsRoad starts the chain: the sign-in callback creates the session, and the
 * creation's callback calls ChangeTheSession. Since an earlier step may have failed, these
 * callbacks look up the process and its interfaces anew and return early if one is missing.
 * CheckChanged is the check for the plain run and reports what did not arrive as problems.
 */
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "SessionDefinition.h"
#include "SessionInformationPrivate.h"

#include <gtest/gtest.h>

using namespace UE::Online;

namespace
{
	// The section name is the one passed to Run.SignIn, and the Developer login type matches the
	// credential given to the cloud account; if either differed, the sign-in would not succeed.
	const char* const SignInSequence =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n";

	ISessionsPtr EpicSessions(FTestProcess& Host)
	{
		// Yields null when the backend or its services are missing, so callers test the pointer
		// before using it.
		const UOnlineIntegrationBackend* Backend = Host.Backend("Epic");
		return Backend && Backend->GetServices() ? Backend->GetServices()->GetSessionsInterface() : nullptr;
	}

	USessionDefinition* MakeDefinition(FTestProcess& Host)
	{
		USessionDefinition* Definition = Host.Keep(NewObject<USessionDefinition>(nullptr, nullptr, FName("Arena")));
		const std::pair<const char*, const char*> Properties[] = {
			{"bCreateOnlineSession", "true"},
			{"HostingBackend", "Epic"},
			{"SessionSettingsProfiles", "((Name=Open,DefaultJoinPolicy=Public,bConsoleInviteOnly=false),(Name=Private,DefaultJoinPolicy=InviteOnly,bConsoleInviteOnly=true))"},
		};
		// The values are set through reflection from text, in the form a config file would hold
		// them. A name that the class does not have is skipped.
		for (const auto& [Name, Text] : Properties)
		{
			const FProperty* Property = Definition->GetClass()->FindPropertyByName(FName(Name));
			if (Property)
			{
				Property->ImportText(FString(Text), Definition);
			}
		}
		return Definition;
	}

	// The host's information of its new game session, as hosting leaves it, then the host changes
	// a custom setting, the profile and the admission of new members.
	void ChangeTheSession(FOnlineSweepRun& Run)
	{
		// Each lookup passes on a null or a NotFound result from the one before it, so the single
		// condition below covers them all.
		FTestProcess* Host = Run.FindProcess("Host");
		ULocalUserInfoPrivate* User = Host ? Host->User() : nullptr;
		const ISessionsPtr Sessions = Host ? EpicSessions(*Host) : nullptr;
		const TOnlineResult<FGetSessionByName> Named = Sessions ? Sessions->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::NotFound());
		UWorld* World = Host ? Host->GetGameInstance()->GetWorld() : nullptr;
		const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
		if (!User || !Named.IsOk() || !GameMode || !User->GetOnlineUserInfo())
		{
			return;
		}
		UCommonSessionSubsystem* SessionSubsystem = Host->GetSubsystem<UCommonSessionSubsystem>();
		USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(SessionSubsystem);
		User->SetGameSession(Information);
		const TSharedRef<const ISession>& Session = Named.GetOkValue().Session;
		Information->AddSessionBackend(SessionSubsystem->CreateSessionBackendLink(Session->GetSessionId()), true, Session);
		Information->SetSessionDefinition(MakeDefinition(*Host));
		// The information starts on Open so that applying Private further down is a real change of
		// profile.
		Information->SetCurrentProfile(FName("Open"));
		Information->SetHostUser(User->GetOnlineUserInfo());
		// The actor has to be in place before the changes, because presence is not published for a
		// session information without one.
		Information->SetGameSessionActor(GameMode->GameSession.Get());

		// The three changes are issued one after another without waiting for answers, so their
		// service calls can be under way together.
		Information->UpdateCustomSettings(World->GetFirstPlayerController(), {FCustomOnlineSessionSetting(FName("Map"), FSchemaVariant("Docks"))});
		Information->ApplyProfile(FName("Private"));
		Information->ApplyAllowNewMembers(false);
	}

	void SessionSettingsRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic"});
		Backends.AddProvidersTo(Run.GetCloud());
		Run.GetCloud().AddAccount("Epic", "host").DisplayName("host").Credential("Developer").PlatformUser(0);
		UCommonUserSubsystem* Users = Run.StartProcess("Host", Backends, SignInSequence).Users();
		Run.SignIn(Users, FName("SignIn"), [&Run]()
		{
			FTestProcess* Host = Run.FindProcess("Host");
			const ISessionsPtr Sessions = Host ? EpicSessions(*Host) : nullptr;
			// The callback receives no result, so the cloud is asked whether the login really took
			// place before a session is created for the account.
			if (!Sessions || !Run.GetCloud().IsLoggedIn("Epic", "host", "Host"))
			{
				return;
			}
			FCreateSession::Params Params;
			Params.LocalAccountId = Run.GetCloud().GetAccountId("Epic", "host");
			Params.SessionName = NAME_GameSession;
			Params.SchemaName = FName("GameSession");
			Params.NumMaxConnections = 4;
			Sessions->CreateSession(std::move(Params)).OnComplete([&Run](const TOnlineResult<FCreateSession>& Result)
			{
				if (Result.IsOk())
				{
					ChangeTheSession(Run);
				}
			});
		});
	}

	// The changes reached the session and came back to the information; presence carries the
	// private profile's marker.
	void CheckChanged(FOnlineSweepRun& Run)
	{
		FTestProcess* Host = Run.FindProcess("Host");
		const ULocalUserInfoPrivate* User = Host ? Host->User() : nullptr;
		const USessionInformation* Information = User ? User->GetGameSession() : nullptr;
		if (!Information)
		{
			// Nothing further can be checked without the information, so this problem ends the
			// check, while the later ones are collected side by side.
			Run.Problems.Add("the host has no session information");
			return;
		}
		FCustomOnlineSessionSetting Map;
		if (!Information->GetCustomSetting(FName("Map"), Map) || !(Map.Data == FSchemaVariant("Docks")))
		{
			Run.Problems.Add("the custom setting did not come back to the information");
		}
		// Read from the cloud and not from the information, which shows that the changes left the
		// process. InviteOnly comes from the Private profile, the closed admission from
		// ApplyAllowNewMembers.
		const TOptional<FSessionSettings> Settings = Run.GetCloud().GetSessionSettings("Epic", Run.GetCloud().GetSessionKey(Information->GetSessionHandle().GetSessionId()));
		if (!Settings || Settings->JoinPolicy != ESessionJoinPolicy::InviteOnly || Settings->bAllowNewMembers)
		{
			Run.Problems.Add("the profile or the admission did not reach the session");
		}
		const TOptional<FUserPresence> Presence = Run.GetCloud().GetPresence("Epic", "host");
		// Only the presence of the keys is tested, since the invite-only marker is published with
		// an empty value.
		if (!Presence || !Presence->Properties.Contains(FString("ConsoleInviteOnly")) || !Presence->Properties.Contains(FString("LastGameSessionUpdateTimestampUTC")))
		{
			Run.Problems.Add("the presence was not published");
		}
	}
}

TEST(SessionSettingsFaultSweep, EveryCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"session settings", &SessionSettingsRoad};
	// Attached to the plain run alone, because a run with a failing call may rightly end before
	// the settings are changed.
	Road.CheckPlainRun = &CheckChanged;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// The sign-in's calls, the creation, the settings updates and the presence writes at least.
	EXPECT_GE(Stats.CallSites, 5);
}
