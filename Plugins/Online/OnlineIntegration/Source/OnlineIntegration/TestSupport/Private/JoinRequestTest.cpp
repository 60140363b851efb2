/*
 * Sets up a host with a session to be invited to and a client that receives the invite, then lets
 * a test steer the client's join. HostInvitableSession runs a real creation sequence and returns
 * the session's key in the cloud, which RaiseInvite later hands to the client. StartInvitedClient
 * must run before the other client helpers, since they work on the client, the name and the
 * recorders it stores. Invites, privileges and member counts go through the simulated cloud, while
 * settings and the pending join are handled inside the client's process.
 */
#include "OnlineIntegrationTestSupport/JoinRequestTest.h"

#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "LocalUserInfoPrivate.h"
#include "Misc/CommandLine.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/CommonUserEventRecorder.h"
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"
#include "SessionCreationSequence.h"
#include "SessionJoiningSequence.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(UTestCrossPlayUserSettings, "/Script/OnlineIntegrationTestSupport", CLASS_None)
{
}

namespace
{
	// Shared by the hosting and the updating code, so that an update replaces the very attributes
	// the session was created with.
	const FName AllowedCrossPlayKey("Session.CustomAttribute.AllowedCrossPlay");
	const FName OriginPlatformKey("Session.CustomAttribute.OriginLocalPlatformName");
}

// Returns an array holding the one new session key, or an empty array after adding a test failure.
// An unset AllowedCrossPlay or an empty OriginPlatform leaves that attribute off the session
// altogether, which is a different case from writing false.
TArray<uint64> FJoinRequestTest::HostInvitableSession(const char* Provider, TOptional<bool> AllowedCrossPlay, const FString& OriginPlatform)
{
	FTestProcess& HostProcess = StartRecordingHost(FBackendConfig::ForProviders({Provider}));
	ULocalUserInfoPrivate* HostUser = SignInPlayer(HostProcess, "host", {Provider});
	HostProcess.Enter();

	FString Settings;
	if (AllowedCrossPlay.IsSet())
	{
		Settings += FString::Printf("(%s,(Type=Bool,BoolValue=%s))", AllowedCrossPlayKey.GetPlainNameString(), *AllowedCrossPlay ? "True" : "False");
	}
	if (!OriginPlatform.IsEmpty())
	{
		// The comma is written only if the first entry is there. Both values give
		// (key,(...)),(key,(...)), the origin alone gives (key,(...)), and the parentheses added
		// below turn either into a list; with neither value the list is ().
		Settings += FString::Printf("%s(%s,(Type=String,StringValue=\"%s\"))", Settings.IsEmpty() ? "" : ",", OriginPlatformKey.GetPlainNameString(), *OriginPlatform);
	}
	USessionDefinition* Definition = MakeSessionDefinition(HostProcess, {{"HostingBackend", Provider}, {"bCreateMirrorSessions", "False"},
		{"NetDriverClassName", "/Script/Engine.IpNetDriver"}, {"DefaultCustomSettings", *(FString("(") + Settings + ")")}});
	USessionCreationSequence* Creation = CreateSequence(MakeSettings(Definition, HostUser));
	if (!Creation || !Creation->Start())
	{
		ADD_FAILURE() << "the host's creation sequence did not start";
		return {};
	}
	Simulation.RunUntil([Creation] { return Creation->IsFinished(); }, 40);
	HostProcess.Enter();
	// Read from the cloud, so the session must really exist there and not just be reported by the
	// sequence. The last key is taken as the one just created.
	const TArray<uint64> Sessions = Cloud.GetSessions(Provider);
	if (!Creation->IsFinished() || Creation->HasErrors() || Sessions.IsEmpty())
	{
		ADD_FAILURE() << "the host did not host on " << Provider;
		return {};
	}
	return {Sessions.Last()};
}

// Makes the session's attributes match the arguments: a given value is added or updated, and a
// missing one is removed, so attributes from an earlier call do not linger.
bool FJoinRequestTest::SetHostAttributes(FName Provider, TOptional<bool> AllowedCrossPlay, const FString& OriginPlatform)
{
	FTestProcess& HostProcess = Host();
	HostProcess.Enter();
	const ISessionsPtr Sessions = HostProcess.Backend(Provider)->GetServices()->GetSessionsInterface();
	const ULocalUserInfo* HostUser = HostProcess.User();
	FSessionSettingsUpdate Mutations;
	if (AllowedCrossPlay.IsSet())
	{
		FCustomSessionSetting Setting;
		Setting.Data = FSchemaVariant(*AllowedCrossPlay);
		Mutations.UpdatedCustomSettings.Add(AllowedCrossPlayKey, Setting);
	}
	else
	{
		Mutations.RemovedCustomSettings.Add(AllowedCrossPlayKey);
	}
	if (!OriginPlatform.IsEmpty())
	{
		FCustomSessionSetting Setting;
		Setting.Data = FSchemaVariant(OriginPlatform);
		Mutations.UpdatedCustomSettings.Add(OriginPlatformKey, Setting);
	}
	else
	{
		Mutations.RemovedCustomSettings.Add(OriginPlatformKey);
	}
	TOnlineAsyncOpHandle<FUpdateSessionSettings> Update = Await(Sessions->UpdateSessionSettings({AccountOf(HostUser, HostProcess, Provider), NAME_GameSession, std::move(Mutations)}));
	HostProcess.Enter();
	// The wait may end without a result, so completion and the result pointer are checked before
	// the result is read.
	return Update.IsComplete() && Update.TryGetResult() && Update.TryGetResult()->IsOk();
}

