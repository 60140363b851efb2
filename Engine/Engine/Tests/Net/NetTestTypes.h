#pragma once

#include "Components/ActorComponent.h"
#include "Engine/GameInstance.h"
#include "GameFramework/OnlineSession.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "Net/NetSerialization.h"

// An asset every process loads at the same path, for object references in arguments.
class UNetTestAsset : public UObject
{
	DECLARE_UCLASS(UNetTestAsset, UObject)
public:
	FString Label;
};

// A reflected structure argument: its own operator<< says how it travels.
struct FNetTestParams
{
	DECLARE_USTRUCT(FNetTestParams)

	UNetTestAsset* Asset = nullptr;
	FName Profile;
	int32 MaxPlayers = 0;
	FString MainSessionId;
	bool bPresence = false;

	friend FArchive& operator<<(FArchive& Ar, FNetTestParams& Params)
	{
		return Ar << Params.Asset << Params.Profile << Params.MaxPlayers << Params.MainSessionId << Params.bPresence;
	}
};

struct FNetTestMember
{
	TArray<uint8> AccountBytes;

	friend FArchive& operator<<(FArchive& Ar, FNetTestMember& Member) { return Ar << Member.AccountBytes; }
};

// The small component of the network's tests: on the owning client it announces itself to the
// server when play begins; every body records what it received, in order.
class UNetTestComponent : public UActorComponent
{
	DECLARE_UCLASS(UNetTestComponent, UActorComponent)
public:
	UNetTestComponent();

	void Server_Register(const TArray<uint8>& AccountBytes, FName Backend);
	virtual void Server_Register_Implementation(const TArray<uint8>& AccountBytes, FName Backend);
	void Server_Answer(const FString& Text);
	virtual void Server_Answer_Implementation(const FString& Text);
	void Client_Host(const FNetTestParams& Params);
	virtual void Client_Host_Implementation(const FNetTestParams& Params);
	void Client_Text(const FString& Text, int32 Sequence);
	virtual void Client_Text_Implementation(const FString& Text, int32 Sequence);
	void Client_Members(const TArray<FNetTestMember>& Members);
	virtual void Client_Members_Implementation(const TArray<FNetTestMember>& Members);
	void Client_Time(FDateTime Timestamp);
	virtual void Client_Time_Implementation(FDateTime Timestamp);

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

	// What this copy's bodies received, in order ("Client_Text(a,1)").
	TArray<FString> Received;
	ENetRole RoleAtBeginPlay = ROLE_None;
	int32 NumBeginPlay = 0;
	// Where EndPlay of every copy is recorded: (process name: component name).
	static TArray<FString>& EndedPlay();
	// Whether the owning client announces itself when play begins.
	static bool& RegisterOnBeginPlay();
};

// A controller with the test component made in its constructor.
class ANetTestController : public APlayerController
{
	DECLARE_UCLASS(ANetTestController, APlayerController)
public:
	ANetTestController();

	TObjectPtr<UNetTestComponent> NetTest;
};

class ANetTestGameMode : public AGameModeBase
{
	DECLARE_UCLASS(ANetTestGameMode, AGameModeBase)
public:
	ANetTestGameMode();

	// A login whose options hold "?Refuse" is refused.
	APlayerController* Login(ULocalPlayer* LocalPlayer, const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
	void Logout(APlayerController* Exiting) override;

	TArray<FString> LoggedOut;
};

// Records the disconnects the engine hands to the game, then does the engine's default.
class UNetTestOnlineSession : public UOnlineSession
{
	DECLARE_UCLASS(UNetTestOnlineSession, UOnlineSession)
public:
	void HandleDisconnect(UWorld* World, UNetDriver* NetDriver) override;

	int32 NumDisconnects = 0;
};

class UNetTestGameInstance : public UGameInstance
{
	DECLARE_UCLASS(UNetTestGameInstance, UGameInstance)
public:
	UClass* GetOnlineSessionClass() const override { return UNetTestOnlineSession::StaticClass(); }
};
