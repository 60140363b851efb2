/*
 * Runs a listen host and its clients as simulated processes in one program and checks joining,
 * remote calls, disconnects and travel between them. A client starts on its menu, travels to
 * "Host:7777", logs in and receives its player controller, whose UNetTestComponent exists once on
 * each side. Calls made on one copy are queued, cross the simulated network when frames run and
 * end up as text in the other copy's Received list. Code touching a process must run inside that
 * process's scope, and tests must run frames before expecting remote effects.
 */
#include "Net/NetDriver.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/PlayerState.h"
#include "Net/NetTestTypes.h"
#include "Net/RemoteCallTrace.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineServices.h"
#include "UObject/AssetRegistry.h"
#include "UObject/CoreUObjectDelegates.h"

#include <gtest/gtest.h>

#include <functional>

using namespace EngineTest;

namespace
{
	// A LogNet warning that contains Text.
	bool HasNetWarning(const FLogCapture& Capture, const char* Text)
	{
		for (const FLogLine& Line : Capture.GetLines())
		{
			// A fragment of the message is enough, but category and verbosity must match too, so
			// the same words logged elsewhere do not count.
			if (Line.Category == FName("LogNet") && Line.Verbosity == ELogVerbosity::Warning && Line.Message.Contains(FString(Text), ESearchCase::CaseSensitive))
			{
				return true;
			}
		}
		return false;
	}
}

