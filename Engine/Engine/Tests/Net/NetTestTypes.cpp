/*
 * Gives the network tests a replicated component whose remote calls leave readable traces. A stub
 * such as Client_Text passes a name, a body and its arguments to CallRemote; the matching
 * _Implementation appends one formatted line to the Received list of the copy it runs on, so tests
 * can compare plain strings. EndedPlay and RegisterOnBeginPlay are statics shared by the copies of
 * all simulated processes, while Received and the counters belong to one copy. The controller
 * carries the component, and the game mode names that controller class, refuses chosen logins and
 * lists who left.
 */
#include "Net/NetTestTypes.h"

#include "GameFramework/PlayerState.h"
#include "Misc/ProcessContext.h"

IMPLEMENT_UCLASS(UNetTestAsset, "/Script/EngineTests", CLASS_None)
{
}

IMPLEMENT_USTRUCT(FNetTestParams, "/Script/EngineTests")
{
	Builder.Property("Asset", &FNetTestParams::Asset);
	Builder.Property("Profile", &FNetTestParams::Profile);
	Builder.Property("MaxPlayers", &FNetTestParams::MaxPlayers);
	Builder.Property("MainSessionId", &FNetTestParams::MainSessionId);
	Builder.Property("bPresence", &FNetTestParams::bPresence);
}

IMPLEMENT_UCLASS(UNetTestComponent, "/Script/EngineTests", CLASS_None)
{
	// The flag sets the direction: FUNC_NetServer for calls to the server, FUNC_NetClient for
	// calls to the owning client. Each string appears again in the stub's CallRemote, so a rename
	// has to change both.
	Builder.RemoteFunction("Server_Register", &UNetTestComponent::Server_Register_Implementation, FUNC_NetServer);
	Builder.RemoteFunction("Server_Answer", &UNetTestComponent::Server_Answer_Implementation, FUNC_NetServer);
	Builder.RemoteFunction("Client_Host", &UNetTestComponent::Client_Host_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Client_Text", &UNetTestComponent::Client_Text_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Client_Members", &UNetTestComponent::Client_Members_Implementation, FUNC_NetClient);
	Builder.RemoteFunction("Client_Time", &UNetTestComponent::Client_Time_Implementation, FUNC_NetClient);
}

IMPLEMENT_UCLASS(ANetTestController, "/Script/EngineTests", CLASS_None)
{
}

IMPLEMENT_UCLASS(ANetTestGameMode, "/Script/EngineTests", CLASS_None)
{
}

UNetTestComponent::UNetTestComponent()
{
	SetIsReplicatedByDefault(true);
}

TArray<FString>& UNetTestComponent::EndedPlay()
{
	// Being static, the list outlives the components that write to it and can be read after their
	// process has shut down. Lines also stay from one test to the next until something clears
	// them.
	static TArray<FString> List;
	return List;
}

bool& UNetTestComponent::RegisterOnBeginPlay()
{
	static bool bRegister = true;
	return bRegister;
}

void UNetTestComponent::Server_Register(const TArray<uint8>& AccountBytes, FName Backend)
{
	CallRemote("Server_Register", &UNetTestComponent::Server_Register_Implementation, AccountBytes, Backend);
}

void UNetTestComponent::Server_Register_Implementation(const TArray<uint8>& AccountBytes, FName Backend)
{
	Received.Add(FString::Printf("Server_Register(%d bytes,%s)", AccountBytes.Num(), *Backend.ToString()));
}

void UNetTestComponent::Server_Answer(const FString& Text)
{
	CallRemote("Server_Answer", &UNetTestComponent::Server_Answer_Implementation, Text);
}

void UNetTestComponent::Server_Answer_Implementation(const FString& Text)
{
	Received.Add(FString::Printf("Server_Answer(%s)", *Text));
}

void UNetTestComponent::Client_Host(const FNetTestParams& Params)
{
	CallRemote("Client_Host", &UNetTestComponent::Client_Host_Implementation, Params);
}

