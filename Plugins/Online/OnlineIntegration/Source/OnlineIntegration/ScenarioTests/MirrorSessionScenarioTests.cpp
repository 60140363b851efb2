// The mirror-session protocol between a listen host and its clients over the simulated network:
// the host's coordinator decides, the clients' controller components act on their platforms.
#include "CommonSessionSubsystem.h"
#include "Online/OnlineCloud.h"
#include "Online/Presence.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineIntegrationTestSupport/MirrorSessionTest.h"
#include "OnlineIntegrationTestSupport/PrintTo.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "SessionDefinition.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"
#include "GameFramework/PlayerState.h"
#include "Engine/Engine.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace UE::Online;

namespace
{
	const FName Steam("Steam");
	const FName PSN("PSN");
	const FName Epic("Epic");

	// Exactly these, in any order.
	template <typename ContainerType, typename ElementType>
	bool HoldsExactly(const ContainerType& Container, std::initializer_list<ElementType> Expected)
	{
		if (Container.Num() != static_cast<int32>(Expected.size()))
		{
			return false;
		}
		for (const ElementType& Element : Expected)
		{
			if (!Container.Contains(Element))
			{
				return false;
			}
		}
		return true;
	}

	const FString TimestampKey = UE::OnlineIntegration::SessionKeys::LastGameSessionUpdateTimestampUTC().ToString();
}

class MirrorSessionScenario : public FMirrorSessionTest
{
protected:
	// The session-id text of the client's platform "GameSession", as the host would read it.
	FString GameSessionIdText(const FPlayer& Player, FName Provider) const
	{
		const FOnlineSessionId Id = GameSessionId(Player, Provider);
		return Id.IsValid() ? UCommonSessionSubsystem::OnlineSessionIdToString(Id) : FString();
	}

	// The services list exactly these players in the session Of knows as "GameSession".
	bool SessionMembersAre(const FPlayer& Of, FName Provider, std::initializer_list<const FPlayer*> Expected) const
	{
		const TArray<FAccountId> Members = GameSessionMembers(Of, Provider);
		TArray<FAccountId> Accounts;
		for (const FPlayer* Player : Expected)
		{
			Accounts.Add(AccountOf(*Player, Provider));
		}
		return Members.Num() == Accounts.Num() && std::all_of(Accounts.begin(), Accounts.end(), [&Members](const FAccountId& Id) { return Members.Contains(Id); });
	}

	FString PublishedTimestamp(const FPlayer& Player, FName Provider) const
	{
		const TOptional<FUserPresence> Presence = Cloud.GetPresence(Provider, FString::Printf("%s-%s", *Player.Name, Provider.GetPlainNameString()));
		return Presence.IsSet() ? Presence->Properties.FindRef(TimestampKey) : FString();
	}

	bool IsMember(FName Backend, const FPlayer& Client) const
	{
		UOnlineIntegrationControllerComponent* Component = ServerComponentOf(Client);
		const FPerBackendSessionMemberData* Entry = EntryOf(Backend);
		return Component && Entry && Entry->Members.Contains(Component);
	}
};

