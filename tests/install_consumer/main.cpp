/*
 * Two configuration texts drive the run, and main checks what comes of them. The cloud takes its
 * text before the simulated process is added, and the process gets the engine text through its
 * parameters. Once the platform backend reports connected, a sequence is created for platform user
 * 0 and queued, and the simulation runs until the queue is idle. The resulting user's first
 * backend link then decides success.
 */
#include "CommonUserSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "Online/OnlineCloud.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineUserBackendLink.h"
#include "Simulation/Simulation.h"

#include <cstdio>

// Starts a host game process on the in-memory online services, from the installed package only,
// and signs its first player in: exits with 1 when any step misbehaves.
namespace
{
	// The account's PlatformUser=0 matches the internal id main signs in, and its Developer
	// credential matches the login type in EngineText; change them together.
	const char* const CloudText = R"ini(
[Provider Steam]
Interfaces=All
Platform=true
Default=true

[Account Steam player]
DisplayName=Player
Credential=Developer
PlatformUser=0
)ini";

	// ConsumerSignIn is the name main passes when creating the sequence, so renaming the section
	// means changing that call too.
	const char* const EngineText = R"ini(
[/Script/OnlineIntegration.OnlineIntegrationSubsystem]
+BackendIds=SteamBackend

[SteamBackend OnlineBackend]
ServiceProviderName=Steam

[ConsumerSignIn OnlineAuthenticationSequence]
+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))
)ini";

	int Fail(const char* Message)
	{
		std::fprintf(stderr, "InstallConsumer: %s\n", Message);
		return 1;
	}
}

int main()
{
	UE::Online::FOnlineCloud Cloud;
	if (!Cloud.ApplyConfigText(CloudText))
	{
		return Fail("the online services' configuration was refused");
	}

	FSimulation Simulation;
	FGameProcessParams Params;
	Params.Name = "Host";
	Params.ConfigTexts.Add(TPair<FString, FString>(FString("Engine"), FString(EngineText)));
	FGameProcess& Host = Simulation.AddProcess(Params);
	// Stays in force until main returns, so the final message can still read the current process's
	// name; declared after Simulation, it is destroyed first.
	FProcessScope HostScope(Host.GetContext());

	UGameInstance* GameInstance = Host.GetGameInstance();
	UOnlineIntegrationSubsystem* Subsystem = GameInstance ? GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>() : nullptr;
	UCommonUserSubsystem* Users = GameInstance ? GameInstance->GetSubsystem<UCommonUserSubsystem>() : nullptr;
	if (!Subsystem || !Subsystem->GetOnlineIntegrationState() || !Users)
	{
		return Fail("the online integration subsystems did not start");
	}
	const UOnlineIntegrationBackend* Platform = Subsystem->GetOnlineIntegrationState()->GetPlatformBackend();
	if (!Platform || Platform->GetConnectionStatus() != EOnlineBackendConnectionStatus::Connected)
	{
		return Fail("the Steam backend is not the connected platform backend");
	}

	const FPlatformUserId PlayerOne = FPlatformUserId::CreateFromInternalId(0);
	// The strong pointer keeps the sequence from being garbage collected, as IsFinished is read
	// after the queue has drained. A failed Cast gives null, caught below.
	const TStrongObjectPtr<UOnlineAuthenticationSequence> Sequence(
		Cast<UOnlineAuthenticationSequence>(Users->CreateAuthenticationSequence(PlayerOne, FName("ConsumerSignIn"), false)));
	if (!Sequence)
	{
		return Fail("the sign-in sequence could not be made");
	}
	Users->EnqueueAuthenticationSequence(Sequence.Get());
	// An idle queue alone is not enough: the sequence itself must also report finished.
	if (!Simulation.RunUntil([Users] { return !Users->IsProcessingAuthenticationSequences(); }, 300) || !Sequence->IsFinished())
	{
		return Fail("the sign-in did not finish");
	}
	const ULocalUserInfo* User = Users->GetUserInfoForPlatformUser(PlayerOne);
	// The emptiness test guards index 0; no user or no links leaves Link null.
	const UOnlineUserBackendLink* Link = User && !User->GetUserBackends().IsEmpty() ? User->GetUserBackends()[0] : nullptr;
	if (!Link || Link->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
	{
		return Fail("the first player is not signed in to Steam");
	}
	std::printf("InstallConsumer: %s signed in to %s as \"%s\" after %lld frames\n", *FProcessContext::Current().GetName(),
		Platform->GetServiceProviderName().GetPlainNameString(), *Link->GetNickname(), static_cast<long long>(Simulation.GetFrameNumber()));
	return 0;
}
