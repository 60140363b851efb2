/*
 * Plays one session resolve between a host and a client process under the fault sweep, and checks
 * that the plain run really reaches its answer. ResolveRoad chains the host's steps through
 * completion callbacks: sign-in, the mirror on Steam, then the main session on Epic, which carries
 * the mirror's id as text. The client's sign-in runs beside that chain, and ResolveWhenReady
 * starts the resolve from whichever side finishes last. FResolveRoadState carries the id, the
 * flags and the answer between the callbacks, and LatestRun hands it to CheckResolved. A step that
 * fails ends its chain quietly, because the road has to survive runs in which calls fail.
 */
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "LocalUserInfo.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "SessionInformation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace UE::Online;

namespace
{
	const char* const SignInBoth =
		"[SignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n";

	ISessionsPtr SessionsOf(FTestProcess& Process, const char* Provider)
	{
		const UOnlineIntegrationBackend* Backend = Process.Backend(Provider);
		// A missing backend or missing services give a null pointer, which callers treat as the
		// end of the road.
		return Backend && Backend->GetServices() ? Backend->GetServices()->GetSessionsInterface() : nullptr;
	}

	struct FResolveRoadState;
	// The state of the run under way, for the check of the plain run.
	std::shared_ptr<FResolveRoadState> LatestRun;

	struct FResolveRoadState
	{
		FString MainIdText;
		bool bClientSignedIn = false;
		bool bResolveStarted = false;
		bool bAnswered = false;
		// Stays -1 until an answer arrives. A null answer is stored as 0, so "answered with
		// nothing" can be told from "not answered".
		int32 AnswerBackends = -1;
	};

	// Once the host's sessions exist and the client is signed in, the client resolves the main
	// session's id text.
	void ResolveWhenReady(FOnlineSweepRun& Run, const std::shared_ptr<FResolveRoadState>& State)
	{
		FTestProcess* Client = Run.FindProcess("Client");
		// Both the host's last callback and the client's sign-in callback come through here, in
		// either order. The first caller finds the other half missing and returns; the second one
		// starts the resolve.
		if (!Client || State->MainIdText.IsEmpty() || !State->bClientSignedIn || State->bResolveStarted)
		{
			return;
		}
		// Set before the call, so that anything re-entering during the resolve cannot start a
		// second one.
		State->bResolveStarted = true;
		// The id text is parsed and the resolve is started inside the client's scope, although the
		// caller may be a host callback.
		FProcessScope InClient = Client->Scope();
		UCommonSessionSubsystem* Sessions = Client->GetSubsystem<UCommonSessionSubsystem>();
		// The continuation holds the state by shared pointer, so an answer that comes after the
		// road function has returned still has somewhere to write.
		Sessions->ResolveOnlineSession(Client->User(), UCommonSessionSubsystem::MakeOnlineSessionId(State->MainIdText)).Next([State](USessionInformation* Information)
		{
			State->bAnswered = true;
			State->AnswerBackends = Information ? Information->GetBackends().Num() : 0;
		});
	}

	FCustomSessionSetting Text(const FString& Value)
	{
		return FCustomSessionSetting{FSchemaVariant(Value), ESchemaAttributeVisibility::Public, 0};
	}

