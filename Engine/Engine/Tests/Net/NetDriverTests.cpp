#include "Net/NetDriver.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/PlayerState.h"
#include "Net/NetTestTypes.h"
#include "UObject/AssetRegistry.h"
#include "UObject/CoreUObjectDelegates.h"

#include <gtest/gtest.h>

#include <functional>

using namespace EngineTest;

// A listen host running the test game mode, and clients that join it by address.
class FNetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		UNetTestComponent::EndedPlay().Reset();
		UNetTestComponent::RegisterOnBeginPlay() = true;
		FGameProcessParams HostParams = Params("Host");
		HostParams.StartURL = "/Game/Maps/Arena?listen";
		HostParams.GameModeClass = ANetTestGameMode::StaticClass();
		Host = &Simulation.AddProcess(HostParams);
		RegisterAsset(*Host, "host copy");
	}

	// Every process loads the asset at the same path; each has its own object.
	static void RegisterAsset(FGameProcess& Process, const char* Label)
	{
		FProcessScope Scope(Process.GetContext());
		UNetTestAsset* Asset = NewObject<UNetTestAsset>();
		Asset->Label = Label;
		FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("/Game/Net/Definition.Definition"), Asset);
	}

	// A client that starts on its menu, signed in as AccountByte, and travels to URL.
	FGameProcess& AddClient(const char* Name, uint8 AccountByte, const FString& URL = FString("Host:7777"))
	{
		FGameProcess& Client = Simulation.AddProcess(Params(Name));
		RegisterAsset(Client, "client copy");
		InProcess(Client, [&]
		{
			GEngine->GetGameInstance()->GetFirstGamePlayer()->SetCachedUniqueNetId(FUniqueNetIdRepl(7, {AccountByte}));
			GEngine->OnTravelFailure().AddLambda([this, Name](UWorld*, ETravelFailure::Type Type, const FString&) { TravelFailures.Add(FString::Printf("%s: %s", Name, ETravelFailure::ToString(Type))); });
			GEngine->OnNetworkFailure().AddLambda([this, Name](UWorld*, UNetDriver*, ENetworkFailure::Type Type, const FString&) { NetworkFailures.Add(FString::Printf("%s: %s", Name, ENetworkFailure::ToString(Type))); });
			GEngine->GetGameWorld()->GetFirstPlayerController()->ClientTravel(URL, TRAVEL_Absolute);
		});
		return Client;
	}

	static void InProcess(FGameProcess& Process, const std::function<void()>& Body)
	{
		FProcessScope Scope(Process.GetContext());
		Body();
	}

	// The client's own copy of its controller's component.
	static UNetTestComponent* ClientComponent(FGameProcess& Client)
	{
		FProcessScope Scope(Client.GetContext());
		UWorld* World = Client.GetWorld();
		ANetTestController* Controller = World ? World->GetFirstPlayerController<ANetTestController>() : nullptr;
		return Controller ? Controller->FindComponentByClass<UNetTestComponent>() : nullptr;
	}

	// The host's copy of the component of the player who joined from Client.
	UNetTestComponent* HostComponent(const FGameProcess& Client) const
	{
		FProcessScope Scope(Host->GetContext());
		for (auto It = Host->GetWorld()->GetPlayerControllerIterator(); It; ++It)
		{
			APlayerController* Controller = It->Get();
			UNetConnection* Connection = Controller ? Controller->GetNetConnection() : nullptr;
			if (Connection && Connection->GetRemoteAddress() == Client.GetName())
			{
				return Controller->FindComponentByClass<UNetTestComponent>();
			}
		}
		return nullptr;
	}

	// The host's own player's component.
	UNetTestComponent* HostOwnComponent() const
	{
		FProcessScope Scope(Host->GetContext());
		return Host->GetWorld()->GetFirstPlayerController()->FindComponentByClass<UNetTestComponent>();
	}

	// Runs frames until the client's component exists on both sides.
	bool Joined(FGameProcess& Client)
	{
		return Simulation.RunUntil([&] { return ClientComponent(Client) && HostComponent(Client); }, 10);
	}

	ANetTestGameMode* HostGameMode() const
	{
		FProcessScope Scope(Host->GetContext());
		return Host->GetWorld()->GetAuthGameMode<ANetTestGameMode>();
	}

	FSimulation Simulation;
	FGameProcess* Host = nullptr;
	TArray<FString> TravelFailures;
	TArray<FString> NetworkFailures;
};