// A listen host running the test game mode, and clients that join it by address.
class FNetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Both are statics shared by the tests and processes, so each test puts them into a known
		// state before a process starts.
		UNetTestComponent::EndedPlay().Reset();
		// With this on, a client's component calls Server_Register when it begins play, which
		// gives the tests a first call to wait for.
		UNetTestComponent::RegisterOnBeginPlay() = true;
		FGameProcessParams HostParams = Params("Host");
		// The listen option makes the host accept clients; they reach it by its process name, as
		// in "Host:7777".
		HostParams.StartURL = "/Game/Maps/Arena?listen";
		HostParams.GameModeClass = ANetTestGameMode::StaticClass();
		Host = &Simulation.AddProcess(HostParams);
		RegisterAsset(*Host, "host copy");
	}

	// Every process loads the asset at the same path; each has its own object.
	static void RegisterAsset(FGameProcess& Process, const char* Label)
	{
		// The registry belongs to the current process, so the scope decides which one receives the
		// asset. The label later tells whose object a call delivered.
		FProcessScope Scope(Process.GetContext());
		UNetTestAsset* Asset = NewObject<UNetTestAsset>();
		Asset->Label = Label;
		FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("/Game/Net/Definition.Definition"), Asset);
	}

	// A client that starts on its menu, with AccountByte as its cached online id (none for 0), and
	// travels to URL (stays on its menu for an empty one).
	FGameProcess& AddClient(const char* Name, uint8 AccountByte, const FString& URL = FString("Host:7777"), const FString& EngineIni = FString())
	{
		FGameProcessParams ClientParams = Params(Name);
		if (!EngineIni.IsEmpty())
		{
			ClientParams.ConfigTexts.Add({FString("Engine"), EngineIni});
		}
		// NumDisconnects relies on this class: it expects the instance's online session to be a
		// UNetTestOnlineSession.
		ClientParams.GameInstanceClass = UNetTestGameInstance::StaticClass();
		FGameProcess& Client = Simulation.AddProcess(ClientParams);
		RegisterAsset(Client, "client copy");
		InProcess(Client, [&]
		{
			if (AccountByte != 0)
			{
				// Has to be set before the travel, because the login sends the id the player has
				// at that time. For 0x2A the id is type 7 with the single byte 0x2A.
				GEngine->GetGameInstance()->GetFirstGamePlayer()->SetCachedUniqueNetId(FUniqueNetIdRepl(7, {AccountByte}));
			}
			// Copied for the two handlers, which stay bound after this function has returned.
			// Their entries read like "Client1: ConnectionLost".
			const FString ProcessName = Client.GetName();
			GEngine->OnTravelFailure().AddLambda([this, ProcessName](UWorld*, ETravelFailure::Type Type, const FString&) { TravelFailures.Add(FString::Printf("%s: %s", *ProcessName, ETravelFailure::ToString(Type))); });
			GEngine->OnNetworkFailure().AddLambda([this, ProcessName](UWorld*, UNetDriver*, ENetworkFailure::Type Type, const FString&) { NetworkFailures.Add(FString::Printf("%s: %s", *ProcessName, ENetworkFailure::ToString(Type))); });
		});
		// Travelling comes last, so a failure is already recorded and the asset is there when the
		// first call arrives.
		if (!URL.IsEmpty())
		{
			Travel(Client, URL);
		}
		return Client;
	}

	static void Travel(FGameProcess& Client, const FString& URL)
	{
		// Only requests the travel; the world changes while later frames run.
		InProcess(Client, [&] { GEngine->GetGameWorld()->GetFirstPlayerController()->ClientTravel(URL, TRAVEL_Absolute); });
	}

	static void InProcess(FGameProcess& Process, const std::function<void()>& Body)
	{
		// Makes GEngine, GConfig and the asset registry those of this process until Body returns.
		FProcessScope Scope(Process.GetContext());
		Body();
	}

	// The client's own copy of its controller's component.
	static UNetTestComponent* ClientComponent(FGameProcess& Client)
	{
		FProcessScope Scope(Client.GetContext());
		UWorld* World = Client.GetWorld();
		// Null while there is no world, or while the controller is not yet an ANetTestController,
		// so this can be polled during a join.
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
			// The host's own player has no connection and is passed over. A client's remote
			// address is its process name, so "Client1" finds the controller of that process;
			// before the join and after the logout the result is null.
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
		// Relies on the host's own player being the first controller in the world.
		return Host->GetWorld()->GetFirstPlayerController()->FindComponentByClass<UNetTestComponent>();
	}

	// Runs frames until the client's component exists on both sides.
	bool Joined(FGameProcess& Client)
	{
		// Both sides are needed: the host makes its copy first and the client's follows by
		// replication, so one alone does not mean that calls can go both ways.
		return Simulation.RunUntil([&] { return ClientComponent(Client) && HostComponent(Client); }, 10);
	}

	static int32 NumDisconnects(FGameProcess& Client)
	{
		FProcessScope Scope(Client.GetContext());
		return Cast<UNetTestOnlineSession>(GEngine->GetGameInstance()->GetOnlineSession())->NumDisconnects;
	}

	static UNetDriver* DriverOf(FGameProcess& Process)
	{
		FProcessScope Scope(Process.GetContext());
		return Process.GetWorld() ? Process.GetWorld()->GetNetDriver() : nullptr;
	}

	// Sends a packet from the client's end of its connection as a peer could.
	void SendRaw(FGameProcess& Client, TArray<uint8> Bytes)
	{
		UNetDriver* Driver = DriverOf(Client);
		ASSERT_NE(Driver, nullptr);
		// Hands ready-made bytes to the network, past the checks the client's driver makes on its
		// own calls. A failed ASSERT leaves only this helper, not the test that called it.
		ASSERT_TRUE(Simulation.GetNetwork().Send(Driver->GetServerConnection()->GetConnectionId(), true, std::move(Bytes)));
	}

	uint32 HostActorId(const UNetTestComponent* Component) const
	{
		FProcessScope Scope(Host->GetContext());
		// Call packets name their actor by the id the host's driver gave it, so forged packets
		// need this number to hit a real actor.
		return Host->GetWorld()->GetNetDriver()->FindActorId(Component->GetOwner());
	}

	ANetTestGameMode* HostGameMode() const
	{
		FProcessScope Scope(Host->GetContext());
		return Host->GetWorld()->GetAuthGameMode<ANetTestGameMode>();
	}

	// Empty unless a test configures it; made first so that the processes end before it.
	UE::Online::FOnlineCloud Cloud;
	FSimulation Simulation;
	// The process belongs to Simulation; do not use this pointer after RemoveProcess("Host").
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
		// The two sides mirror each other: authority here with an autonomous proxy as remote, and
		// an autonomous proxy as the client's local role.
		EXPECT_EQ(Controller->GetRemoteRole(), ROLE_AutonomousProxy);
		ASSERT_NE(Controller->GetPlayerState(), nullptr);
		// The id that AddClient cached on the client, now known to the host through the login.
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
	// The registration is sent when the client's component begins play, so it can still be under
	// way when Joined returns.
	ASSERT_TRUE(Simulation.RunUntil([&] { return !ServerCopy->Received.IsEmpty(); }, 5));
	EXPECT_EQ(ServerCopy->Received, TArray<FString>({"Server_Register(3 bytes,Client1)"}));
}