TEST_F(MirrorSessionScenario, MirrorIsCreatedJoinedUpdatedAndHandedOver)
{
	StartListenHost("Host", {"Epic"});
	const FPlayer A = StartPlayerClient("A", {"Steam"});
	const FPlayer B = StartPlayerClient("B", {"Steam"});
	const FPlayer C = StartPlayerClient("C", {"PSN"});
	const FPlayer D = StartPlayerClient("D", {"Epic"});

	// The session's own backend is native: its player is only recorded.
	ConnectToHost(D);
	EXPECT_TRUE(IsMember(Epic, D));
	EXPECT_TRUE(EntryOf(Epic)->bHasNativeSession);
	EXPECT_TRUE(EntryOf(Epic)->bIsMainSessionBackend);
	EXPECT_FALSE(GameSessionId(D, Epic).IsValid()) << "a native player is told nothing";

	// The first Steam player hosts the Steam mirror, which carries the main session's id.
	ConnectToHost(A);
	Simulation.RunFrames(10);
	const FPerBackendSessionMemberData* SteamEntry = EntryOf(Steam);
	ASSERT_NE(SteamEntry, nullptr);
	EXPECT_EQ(SteamEntry->Host.Get(), ServerComponentOf(A));
	EXPECT_FALSE(SteamEntry->MirrorSessionIdStr.IsEmpty());
	EXPECT_EQ(SteamEntry->MirrorSessionIdStr, GameSessionIdText(A, Steam));
	EXPECT_TRUE(ClientComponentOf(A)->HasMirrorSession());
	const FString FirstMirror = EntryOf(Steam)->MirrorSessionIdStr;

	// A later Steam player is told to join at once, and the mirror host adds it.
	ConnectToHost(B);
	Simulation.RunFrames(10);
	EXPECT_TRUE(IsMember(Steam, B));
	EXPECT_EQ(GameSessionIdText(B, Steam), FirstMirror);
	EXPECT_TRUE(SessionMembersAre(A, Steam, {&A, &B}));

	// A second platform gets a mirror of its own.
	ConnectToHost(C);
	Simulation.RunFrames(10);
	EXPECT_EQ(EntryOf(PSN)->Host.Get(), ServerComponentOf(C));
	EXPECT_FALSE(EntryOf(PSN)->MirrorSessionIdStr.IsEmpty());

	// Handing the host its game-session actor publishes the session's presence, which reaches
	// every member on its own platform.
	// Every member writes the host's moment, whenever its own call lands.
	Host.Process->Enter();
	const FString Now = FString::Printf("%lld", static_cast<long long>(FDateTime::UtcNow().ToUnixTimestamp()));
	HostSession->SetGameSessionActor(Host.Process->GetGameInstance()->GetWorld()->GetAuthGameMode()->GameSession);
	Simulation.RunFrames(10);
	EXPECT_EQ(PublishedTimestamp(A, Steam), Now);
	EXPECT_EQ(PublishedTimestamp(B, Steam), Now);
	EXPECT_EQ(PublishedTimestamp(C, PSN), Now);
	EXPECT_EQ(PublishedTimestamp(D, Epic), Now);

	// The mirror host leaves: B is told to leave, then asked to host a new mirror.
	Disconnect(A);
	Simulation.RunFrames(10);
	SteamEntry = EntryOf(Steam);
	EXPECT_EQ(SteamEntry->Host.Get(), ServerComponentOf(B));
	EXPECT_FALSE(SteamEntry->MirrorSessionIdStr.IsEmpty());
	EXPECT_NE(SteamEntry->MirrorSessionIdStr, FirstMirror);
	EXPECT_EQ(GameSessionIdText(B, Steam), SteamEntry->MirrorSessionIdStr);
	EXPECT_TRUE(ClientComponentOf(B)->HasMirrorSession());
	EXPECT_FALSE(ClientComponentOf(A) && ClientComponentOf(A)->HasMirrorSession()) << "the leaving host destroyed its mirror";

	// The host's session information knows a connected player by the platform account its player
	// state holds.
	APlayerState* BState = ServerComponentOf(B)->GetOwner<APlayerController>()->GetPlayerState();
	USessionMemberInformation* BMember = HostSession->AddSessionMember(BState);
	ASSERT_NE(BMember, nullptr);
	EXPECT_EQ(HostSession->FindMember(AccountOf(B, Steam)), BMember);
}