TEST_F(FNetTest, AJoiningPlayerLogsInWithItsIdAndGetsItsControllerWithRolesOnBothSides)
{
	FGameProcess& Client = AddClient("Client1", 0x2A);
	ASSERT_TRUE(Joined(Client));

	UNetTestComponent* ServerCopy = HostComponent(Client);
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	{
		FProcessScope Scope(Host->GetContext());
		EXPECT_EQ(Host->GetWorld()->GetNetMode(), NM_ListenServer);
		APlayerController* Controller = ServerCopy->GetOwner<APlayerController>();
		EXPECT_FALSE(Controller->IsLocalController());
		EXPECT_EQ(Controller->GetLocalRole(), ROLE_Authority);
		EXPECT_EQ(Controller->GetRemoteRole(), ROLE_AutonomousProxy);
		ASSERT_NE(Controller->GetPlayerState(), nullptr);
		EXPECT_EQ(Controller->GetPlayerState()->GetUniqueId(), FUniqueNetIdRepl(7, {0x2A}));
		EXPECT_EQ(ServerCopy->RoleAtBeginPlay, ROLE_Authority);
		EXPECT_EQ(HostOwnComponent()->GetOwnerRole(), ROLE_Authority) << "the listen host's own controller";
		EXPECT_EQ(Host->GetWorld()->GetNumPlayerControllers(), 2);
	}
	{
		FProcessScope Scope(Client.GetContext());
		EXPECT_EQ(Client.GetWorld()->GetNetMode(), NM_Client);
		EXPECT_EQ(Client.GetWorld()->GetMapName(), "Arena");
		APlayerController* Controller = ClientCopy->GetOwner<APlayerController>();
		EXPECT_TRUE(Controller->IsLocalController());
		EXPECT_EQ(Controller->GetLocalPlayer(), GEngine->GetGameInstance()->GetFirstGamePlayer());
		EXPECT_EQ(Controller->GetLocalRole(), ROLE_AutonomousProxy);
		EXPECT_EQ(ClientCopy->RoleAtBeginPlay, ROLE_AutonomousProxy);
		EXPECT_EQ(ClientCopy->NumBeginPlay, 1);
		ASSERT_NE(Controller->GetPlayerState(), nullptr);
		EXPECT_EQ(Controller->GetPlayerState()->GetUniqueId(), FUniqueNetIdRepl(7, {0x2A}));
		EXPECT_EQ(Client.GetWorld()->GetNumPlayerControllers(), 1) << "only the own controller replicates to a client";
	}
	ASSERT_TRUE(Simulation.RunUntil([&] { return !ServerCopy->Received.IsEmpty(); }, 5));
	EXPECT_EQ(ServerCopy->Received, TArray<FString>({"Server_Register(3 bytes,Client1)"}));
}

TEST_F(FNetTest, CallsArriveInOrderWithTheirArgumentsAndAssetsAsTheReceiversOwn)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* ServerCopy = HostComponent(Client);
	InProcess(*Host, [&]
	{
		FNetTestParams HostParams;
		HostParams.Asset = Cast<UNetTestAsset>(FAssetRegistry::Get().FindAsset(FSoftObjectPath("/Game/Net/Definition.Definition")));
		HostParams.Profile = FName("Duel");
		HostParams.MaxPlayers = 8;
		HostParams.MainSessionId = "Main:42";
		HostParams.bPresence = true;
		ServerCopy->Client_Text("first", 1);
		ServerCopy->Client_Host(HostParams);
		ServerCopy->Client_Members({FNetTestMember{{1, 2}}, FNetTestMember{{}}, FNetTestMember{{3, 4, 5}}});
		ServerCopy->Client_Time(FDateTime(638000000001234567));
		ServerCopy->Client_Text(FString(), -7);
		EXPECT_TRUE(ClientComponent(Client)->Received.IsEmpty()) << "nothing runs before the network step";
	});
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	ASSERT_TRUE(Simulation.RunUntil([&] { return ClientCopy->Received.Num() >= 5; }, 5));
	EXPECT_EQ(ClientCopy->Received, TArray<FString>({"Client_Text(first,1)", "Client_Host(client copy,Duel,8,Main:42,true)", "Client_Members(2,0,3)", "Client_Time(638000000001234567)", "Client_Text(,-7)"}));

	InProcess(Client, [&]
	{
		ClientCopy->Server_Answer("Mirror:1");
		ClientCopy->Server_Answer("Mirror:2");
	});
	ASSERT_TRUE(Simulation.RunUntil([&] { return ServerCopy->Received.Num() >= 3; }, 5));
	EXPECT_EQ(ServerCopy->Received[1], "Server_Answer(Mirror:1)");
	EXPECT_EQ(ServerCopy->Received[2], "Server_Answer(Mirror:2)");
}

TEST_F(FNetTest, AClientCallOnTheOwnCopyOrTheListenHostsOwnControllerRunsAtOnce)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	InProcess(Client, [&] { ClientCopy->Client_Text("self", 2); });
	EXPECT_EQ(ClientCopy->Received, TArray<FString>({"Client_Text(self,2)"}));

	UNetTestComponent* HostOwn = HostOwnComponent();
	InProcess(*Host, [&]
	{
		HostOwn->Client_Text("host", 3);
		HostOwn->Server_Answer("own");
	});
	EXPECT_EQ(HostOwn->Received, TArray<FString>({"Client_Text(host,3)", "Server_Answer(own)"}));
}