TEST_F(FNetTest, AJoiningPlayerWithoutACachedIdLogsInWithTheAccountOfItsPlatformServicesAtTravel)
{
	using namespace UE::Online;
	// Steam is the platform's provider and Epic the default one. A PlatformUser entry signs an
	// account in on the process named after the @, which is why the cases below carry those
	// process names.
	ASSERT_TRUE(Cloud.ApplyConfigText(
		"[Provider Epic]\nDefault=true\n"
		"[Provider Steam]\nPlatform=true\n"
		"[Account Steam ann]\nKey=65290\nCredential=Password:ann@mail:secret\n"
		"[Account Steam bob]\nKey=7\nPlatformUser=0@Cached:SignedIn\n"
		"[Account Epic cid]\nKey=9\nPlatformUser=0@OtherServices:SignedIn\n"
		"[Account Epic dee]\nKey=300\nPlatformUser=0@ConfiguredServices:SignedIn\n"));
	// A default-made id is what the host sees for a player without an account.
	const FUniqueNetIdRepl Invalid;
	// Expected ids hold the account key as bytes, lowest first: 65290 is 0xFF0A and gives {0x0A,
	// 0xFF}; 300 is 0x012C and gives {0x2C, 0x01}. OtherServices is signed in with Epic only,
	// which is not its platform service, so it has no id. Cached also has a Steam account with key
	// 7, but its cached id wins.
	const struct
	{
		const char* Name;
		uint8 CachedAccountByte;
		const char* EngineIni;
		FUniqueNetIdRepl Expected;
	} Cases[] = {
		{"SignedIn", 0, "", FUniqueNetIdRepl(static_cast<uint8>(EOnlineServices::Steam), {0x0A, 0xFF})},
		{"NotSignedIn", 0, "", Invalid},
		{"OtherServices", 0, "", Invalid},
		{"ConfiguredServices", 0, "[OnlineServices]\nDefaultPlatformService=Epic\n", FUniqueNetIdRepl(static_cast<uint8>(EOnlineServices::Epic), {0x2C, 0x01})},
		{"Cached", 0x2A, "", FUniqueNetIdRepl(7, {0x2A})},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The empty URL keeps the client on its menu, so its services can be set up before it
		// travels.
		FGameProcess& Client = AddClient(Case.Name, Case.CachedAccountByte, FString(), FString(Case.EngineIni));
		TOnlineAsyncOpHandle<FAuthLogin> SignIn;
		InProcess(Client, [&]
		{
			// Whatever the game's online layer starts when the player reaches the menu.
			GetServices(EOnlineServices::Epic);
			IAuthPtr Auth = GetServices(EOnlineServices::Platform)->GetAuthInterface();
			// The one case that signs in with a password; the others have whatever their
			// PlatformUser entry provides.
			if (FString(Case.Name) == "SignedIn")
			{
				SignIn = Auth->Login({FPlatformUserId::CreateFromInternalId(0), FName("Password"), FString("ann@mail"), FCredentialsToken(FString("secret")), {}});
			}
		});
		if (SignIn.IsValid())
		{
			// The login completes over several frames. Travelling earlier would log the player in
			// without the account.
			ASSERT_TRUE(Simulation.RunUntil([&] { return SignIn.IsComplete(); }, 16));
			ASSERT_TRUE(SignIn.TryGetResult()->IsOk());
		}
		Travel(Client, FString("Host:7777"));
		ASSERT_TRUE(Joined(Client));

		// Stays open to the end of the loop body, since the player state read below is the host's.
		FProcessScope Scope(Host->GetContext());
		const APlayerState* State = HostComponent(Client)->GetOwner<APlayerController>()->GetPlayerState();
		ASSERT_NE(State, nullptr);
		EXPECT_EQ(State->GetUniqueId(), Case.Expected);
	}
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
		// Byte arrays of length 2, 0 and 3, which the receiver reports as "(2,0,3)"; the empty one
		// must keep its place.
		ServerCopy->Client_Members({FNetTestMember{{1, 2}}, FNetTestMember{{}}, FNetTestMember{{3, 4, 5}}});
		// The odd last digits would show any rounding of the time on its way.
		ServerCopy->Client_Time(FDateTime(638000000001234567));
		ServerCopy->Client_Text(FString(), -7);
		EXPECT_TRUE(ClientComponent(Client)->Received.IsEmpty()) << "nothing runs before the network step";
	});
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	ASSERT_TRUE(Simulation.RunUntil([&] { return ClientCopy->Received.Num() >= 5; }, 5));
	// The calls appear in the order they were made, and "client copy" shows that the asset
	// travelled as a path and was resolved to the client's own object.
	EXPECT_EQ(ClientCopy->Received, TArray<FString>({"Client_Text(first,1)", "Client_Host(client copy,Duel,8,Main:42,true)", "Client_Members(2,0,3)", "Client_Time(638000000001234567)", "Client_Text(,-7)"}));

	InProcess(Client, [&]
	{
		ClientCopy->Server_Answer("Mirror:1");
		ClientCopy->Server_Answer("Mirror:2");
	});
	ASSERT_TRUE(Simulation.RunUntil([&] { return ServerCopy->Received.Num() >= 3; }, 5));
	// Index 0 holds the Server_Register call from the client's begin of play, so the answers start
	// at 1.
	EXPECT_EQ(ServerCopy->Received[1], "Server_Answer(Mirror:1)");
	EXPECT_EQ(ServerCopy->Received[2], "Server_Answer(Mirror:2)");
}

namespace
{
	// Keeps every trace as one line; the text of Server_Answer is public, every other text is not.
	class FCallRecorder : public UE::Net::IRemoteCallObserver
	{
	public:
		// The network keeps a pointer to this object, so the destructor has to take it back and
		// the recorder must not outlive the network.
		explicit FCallRecorder(FSimulatedNetwork& InNetwork) : Network(InNetwork) { Network.SetRemoteCallObserver(this); }
		~FCallRecorder() override { Network.SetRemoteCallObserver(nullptr); }
		void OnRemoteCallDelivered(const UE::Net::FRemoteCallTrace& Call) override
		{
			// The first 13 characters, "NetTestContro", leave out the end of the actor's name, so
			// the expected lines do not depend on how instances are numbered.
			Lines.Add(FString::Printf("%s->%s %s %s.%s %s(%s)", *Call.SenderProcess, *Call.ReceiverProcess, Call.bToServer ? "server" : "client", *Call.OwnerName.Left(13),
				*Call.ComponentName.ToString(), *Call.FunctionName.ToString(), *Call.Arguments));
		}
		// Texts of other functions are traced by length alone, as in "<7 chars>".
		bool ShowsTextOf(FName FunctionName) const override { return FunctionName == FName("Server_Answer"); }