TEST_F(MirrorSessionScenario, PlayersArrivingWhileTheMirrorIsMadeAreParkedThenJoinedAndRemoved)
{
	StartListenHost("Host", {"Epic"});
	const FPlayer A = StartPlayerClient("A", {"Steam"});
	const FPlayer B = StartPlayerClient("B", {"Steam"});
	const FPlayer C = StartPlayerClient("C", {"Steam"});
	const FPlayer Parked = StartPlayerClient("Parked", {"Steam"});

	// A's creation is held until the others registered.
	Cloud.HoldCalls(Steam, FName(FCreateSession::Name));
	ConnectToHost(A);
	ConnectToHost(B);
	ConnectToHost(C);
	ConnectToHost(Parked);
	const FPerBackendSessionMemberData* Entry = EntryOf(Steam);
	ASSERT_NE(Entry, nullptr);
	EXPECT_EQ(Entry->PendingHost.Get(), ServerComponentOf(A));
	EXPECT_TRUE(HoldsExactly(Entry->PendingMembers, {ServerComponentOf(B), ServerComponentOf(C), ServerComponentOf(Parked)}));

	// A parked player who leaves before the mirror exists is never told to join nor added.
	Disconnect(Parked);
	EXPECT_EQ(EntryOf(Steam)->PendingMembers.Num(), 2);

	Cloud.StopHolding();
	EXPECT_EQ(Cloud.ReleaseHeldCalls(Steam, FName(FCreateSession::Name)), 1);
	Simulation.RunFrames(15);
	Entry = EntryOf(Steam);
	EXPECT_EQ(Entry->Host.Get(), ServerComponentOf(A));
	EXPECT_TRUE(Entry->PendingMembers.IsEmpty());
	EXPECT_TRUE(HoldsExactly(Entry->Members, {ServerComponentOf(A), ServerComponentOf(B), ServerComponentOf(C)}));
	EXPECT_EQ(GameSessionIdText(B, Steam), Entry->MirrorSessionIdStr);
	EXPECT_EQ(GameSessionIdText(C, Steam), Entry->MirrorSessionIdStr);
	EXPECT_FALSE(GameSessionId(Parked, Steam).IsValid());
	EXPECT_TRUE(SessionMembersAre(A, Steam, {&A, &B, &C}));

	// A member who leaves is removed from the mirror by its host.
	Disconnect(C);
	Simulation.RunFrames(10);
	EXPECT_FALSE(IsMember(Steam, C));
	EXPECT_TRUE(SessionMembersAre(A, Steam, {&A, &B}));
}

TEST_F(MirrorSessionScenario, FailedCreationLeavesPlayersParkedUntilTheNextPlayerHosts)
{
	StartListenHost("Host", {"Epic"});
	const FPlayer A = StartPlayerClient("A", {"Steam"});
	const FPlayer B = StartPlayerClient("B", {"Steam"});
	const FPlayer C = StartPlayerClient("C", {"Steam"});

	Cloud.HoldCalls(Steam, FName(FCreateSession::Name), A.Process->GetName());
	ConnectToHost(A);
	ConnectToHost(B);
	Cloud.StopHolding();
	EXPECT_EQ(Cloud.ReleaseHeldCalls(Steam, FName(FCreateSession::Name), Errors::NotImplemented()), 1);
	Simulation.RunFrames(10);
	const FPerBackendSessionMemberData* Entry = EntryOf(Steam);
	EXPECT_EQ(Entry->PendingHost.Get(), nullptr);
	EXPECT_EQ(Entry->Host.Get(), nullptr);
	EXPECT_TRUE(Entry->MirrorSessionIdStr.IsEmpty());
	EXPECT_TRUE(HoldsExactly(Entry->PendingMembers, {ServerComponentOf(B)}));
	EXPECT_FALSE(ClientComponentOf(A)->HasMirrorSession());

	// The next Steam player is asked, and the parked one joins its mirror.
	ConnectToHost(C);
	Simulation.RunFrames(15);
	Entry = EntryOf(Steam);
	EXPECT_EQ(Entry->Host.Get(), ServerComponentOf(C));
	EXPECT_EQ(GameSessionIdText(B, Steam), Entry->MirrorSessionIdStr);
}