void UNetTestComponent::Client_Host_Implementation(const FNetTestParams& Params)
{
	// A null Asset is written as "null" instead of being dereferenced. With no asset, profile
	// Game, 4 players, session abc and presence on, the line is
	// "Client_Host(null,Game,4,abc,true)".
	Received.Add(FString::Printf("Client_Host(%s,%s,%d,%s,%s)", Params.Asset ? *Params.Asset->Label : "null", *Params.Profile.ToString(), Params.MaxPlayers, *Params.MainSessionId, Params.bPresence ? "true" : "false"));
}

void UNetTestComponent::Client_Text(const FString& Text, int32 Sequence)
{
	CallRemote("Client_Text", &UNetTestComponent::Client_Text_Implementation, Text, Sequence);
}

void UNetTestComponent::Client_Text_Implementation(const FString& Text, int32 Sequence)
{
	Received.Add(FString::Printf("Client_Text(%s,%d)", *Text, Sequence));
}

void UNetTestComponent::Client_Members(const TArray<FNetTestMember>& Members)
{
	CallRemote("Client_Members", &UNetTestComponent::Client_Members_Implementation, Members);
}

void UNetTestComponent::Client_Members_Implementation(const TArray<FNetTestMember>& Members)
{
	FString Text;
	for (const FNetTestMember& Member : Members)
	{
		// Only sizes are kept: members of 3 and 0 bytes give "3,0", and an empty array gives
		// "Client_Members()".
		Text += FString::Printf("%s%d", Text.IsEmpty() ? "" : ",", Member.AccountBytes.Num());
	}
	Received.Add(FString::Printf("Client_Members(%s)", *Text));
}

void UNetTestComponent::Client_Time(FDateTime Timestamp)
{
	CallRemote("Client_Time", &UNetTestComponent::Client_Time_Implementation, Timestamp);
}

void UNetTestComponent::Client_Time_Implementation(FDateTime Timestamp)
{
	Received.Add(FString::Printf("Client_Time(%lld)", static_cast<long long>(Timestamp.GetTicks())));
}

void UNetTestComponent::BeginPlay()
{
	Super::BeginPlay();
	++NumBeginPlay;
	RoleAtBeginPlay = GetOwnerRole();
	// Only the owning client's copy is an autonomous proxy, so the server's copy and those of
	// other clients stay silent. From a process named Client1 the body records "Server_Register(3
	// bytes,Client1)".
	if (GetOwnerRole() == ROLE_AutonomousProxy && RegisterOnBeginPlay())
	{
		Server_Register({1, 2, 3}, FName(*FProcessContext::Current().GetName()));
	}
}

void UNetTestComponent::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	// Any role but ROLE_Authority counts as a proxy, as in "Client1: proxy".
	EndedPlay().Add(FString::Printf("%s: %s", *FProcessContext::Current().GetName(), GetOwnerRole() == ROLE_Authority ? "authority" : "proxy"));
	Super::EndPlay(EndPlayReason);
}

ANetTestController::ANetTestController()
{
	NetTest = CreateDefaultSubobject<UNetTestComponent>(FName("NetTest"));
}

ANetTestGameMode::ANetTestGameMode()
{
	PlayerControllerClass = ANetTestController::StaticClass();
}

APlayerController* ANetTestGameMode::Login(ULocalPlayer* LocalPlayer, const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	// Returning before Super::Login means the base class never handles a refused player.
	if (Options.Contains("?Refuse"))
	{
		ErrorMessage = "Refused by the test";
		return nullptr;
	}
	return Super::Login(LocalPlayer, Options, UniqueId, ErrorMessage);
}

void ANetTestGameMode::Logout(APlayerController* Exiting)
{
	const APlayerState* State = Exiting ? Exiting->GetPlayerState() : nullptr;
	// The id is read before Super::Logout runs; a null controller or a missing player state is
	// listed as "None".
	LoggedOut.Add(State ? State->GetUniqueId().ToString() : FString("None"));
	Super::Logout(Exiting);
}

IMPLEMENT_UCLASS(UNetTestOnlineSession, "/Script/EngineTests", CLASS_None)
{
}

IMPLEMENT_UCLASS(UNetTestGameInstance, "/Script/EngineTests", CLASS_None)
{
}

void UNetTestOnlineSession::HandleDisconnect(UWorld* World, UNetDriver* NetDriver)
{
	++NumDisconnects;
	Super::HandleDisconnect(World, NetDriver);
}