		FSimulatedNetwork& Network;
		TArray<FString> Lines;
	};
}

TEST_F(FNetTest, AnObserverSeesEachDeliveredCallOnceWithItsEndsAndArgumentsWithoutBytesOrPrivateText)
{
	// Installed before the client joins, so the registration call is traced as well.
	FCallRecorder Recorder(Simulation.GetNetwork());
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	Simulation.RunFrames(2);
	ASSERT_EQ(FString::Join(Recorder.Lines, "\n"), "Client1->Host server NetTestContro.NetTest Server_Register(<3 bytes>, Client1)");
	Recorder.Lines.Reset();

	UNetTestComponent* ServerCopy = HostComponent(Client);
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	InProcess(*Host, [&]
	{
		FNetTestParams Params;
		Params.Asset = Cast<UNetTestAsset>(FAssetRegistry::Get().FindAsset(FSoftObjectPath("/Game/Net/Definition.Definition")));
		Params.Profile = FName("Duel");
		Params.MaxPlayers = 8;
		// A seven-character text: it must show up in the trace as "<7 chars>", also when nested in
		// a struct.
		Params.MainSessionId = "hunter2";
		ServerCopy->Client_Text("hunter2", -7);
		ServerCopy->Client_Host(Params);
		ServerCopy->Client_Members({FNetTestMember{{1, 2}}, FNetTestMember{{}}});
		ServerCopy->Client_Time(FDateTime(2026, 1, 1, 12, 30, 5));
		// Runs here: nothing travels, nothing is traced.
		HostOwnComponent()->Client_Text("own", 1);
	});
	InProcess(Client, [&] { ClientCopy->Server_Answer("Mirror:1"); });
	ASSERT_TRUE(Simulation.RunUntil([&] { return Recorder.Lines.Num() >= 5; }, 5));
	// One more frame after the fifth line would bring out a call that was traced twice.
	Simulation.RunFrames(1);
	// The host's network step runs first in a frame.
	EXPECT_EQ(FString::Join(Recorder.Lines, "\n"), FString::Join(TArray<FString>({
		"Client1->Host server NetTestContro.NetTest Server_Answer(\"Mirror:1\")",
		"Host->Client1 client NetTestContro.NetTest Client_Text(<7 chars>, -7)",
		"Host->Client1 client NetTestContro.NetTest Client_Host((Asset=<data>, Profile=Duel, MaxPlayers=8, MainSessionId=<7 chars>, bPresence=False))",
		"Host->Client1 client NetTestContro.NetTest Client_Members([<data>, <data>])",
		"Host->Client1 client NetTestContro.NetTest Client_Time(2026-01-01T12:30:05.000Z)",
	}), "\n"));
	// Counts the four calls sent from the host; the one on the host's own component ran there.
	EXPECT_EQ(ClientCopy->Received.Num(), 4) << "the trace leaves the calls as they were";

	// A call that is dropped is not traced, and without an observer nothing is.
	Recorder.Lines.Reset();
	// Too short to decode as the text Server_Answer takes, so the host drops the call before it
	// runs.
	TArray<uint8> Cut({1, 0});
	SendRaw(Client, UNetDriver::MakeCallPacket(HostActorId(ServerCopy), FName("NetTest"), FName("Server_Answer"), Cut));
	Simulation.RunFrames(1);
	// Removed before the next call is made, so that call is delivered with nobody watching.
	Simulation.GetNetwork().SetRemoteCallObserver(nullptr);
	InProcess(Client, [&] { ClientCopy->Server_Answer("Mirror:2"); });
	Simulation.RunFrames(2);
	EXPECT_TRUE(Recorder.Lines.IsEmpty()) << *FString::Join(Recorder.Lines, "; ");
	EXPECT_EQ(ServerCopy->Received.Last(), "Server_Answer(Mirror:2)");
}

TEST_F(FNetTest, AClientCallOnTheOwnCopyOrTheListenHostsOwnControllerRunsAtOnce)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	InProcess(Client, [&] { ClientCopy->Client_Text("self", 2); });
	// Checked without running a frame: the call did not go through the network.
	EXPECT_EQ(ClientCopy->Received, TArray<FString>({"Client_Text(self,2)"}));

	UNetTestComponent* HostOwn = HostOwnComponent();
	// The host is both authority and local player here, so client and server functions alike run
	// on the spot.
	InProcess(*Host, [&]
	{
		HostOwn->Client_Text("host", 3);
		HostOwn->Server_Answer("own");
	});
	EXPECT_EQ(HostOwn->Received, TArray<FString>({"Client_Text(host,3)", "Server_Answer(own)"}));
}