TEST_F(MirrorSessionScenario, AnAnswerFromAPendingHostThatLeftIsIgnored)
{
	StartListenHost("Host", {"Epic"});
	const FPlayer A = StartPlayerClient("A", {"Steam"});
	const FPlayer B = StartPlayerClient("B", {"Steam"});

	Cloud.HoldCalls(Steam, FName(FCreateSession::Name));
	ConnectToHost(A);
	ConnectToHost(B);
	UOnlineIntegrationControllerComponent* ServerA = Host.Process->Keep(ServerComponentOf(A));
	Disconnect(A);
	// The pending host left alone: the entry has no mirror and B waits for the next player.
	const FPerBackendSessionMemberData* Entry = EntryOf(Steam);
	EXPECT_EQ(Entry->PendingHost.Get(), nullptr);
	EXPECT_TRUE(HoldsExactly(Entry->PendingMembers, {ServerComponentOf(B)}));

	// Its answer, arriving now, makes nobody the host.
	Host.Process->Enter();
	Coordinator()->MirrorSessionCreated(ServerA, FString("steam://0102"));
	Entry = EntryOf(Steam);
	EXPECT_EQ(Entry->Host.Get(), nullptr);
	EXPECT_TRUE(Entry->MirrorSessionIdStr.IsEmpty());
	EXPECT_TRUE(HoldsExactly(Entry->PendingMembers, {ServerComponentOf(B)}));
	Cloud.StopHolding();
	Cloud.ReleaseHeldCalls();
	Simulation.RunFrames(5);
	EXPECT_EQ(EntryOf(Steam)->Host.Get(), nullptr);
}

namespace
{
	// Runs the registration body on the server copy as if the client had sent these arguments.
	bool DeliverRegistration(UOnlineIntegrationControllerComponent* ServerCopy, TArray<uint8> AccountBytes, FName Backend)
	{
		TArray<uint8> Arguments;
		FMemoryWriter Writer(Arguments);
		Writer << AccountBytes << Backend;
		const FReflectedFunction* Function = UOnlineIntegrationControllerComponent::StaticClass()->FindFunctionByName(FName("Server_RegisterControllerComponent"));
		FMemoryReader Reader(Arguments);
		return Function && Function->NetInvoker && Function->NetInvoker(ServerCopy, Reader);
	}
}

TEST_F(MirrorSessionScenario, RegistrationTakesOnlyAKnownBackendAndAnAccountOfItOncePerPlayer)
{
	StartListenHost("Host", {"Epic"});
	const FPlayer Honest = StartPlayerClient("Honest", {"Steam"});
	ConnectToHost(Honest);
	// A player not signed in connects but never registers itself.
	FPlayer Silent;
	Silent.Process = &StartClient(FBackendConfig::ForProviders({"Steam"}));
	Silent.Name = "Silent";
	AddAccount("Steam", "Silent-Steam");
	Silent.Process->Enter();
	EXPECT_TRUE(GEngine->SetClientTravel(Silent.Process->GetGameInstance()->GetWorld(), TEXT("Host:7777"), TRAVEL_Absolute));
	Simulation.RunFrames(10);
	UOnlineIntegrationControllerComponent* SilentCopy = nullptr;
	for (UOnlineIntegrationControllerComponent* Component : RemoteServerComponents())
	{
		SilentCopy = Component != ServerComponentOf(Honest) ? Component : SilentCopy;
	}
	ASSERT_NE(SilentCopy, nullptr);
	EXPECT_EQ(SilentCopy->GetPlayerPlatformBackend(), NAME_None) << "no registration without a platform account";

	Host.Process->Enter();
	const TArray<uint8> SteamAccount = FOnlineIdRegistryRegistry::Get().ToReplicationData(AccountId(Steam, "Silent-Steam"));
	struct FCase
	{
		const char* What;
		TArray<uint8> Bytes;
		FName Backend;
	};
	const FCase Refused[] = {
		{"a backend name of no services", SteamAccount, FName("NoSuchServices")},
		{"a services type that is no backend", SteamAccount, FName("Platform")},
		{"bytes of no account", {0xff, 0x00, 0x13}, Steam},
		{"no bytes", {}, Steam},
	};
	for (const FCase& Case : Refused)
	{
		FLogCapture Log;
		DeliverRegistration(SilentCopy, Case.Bytes, Case.Backend);
		EXPECT_EQ(SilentCopy->GetPlayerPlatformBackend(), NAME_None) << Case.What;
		EXPECT_FALSE(SilentCopy->GetPlatformAccountId().IsValid()) << Case.What;
		EXPECT_EQ(std::count_if(Log.GetLines().begin(), Log.GetLines().end(), [](const FLogLine& Line) { return Line.Message.StartsWith("Ignoring controller registration"); }), 1) << Case.What;
	}
	EXPECT_EQ(EntryOf(FName("NoSuchServices")), nullptr);

	// The honest form is taken, once.
	DeliverRegistration(SilentCopy, SteamAccount, Steam);
	EXPECT_EQ(SilentCopy->GetPlayerPlatformBackend(), Steam);
	EXPECT_EQ(SilentCopy->GetPlatformAccountId(), AccountId(Steam, "Silent-Steam"));
	// A second one would tell the player again to leave its session and join the mirror.
	FLogCapture Log;
	DeliverRegistration(SilentCopy, SteamAccount, Steam);
	EXPECT_EQ(Log.Count(FString::Printf("Ignoring a second controller registration of %s", *SilentCopy->GetPathName())), 1);
	EXPECT_EQ(EntryOf(Steam)->PendingMembers.Num() + EntryOf(Steam)->Members.Num(), 2);
}