ULocalUserInfoPrivate* FJoinRequestTest::StartInvitedClient(std::initializer_list<const char*> Providers, const FString& CommandLine, const char* Name)
{
	// Stored before anything else because ClientAccount builds the account names from it.
	ClientName = Name;
	FBackendConfig Backends;
	for (const char* Provider : Providers)
	{
		Backends.Backend(FString(Provider) + "Backend", Provider);
	}
	Client = &StartClient(Backends);
	// Set inside the client's process and ahead of the sign-in, so that code running from the
	// sign-in onwards sees it.
	if (!CommandLine.IsEmpty())
	{
		const FProcessScope InClient = Client->Scope();
		FCommandLine::Set(*CommandLine);
	}
	ClientUser = SignInPlayer(*Client, Name, Providers);
	Client->Enter();
	// Kept through the process handle, since an object nobody references could be garbage
	// collected while the test still reads it. Listening starts after the sign-in, so earlier
	// events are not in the recorders.
	ClientEvents = Client->Keep(NewObject<UCommonUserEventRecorder>());
	ClientEvents->Listen(Client->Users());
	ClientTelemetry = Client->Keep(NewObject<USessionTelemetryRecorder>(Client->Users()));
	ClientTelemetry->Listen(Client->Users());
	return ClientUser;
}

// SessionKey is the key returned by HostInvitableSession for the same provider.
void FJoinRequestTest::RaiseInvite(FName Provider, uint64 SessionKey)
{
	Cloud.RaiseUISessionJoinRequested(Provider, ClientAccount(Provider), SessionKey, Client->GetName());
}

void FJoinRequestTest::SetClientPrivilege(FName Provider, EUserPrivileges Privilege, EPrivilegeResults Result)
{
	Cloud.FindAccount(Provider, ClientAccount(Provider)).Privilege(Privilege, Result);
}

// Replaces the user settings while the client's process is entered. The returned object is the
// installed one, so a test can flip bCrossPlayEnabled on it later.
UTestCrossPlayUserSettings* FJoinRequestTest::GiveClientUserSettings(bool bCrossPlayEnabled)
{
	Client->Enter();
	UTestCrossPlayUserSettings* Settings = Client->Keep(NewObject<UTestCrossPlayUserSettings>());
	Settings->bCrossPlayEnabled = bCrossPlayEnabled;
	UGameUserSettings::SetGameUserSettings(Settings);
	return Settings;
}

UCommonSessionSubsystem* FJoinRequestTest::ClientSessions() const
{
	return Client->GetSubsystem<UCommonSessionSubsystem>();
}

APlayerController* FJoinRequestTest::ClientPlayer() const
{
	return Client->GetGameInstance()->GetWorld()->GetFirstPlayerController();
}

// The cast gives null both when no migration is pending and when the pending one is not a join.
USessionJoiningSequence* FJoinRequestTest::ClientJoining() const
{
	return Cast<USessionJoiningSequence>(Client->State()->GetPendingSessionMigrationSequence());
}

// Does nothing but run a frame if no join is pending. That frame gives the cancellation a chance
// to take effect before the test looks.
void FJoinRequestTest::CancelClientJoin()
{
	Client->Enter();
	if (USessionJoiningSequence* Sequence = ClientJoining())
	{
		Sequence->Cancel();
	}
	Simulation.RunFrames(1);
	Client->Enter();
}

// Counted in the cloud, so the number does not depend on what either process believes.
int32 FJoinRequestTest::Members(FName Provider, uint64 SessionKey) const
{
	return Cloud.GetSessionMembers(Provider, SessionKey).Num();
}

// A client named guest has the account guest-Epic on Epic and guest-Steam on Steam.
FString FJoinRequestTest::ClientAccount(FName Provider) const
{
	return FString::Printf("%s-%s", *ClientName, Provider.GetPlainNameString());
}