TEST_F(FNetTest, APeersCallThatDoesNotDecodeOrIsNotItsOwnIsDroppedWithALineAndTheConnectionGoesOn)
{
	FGameProcess& Client1 = AddClient("Client1", 1);
	FGameProcess& Client2 = AddClient("Client2", 2);
	ASSERT_TRUE(Joined(Client1));
	ASSERT_TRUE(Joined(Client2));
	// Lets both registration calls land first; arriving later, they would upset the counts taken
	// below.
	Simulation.RunFrames(2);
	UNetTestComponent* Own = HostComponent(Client1);
	UNetTestComponent* Other = HostComponent(Client2);
	const int32 OwnBefore = Own->Received.Num();
	const int32 OtherBefore = Other->Received.Num();

	// The encoded argument of a valid Server_Answer call, from which the damaged variants are
	// made.
	TArray<uint8> Text;
	{
		FMemoryWriter Writer(Text);
		FString Answer("Mirror:9");
		Writer << Answer;
	}
	TArray<uint8> Truncated = Text;
	// Cuts off the last two bytes, so the text ends before its stated length.
	Truncated.SetNum(Truncated.Num() - 2);
	TArray<uint8> Trailing = Text;
	// One byte too many: arguments must use up the packet exactly, not merely start with something
	// readable.
	Trailing.Add(0);
	const FName Component("NetTest");
	struct FCase
	{
		const char* Name;
		TArray<uint8> Packet;
		const char* Line;
	};
	// Each call packet differs from a valid one in a single respect and is paired with a part of
	// the expected warning. The last two rows are raw bytes: one message that ends too early and
	// one whose first byte, 99, is no known message.
	const FCase Cases[] = {
		{"another player's actor", UNetDriver::MakeCallPacket(HostActorId(Other), Component, FName("Server_Answer"), Text), "that connection does not own the actor"},
		{"truncated arguments", UNetDriver::MakeCallPacket(HostActorId(Own), Component, FName("Server_Answer"), Truncated), "its arguments do not decode"},
		{"trailing bytes", UNetDriver::MakeCallPacket(HostActorId(Own), Component, FName("Server_Answer"), Trailing), "its arguments do not decode"},
		{"a client function", UNetDriver::MakeCallPacket(HostActorId(Own), Component, FName("Client_Text"), Text), "not a server function"},
		{"an unknown function", UNetDriver::MakeCallPacket(HostActorId(Own), Component, FName("Server_Nothing"), Text), "not a server function"},
		{"an unknown component", UNetDriver::MakeCallPacket(HostActorId(Own), FName("Other"), FName("Server_Answer"), Text), "has no replicated component Other"},
		{"an unknown actor", UNetDriver::MakeCallPacket(999, Component, FName("Server_Answer"), Text), "actor 999 is not here"},
		{"a cut packet", TArray<uint8>({4, 1, 0}), "does not decode"},
		{"an unknown message", TArray<uint8>({99}), "unknown message 99"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A fresh capture for each case, so a warning from an earlier one cannot satisfy the
		// check.
		FLogCapture Capture;
		SendRaw(Client1, Case.Packet);
		Simulation.RunFrames(1);
		EXPECT_TRUE(HasNetWarning(Capture, Case.Line));
		// Both components are watched, as a misdirected call could run on either player's copy.
		EXPECT_EQ(Own->Received.Num(), OwnBefore);
		EXPECT_EQ(Other->Received.Num(), OtherBefore);
	}

	// The same bytes with the right actor, component and function: the nine drops before did not
	// cost the client its connection.
	SendRaw(Client1, UNetDriver::MakeCallPacket(HostActorId(Own), Component, FName("Server_Answer"), Text));
	Simulation.RunFrames(1);
	ASSERT_EQ(Own->Received.Num(), OwnBefore + 1) << "an honest call on the same connection still runs";
	EXPECT_EQ(Own->Received.Last(), "Server_Answer(Mirror:9)");
}

TEST_F(FNetTest, AnAssetPathTheReceiverCannotLoadDropsTheCall)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* ServerCopy = HostComponent(Client);
	// Only the client forgets the asset; the host can still find it and send its path.
	InProcess(Client, [&] { FAssetRegistry::Get().UnregisterAsset(FSoftObjectPath("/Game/Net/Definition.Definition")); });
	FLogCapture Capture;
	InProcess(*Host, [&]
	{
		FNetTestParams HostParams;
		HostParams.Asset = Cast<UNetTestAsset>(FAssetRegistry::Get().FindAsset(FSoftObjectPath("/Game/Net/Definition.Definition")));
		ServerCopy->Client_Host(HostParams);
		ServerCopy->Client_Host(FNetTestParams());
	});
	Simulation.RunFrames(2);
	EXPECT_TRUE(HasNetWarning(Capture, "names no loadable NetTestAsset"));
	// Just the second call arrived. The first was dropped whole rather than delivered with a null
	// asset.
	EXPECT_EQ(ClientComponent(Client)->Received, TArray<FString>({"Client_Host(null,None,0,,false)"})) << "a null reference travels as null";
}