namespace
{
	bool DeliverMirrorAnswer(UOnlineIntegrationControllerComponent* ServerCopy, FString SessionIdStr)
	{
		TArray<uint8> Arguments;
		FMemoryWriter Writer(Arguments);
		Writer << SessionIdStr;
		const FReflectedFunction* Function = UOnlineIntegrationControllerComponent::StaticClass()->FindFunctionByName(FName("Server_ReceiveMirrorSession"));
		FMemoryReader Reader(Arguments);
		return Function && Function->NetInvoker && Function->NetInvoker(ServerCopy, Reader);
	}
}

TEST_F(MirrorSessionScenario, AMirrorAnswerCountsOnlyFromThePlayerAskedAndOnlyAsASessionId)
{
	StartListenHost("Host", {"Epic"});
	const FPlayer A = StartPlayerClient("A", {"Steam"});
	const FPlayer B = StartPlayerClient("B", {"Steam"});
	Cloud.HoldCalls(Steam, FName(FCreateSession::Name));
	ConnectToHost(A);
	ConnectToHost(B);
	const FString ValidId = UCommonSessionSubsystem::OnlineSessionIdToString(MainSessionId);

	// B was not asked.
	Host.Process->Enter();
	DeliverMirrorAnswer(ServerComponentOf(B), ValidId);
	EXPECT_EQ(EntryOf(Steam)->PendingHost.Get(), ServerComponentOf(A));
	EXPECT_TRUE(EntryOf(Steam)->MirrorSessionIdStr.IsEmpty());

	// A's text that names no session is taken as a failed creation: nobody is sent there.
	FLogCapture Log;
	DeliverMirrorAnswer(ServerComponentOf(A), FString("not a session"));
	EXPECT_TRUE(Log.Contains(FString::Printf("Mirror session answer of %s is not a session id; taken as a failed creation", *ServerComponentOf(A)->GetPathName())));
	const FPerBackendSessionMemberData* Entry = EntryOf(Steam);
	EXPECT_EQ(Entry->PendingHost.Get(), nullptr);
	EXPECT_EQ(Entry->Host.Get(), nullptr);
	EXPECT_TRUE(Entry->MirrorSessionIdStr.IsEmpty());
	EXPECT_TRUE(HoldsExactly(Entry->PendingMembers, {ServerComponentOf(B)}));

	// The request was answered: A's real answer, later, changes nothing.
	Cloud.StopHolding();
	Cloud.ReleaseHeldCalls();
	Simulation.RunFrames(10);
	EXPECT_EQ(EntryOf(Steam)->Host.Get(), nullptr);
	EXPECT_FALSE(GameSessionId(B, Steam).IsValid());
}

TEST_F(MirrorSessionScenario, AHostWithoutAGameSessionKeepsTheCoordinatorIdle)
{
	StartListenHost("Host", {"Epic"}, false);
	const FPlayer A = StartPlayerClient("A", {"Steam"});
	ConnectToHost(A);
	Simulation.RunFrames(10);
	// The server took the registration; the coordinator asked nobody to host.
	EXPECT_EQ(ServerComponentOf(A)->GetPlayerPlatformBackend(), Steam);
	EXPECT_TRUE(Coordinator()->GetPerBackendSessionMemberData().IsEmpty());
	EXPECT_FALSE(GameSessionId(A, Steam).IsValid());
}