	// The host signs in to Epic and Steam and creates a mirror on Steam and the main session on
	// Epic naming it; the client signs in to both and resolves the main session.
	void ResolveRoad(FOnlineSweepRun& Run)
	{
		const FBackendConfig Backends = FBackendConfig::ForProviders({"Epic", "Steam"});
		Backends.AddProvidersTo(Run.GetCloud());
		for (const char* Provider : {"Epic", "Steam"})
		{
			Run.GetCloud().AddAccount(Provider, FString("host-") + Provider).Credential("Developer").PlatformUser(0, FString("Host"));
			Run.GetCloud().AddAccount(Provider, FString("client-") + Provider).Credential("Developer").PlatformUser(0, FString("Client"));
		}
		const std::shared_ptr<FResolveRoadState> State = std::make_shared<FResolveRoadState>();

		UCommonUserSubsystem* HostUsers = Run.StartProcess("Host", Backends, SignInBoth).Users();
		Run.SignIn(HostUsers, FName("SignIn"), [&Run, State]()
		{
			// Each callback looks the host up again by name instead of capturing a pointer, and
			// stops if the process or its services are gone.
			FTestProcess* Host = Run.FindProcess("Host");
			const ISessionsPtr Steam = Host ? SessionsOf(*Host, "Steam") : nullptr;
			if (!Steam)
			{
				return;
			}
			FCreateSession::Params Mirror;
			// The services know the player once the sequence ends; the local user's link a moment later.
			Mirror.LocalAccountId = Run.GetCloud().GetAccountId("Steam", "host-Steam");
			Mirror.SessionName = NAME_GameSession;
			Mirror.SchemaName = FName("GameSession");
			Mirror.NumMaxConnections = 4;
			Steam->CreateSession(std::move(Mirror)).OnComplete([&Run, State](const TOnlineResult<FCreateSession>& Created)
			{
				FTestProcess* Host = Run.FindProcess("Host");
				const ISessionsPtr SteamSessions = Host ? SessionsOf(*Host, "Steam") : nullptr;
				const ISessionsPtr Epic = Host ? SessionsOf(*Host, "Epic") : nullptr;
				// A failed creation is turned into NotFound, so the one check below covers a
				// failed create as well as a failed lookup.
				const TOnlineResult<FGetSessionByName> Named = SteamSessions && Created.IsOk() ? SteamSessions->GetSessionByName({NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::NotFound());
				if (!Epic || !Named.IsOk())
				{
					return;
				}
				FCreateSession::Params Main;
				Main.LocalAccountId = Run.GetCloud().GetAccountId("Epic", "host-Epic");
				Main.SessionName = NAME_GameSession;
				Main.SchemaName = FName("GameSession");
				Main.NumMaxConnections = 4;
				Main.CustomSettings.Add(FName("SessionBackend"), Text("Epic"));
				// The mirror has to exist before the main session is created, because its id is
				// written into the main session's settings here. The key names the backend on
				// which the id is to be searched.
				Main.CustomSettings.Add(FName("SessionId-Steam"), Text(UCommonSessionSubsystem::OnlineSessionIdToString(Named.GetOkValue().Session->GetSessionId())));
				Epic->CreateSession(std::move(Main)).OnComplete([&Run, State](const TOnlineResult<FCreateSession>& MainCreated)
				{
					FTestProcess* Host = Run.FindProcess("Host");
					const ISessionsPtr EpicSessions = Host ? SessionsOf(*Host, "Epic") : nullptr;
					const TOnlineResult<FGetSessionByName> MainNamed = EpicSessions && MainCreated.IsOk() ? EpicSessions->GetSessionByName({NAME_GameSession}) : TOnlineResult<FGetSessionByName>(Errors::NotFound());
					if (MainNamed.IsOk())
					{
						State->MainIdText = UCommonSessionSubsystem::OnlineSessionIdToString(MainNamed.GetOkValue().Session->GetSessionId());
						// Does nothing yet if the client is still signing in; its own callback
						// then starts the resolve.
						ResolveWhenReady(Run, State);
					}
				});
			});
		});

		UCommonUserSubsystem* ClientUsers = Run.StartProcess("Client", Backends, SignInBoth).Users();
		Run.SignIn(ClientUsers, FName("SignIn"), [&Run, State]()
		{
			State->bClientSignedIn = true;
			ResolveWhenReady(Run, State);
		});

		// Replaced by each run, so a check sees the state of the road that was played last.
		LatestRun = State;
	}

	// The client's answer holds the main session and its mirror.
	void CheckResolved(FOnlineSweepRun& Run)
	{
		const std::shared_ptr<FResolveRoadState> State = LatestRun;
		if (!State || !State->bAnswered)
		{
			Run.Problems.Add("the client's resolve was not answered");
		}
		else if (State->AnswerBackends != 2)
		{
			Run.Problems.Add(FString::Printf("the client's session information has %d backends", State->AnswerBackends));
		}
	}
}

TEST(SessionResolveFaultSweep, EveryCallFailingOrLateLeavesNothingBehind)
{
	FOnlineSweepRoad Road{"session resolve", &ResolveRoad};
	Road.CheckPlainRun = &CheckResolved;
	const FOnlineSweepStats Stats = ExpectSweepLeavesNothingBehind(Road);
	// Guards the sweep itself: if the client's FindSessions were not among the swept call sites,
	// the test could pass without having disturbed the resolve's searches at all.
	bool bSweptClientSearches = false;
	for (const FOnlineSweepCallSite& Site : Stats.Sites)
	{
		bSweptClientSearches |= Site.Process == "Client" && Site.Call == FName("FindSessions");
	}
	EXPECT_TRUE(bSweptClientSearches);
}