TEST_F(FNetTest, CallsOnACopyThatMayNotSendThemAreDroppedWithALine)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* ServerCopy = HostComponent(Client);
	{
		FProcessScope Scope(Host->GetContext());
		FLogCapture Capture;
		ServerCopy->SetIsReplicated(false);
		ServerCopy->Client_Text("hidden", 1);
		EXPECT_TRUE(HasNetWarning(Capture, "that does not replicate"));
		// Switched back on before any frame runs: the call was already refused when it was made,
		// so it does not turn up later.
		ServerCopy->SetIsReplicated(true);
	}
	Simulation.RunFrames(2);
	EXPECT_TRUE(ClientComponent(Client)->Received.IsEmpty());
}

TEST_F(FNetTest, AClientThatTravelsElsewhereOrShutsDownLogsOutOnTheHostAndEndsPlayOnBothSides)
{
	FGameProcess& Traveller = AddClient("Client1", 1);
	FGameProcess& Quitter = AddClient("Client2", 2);
	ASSERT_TRUE(Joined(Traveller));
	ASSERT_TRUE(Joined(Quitter));

	InProcess(Traveller, [&] { GEngine->GetGameWorld()->GetFirstPlayerController()->ClientTravel("/Game/Maps/Menu", TRAVEL_Absolute); });
	// The host learns of the departure through the closed connection, which takes frames to
	// arrive.
	ASSERT_TRUE(Simulation.RunUntil([&] { return HostGameMode()->LoggedOut.Num() == 1; }, 5));
	EXPECT_EQ(HostGameMode()->LoggedOut[0], FUniqueNetIdRepl(7, {1}).ToString());
	// The client ends play first as it leaves its world, and the host follows when it logs the
	// player out.
	EXPECT_EQ(UNetTestComponent::EndedPlay(), TArray<FString>({"Client1: proxy", "Host: authority"}));
	EXPECT_EQ(HostComponent(Traveller), nullptr);
	InProcess(Traveller, [&] { EXPECT_EQ(Traveller.GetWorld()->GetNetMode(), NM_Standalone); });

	UNetTestComponent::EndedPlay().Reset();
	// Ends the process, so Quitter must not be used from here on.
	ASSERT_TRUE(Simulation.RemoveProcess("Client2"));
	ASSERT_TRUE(Simulation.RunUntil([&] { return HostGameMode()->LoggedOut.Num() == 2; }, 5));
	EXPECT_EQ(HostGameMode()->LoggedOut[1], FUniqueNetIdRepl(7, {2}).ToString());
	EXPECT_EQ(UNetTestComponent::EndedPlay(), TArray<FString>({"Client2: proxy", "Host: authority"}));
	// What remains is the host's own player.
	InProcess(*Host, [&] { EXPECT_EQ(Host->GetWorld()->GetNumPlayerControllers(), 1); });
	EXPECT_EQ(Simulation.GetNetwork().GetNumOpenConnections(), 0);
	EXPECT_TRUE(NetworkFailures.IsEmpty()) << "leaving on purpose is no failure";
}

// How a client loses its host: each ends in the engine's network-failure path, the game's
// HandleDisconnect and the default map.
enum class EHostLoss
{
	HostShutsDown,
	HostDropsTheConnection,
	NetworkDropsTheConnection,
};

// Runs the same test once for each way of losing the host.
class FNetHostLossTest : public FNetTest, public ::testing::WithParamInterface<EHostLoss>
{
};

TEST_P(FNetHostLossTest, TheClientTakesTheNetworkFailurePathAndReturnsToTheDefaultMap)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	// What the client reports when the host ends the connection, by shutting down or by closing
	// it; a connection cut by the network is reported as ConnectionLost instead.
	const char* Failure = "Client1: FailureReceived";
	switch (GetParam())
	{
	case EHostLoss::HostShutsDown:
		Simulation.RemoveProcess("Host");
		break;
	case EHostLoss::HostDropsTheConnection:
		InProcess(*Host, [&] { Host->GetWorld()->GetNetDriver()->CloseConnection(HostComponent(Client)->GetOwner<APlayerController>()->GetNetConnection(), "Kicked"); });
		break;
	case EHostLoss::NetworkDropsTheConnection:
		// The return value is the number of connections cut: the client has just the one to its
		// host.
		EXPECT_EQ(Simulation.GetNetwork().DropConnections("Client1"), 1);
		Failure = "Client1: ConnectionLost";
		break;
	}
	ASSERT_TRUE(Simulation.RunUntil([&] { return NumDisconnects(Client) == 1; }, 5));
	EXPECT_EQ(NetworkFailures, TArray<FString>({Failure}));
	// The client returns to its default map with the option "closed" in the URL, which tells this
	// load apart from its first visit to the menu.
	ASSERT_TRUE(Simulation.RunUntil([&] { FProcessScope Scope(Client.GetContext()); return Client.GetWorld()->URL.HasOption("closed"); }, 5));
	InProcess(Client, [&]
	{
		EXPECT_EQ(Client.GetWorld()->URL.Map, GEngine->DefaultMap);
		EXPECT_EQ(Client.GetWorld()->GetNetMode(), NM_Standalone);
	});
	// Looked up without regard to order, since which side ends first depends on how the connection
	// was lost.
	EXPECT_TRUE(UNetTestComponent::EndedPlay().Contains("Client1: proxy"));
	EXPECT_TRUE(UNetTestComponent::EndedPlay().Contains("Host: authority"));
	// After a shutdown there is no host left to ask, and the Host pointer no longer refers to a
	// process.
	if (GetParam() != EHostLoss::HostShutsDown)
	{
		EXPECT_EQ(HostGameMode()->LoggedOut, TArray<FString>({FUniqueNetIdRepl(7, {1}).ToString()}));
	}
	// Asked again after the return to the default map: the travel must not report a second
	// disconnect.
	EXPECT_EQ(NumDisconnects(Client), 1);
}

INSTANTIATE_TEST_SUITE_P(Losses, FNetHostLossTest, ::testing::Values(EHostLoss::HostShutsDown, EHostLoss::HostDropsTheConnection, EHostLoss::NetworkDropsTheConnection));

TEST_F(FNetTest, ADelayedDeliveryArrivesThatManyFramesLaterStillInOrder)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* ServerCopy = HostComponent(Client);
	UNetTestComponent* ClientCopy = ClientComponent(Client);
	// The delay is fixed when a call is sent. "late" gets three frames; "behind" is sent with none
	// but waits its turn, so two frames deliver nothing and the third delivers both.
	Simulation.GetNetwork().SetDeliveryDelayFrames(3);
	InProcess(*Host, [&] { ServerCopy->Client_Text("late", 1); });
	Simulation.GetNetwork().SetDeliveryDelayFrames(0);
	InProcess(*Host, [&] { ServerCopy->Client_Text("behind", 2); });
	Simulation.RunFrames(2);
	EXPECT_TRUE(ClientCopy->Received.IsEmpty()) << "a later call does not overtake a delayed one";
	Simulation.RunFrames(1);
	EXPECT_EQ(ClientCopy->Received, TArray<FString>({"Client_Text(late,1)", "Client_Text(behind,2)"}));
}

TEST_F(FNetTest, ATravelToAnAddressNobodyAnswersFailsAndKeepsTheWorld)
{
	Simulation.GetNetwork().SetUnreachable("Host:7777");
	// Three reasons for silence: no process of that name, a host marked unreachable, and a port on
	// which the host does not listen.
	const char* const URLs[] = {"Nowhere:7777", "Host:7777", "Host:7778/Arena"};
	for (const char* URL : URLs)
	{
		SCOPED_TRACE(URL);
		TravelFailures.Reset();
		FGameProcess& Client = AddClient("Client", 1, FString(URL));
		// Taken before any frame runs, so the comparison below shows that the failed travel kept
		// this very world.
		UWorld* Menu = Client.GetWorld();
		Simulation.RunFrames(2);
		EXPECT_EQ(TravelFailures, TArray<FString>({FString::Printf("%s: PendingNetGameCreateFailure", *Client.GetName())}));
		EXPECT_EQ(Client.GetWorld(), Menu);
		EXPECT_EQ(HostComponent(Client), nullptr);
	}
	// With the address reachable again a join succeeds, so the failures above came from the
	// addresses and not from the setup.
	Simulation.GetNetwork().SetUnreachable("Host:7777", false);
	FGameProcess& Late = AddClient("Late", 1);
	EXPECT_TRUE(Joined(Late));
}

TEST_F(FNetTest, TheEnginesNetDriverDefinitionsChooseTheDriverAndAnUnknownClassFailsTheTravel)
{
	struct FCase
	{
		const char* ClassName;
		const char* Fallback;
		bool bJoins;
	};
	// In turn: a usable driver class, an unknown class with a usable fallback, an unknown class
	// without one, and a class that exists but is no net driver.
	const FCase Cases[] = {
		{"/Script/OnlineSubsystemUtils.IpNetDriver", "", true},
		{"/Script/Sockets.SocketNetDriver", "/Script/Engine.IpNetDriver", true},
		{"/Script/Sockets.SocketNetDriver", "", false},
		{"/Script/Engine.World", "", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.ClassName);
		TravelFailures.Reset();
		FGameProcess& Client = Simulation.AddProcess(Params("Client"));
		InProcess(Client, [&]
		{
			// The definitions must be replaced before the travel, which picks its driver from
			// them. That is why the client is set up by hand here: AddClient would bind its
			// handlers and travel in one go.
			GEngine->NetDriverDefinitions = {FNetDriverDefinition(NAME_GameNetDriver, FName(Case.ClassName), Case.Fallback[0] ? FName(Case.Fallback) : NAME_None)};
			GEngine->OnTravelFailure().AddLambda([this](UWorld*, ETravelFailure::Type Type, const FString&) { TravelFailures.Add(ETravelFailure::ToString(Type)); });
			GEngine->GetGameWorld()->GetFirstPlayerController()->ClientTravel("Host:7777", TRAVEL_Absolute);
		});
		Simulation.RunFrames(3);
		// Frames are run without waiting for a join, because half of the cases must not produce
		// one.
		EXPECT_EQ(HostComponent(Client) != nullptr, Case.bJoins);
		EXPECT_EQ(TravelFailures, Case.bJoins ? TArray<FString>() : TArray<FString>({"PendingNetGameCreateFailure"}));
	}

	// The host's own listening takes its driver from the same definitions.
	InProcess(*Host, [&]
	{
		GEngine->NetDriverDefinitions = {FNetDriverDefinition(NAME_GameNetDriver, FName("/Script/Sockets.SocketNetDriver"), NAME_None)};
		TravelFailures.Reset();
		GEngine->OnTravelFailure().AddLambda([this](UWorld*, ETravelFailure::Type Type, const FString&) { TravelFailures.Add(ETravelFailure::ToString(Type)); });
		Host->GetWorld()->ServerTravel("/Game/Maps/Duel?listen", true);
	});
	// Still the old map, although the travel has been requested: the change would only come with
	// the next frames.
	UWorld* Arena = Host->GetWorld();
	Simulation.RunFrames(2);
	EXPECT_EQ(TravelFailures, TArray<FString>({"PendingNetGameCreateFailure"}));
	// Without a driver to listen with, the host stays in the world it had.
	EXPECT_EQ(Host->GetWorld(), Arena);
}

TEST_F(FNetTest, AComponentTheHostAddsLaterReachesTheOwningClientAndCarriesCalls)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	UNetTestComponent* Added = nullptr;
	InProcess(*Host, [&]
	{
		APlayerController* Controller = HostComponent(Client)->GetOwner<APlayerController>();
		Added = NewObject<UNetTestComponent>(Controller, UNetTestComponent::StaticClass(), FName("Added"));
		Added->RegisterComponent();
		// Called before the client has a copy of the component, so the call must not arrive ahead
		// of the component itself.
		Added->Client_Text("to the new one", 1);
	});
	auto ClientAdded = [&]() -> UNetTestComponent*
	{
		FProcessScope Scope(Client.GetContext());
		for (UActorComponent* Component : Client.GetWorld()->GetFirstPlayerController()->GetComponents())
		{
			// Searched by name, because the client's controller now has two components of this
			// class and a search by class could return the other one.
			if (Component->GetFName() == FName("Added"))
			{
				return Cast<UNetTestComponent>(Component);
			}
		}
		return nullptr;
	};
	ASSERT_TRUE(Simulation.RunUntil([&] { return ClientAdded() && !ClientAdded()->Received.IsEmpty(); }, 5));
	EXPECT_EQ(ClientAdded()->RoleAtBeginPlay, ROLE_AutonomousProxy);
	EXPECT_EQ(ClientAdded()->Received, TArray<FString>({"Client_Text(to the new one,1)"}));
	ASSERT_TRUE(Simulation.RunUntil([&] { return !Added->Received.IsEmpty(); }, 5));
	EXPECT_EQ(Added->Received, TArray<FString>({"Server_Register(3 bytes,Client1)"})) << "its own begin of play on the client calls the host's copy";
	EXPECT_EQ(ClientComponent(Client)->Received, TArray<FString>()) << "calls reach only their own component";
}

TEST_F(FNetTest, ClientsFollowTheirHostsServerTravelAndLogInAgainOnTheNewMap)
{
	FGameProcess& Client = AddClient("Client1", 1);
	ASSERT_TRUE(Joined(Client));
	InProcess(*Host, [&] { ASSERT_TRUE(Host->GetWorld()->ServerTravel("/Game/Maps/Duel?listen", true)); });
	ASSERT_TRUE(Simulation.RunUntil([&]
	{
		FProcessScope Scope(Client.GetContext());
		// The map name is part of the condition because the copies from the old map still exist
		// right after the request; without it the wait could end before the travel begins.
		return Client.GetWorld()->GetMapName() == "Duel" && ClientComponent(Client) && HostComponent(Client);
	}, 10));
	InProcess(Client, [&] { EXPECT_EQ(Client.GetWorld()->GetNetMode(), NM_Client); });
	// The old connection ends with the map, but following the host counts as neither a network nor
	// a travel failure.
	EXPECT_TRUE(NetworkFailures.IsEmpty());
	EXPECT_TRUE(TravelFailures.IsEmpty());
	ASSERT_TRUE(Simulation.RunUntil([&] { return !HostComponent(Client)->Received.IsEmpty(); }, 5));
	// A single registration: the component belongs to the new map's controller and starts with an
	// empty list.
	EXPECT_EQ(HostComponent(Client)->Received, TArray<FString>({"Server_Register(3 bytes,Client1)"}));
}
