#include "SessionInformationTestSupport.h"

#include "GameFramework/PlayerController.h"
#include "HAL/IConsoleManager.h"
#include "MVVMTestProbe.h"
#include "OnlineSubsystemInMemory.h"
#include "OnlineSubsystemModule.h"

using namespace UE::Online;

IMPLEMENT_UCLASS(USessionTelemetryRecorder, "/Script/OnlineIntegrationTests", CLASS_None)
{
	Builder.Function("HandleTelemetry", &USessionTelemetryRecorder::HandleTelemetry);
}

// A host with its game session on Epic and a backend without sessions (Null).
class SessionInformation : public FSessionInformationTest
{
protected:
	void SetUp() override
	{
		Cloud.AddProvider(FName("Null"), ~EOnlineInterfaces::Sessions);
		Host = StartPlayer("Host", "HostPlayer", {"Epic", "Null"});
		Information = AdoptSession(Host, HostSession(Host));
		// The same session seen as a mirror on a backend that has no sessions interface.
		Information->AddSessionBackend(Sessions()->CreateSessionBackendLink(FOnlineSessionId(EOnlineServices::Null, 1)), false, nullptr);
		for (const char* Name : {"Ann", "Bob", "Cid"})
		{
			Cloud.AddAccount(FName("Epic"), Name);
		}
	}

	int32 Registrations(const char* Call) const { return Cloud.CountCalls(FName("Epic"), FName(Call)); }

	FPlayer Host;
	USessionInformationPrivate* Information = nullptr;
};

TEST_F(SessionInformation, PlayersAddedByTheGameAreRegisteredOnEveryBackendWithSessions)
{
	ASSERT_EQ(Information->GetBackends().Num(), 2);
	APlayerState* Ann = SpawnRemotePlayerState("Ann");
	FFieldNotificationProbe Probe(Information);

	USessionMemberInformation* Member = Information->AddSessionMember(Ann);
	ASSERT_NE(Member, nullptr);
	EXPECT_EQ(Member->GetPlayerState(), Ann);
	EXPECT_EQ(Probe.Count("Members"), 1);
	Simulation.RunFrames(10);
	ASSERT_NE(Member->GetOnlineUserInfo(), nullptr) << "the player's account is resolved";
	EXPECT_EQ(Registrations("AddSessionMember"), 1) << "once, on Epic; Null has no sessions";
	EXPECT_EQ(Cloud.GetSessionMembers(FName("Epic"), Cloud.GetSessionKey(Information->GetSessionHandle().GetSessionId())).Num(), 2);

	// The same player state again: the same member, nothing appended, registered again.
	Probe.Reset();
	EXPECT_EQ(Information->AddSessionMember(Ann), Member);
	EXPECT_EQ(Probe.Count("Members"), 0);
	EXPECT_EQ(Registrations("AddSessionMember"), 2);
	EXPECT_EQ(Information->FindMember(AccountId("Ann")), Member);
	EXPECT_EQ(Information->AddSessionMember(nullptr), nullptr);

	// Removing it unregisters it once its account is resolved.
	Information->RemoveSessionMember(Ann);
	EXPECT_EQ(Information->FindMember(AccountId("Ann")), nullptr);
	Simulation.RunFrames(5);
	EXPECT_EQ(Registrations("RemoveSessionMember"), 1);
}

TEST_F(SessionInformation, MembersFromTheServicesTakeTheirPlayersStateOnlyWhenFree)
{
	FSessionUpdate Joined;
	Joined.AddedSessionMembers = {AccountId("Ann"), AccountId("Bob")};
	Information->HandleSessionUpdated(Joined, Backend("Epic"));
	Simulation.RunFrames(10);
	USessionMemberInformation* AnnMember = Information->FindMember(AccountId("Ann"));
	ASSERT_NE(AnnMember, nullptr);
	ASSERT_NE(AnnMember->GetOnlineUserInfo(), nullptr);
	EXPECT_EQ(AnnMember->GetPlayerState(), nullptr);

	APlayerState* Ann = SpawnRemotePlayerState("Ann");
	EXPECT_EQ(Information->AddSessionMember(Ann), AnnMember) << "the services' member is reused";
	EXPECT_EQ(AnnMember->GetPlayerState(), Ann);

	// A second player state of the same account never takes a member with a live player state.
	APlayerState* AnnAgain = SpawnRemotePlayerState("Ann");
	USessionMemberInformation* Other = Information->AddSessionMember(AnnAgain);
	EXPECT_NE(Other, AnnMember);
	EXPECT_EQ(Information->GetMembers().Num(), 4);

	// An id of another kind never matches an account, whatever its bytes.
	APlayerState* Legacy = Game()->GetWorld()->SpawnActor<APlayerState>();
	Legacy->SetUniqueId(FUniqueNetIdRepl::MakeOtherId(FName("EPIC"), ToUniqueNetId(AccountId("Bob")).GetReplicationData()));
	EXPECT_EQ(USessionInformation::GetPlayerStateAccountId(Legacy), FAccountId());
	USessionMemberInformation* LegacyMember = Information->AddSessionMember(Legacy);
	EXPECT_NE(LegacyMember, Information->FindMember(AccountId("Bob")));
	EXPECT_EQ(Information->FindMemberIndex(AccountId("Bob")), 2);
	EXPECT_EQ(Information->FindMemberIndex(AccountId("Cid")), INDEX_NONE);
	EXPECT_EQ(Information->FindMemberIndex(FAccountId()), INDEX_NONE) << "the invalid id matches no player state without an account";
}

TEST_F(SessionInformation, TelemetryFollowsTheSecondMemberAndTheLastButOne)
{
	USessionTelemetryRecorder* Recorder = RecordTelemetry();
	ASSERT_EQ(Information->GetMembers().Num(), 1);
	APlayerState* Ann = SpawnRemotePlayerState("Ann");
	APlayerState* Bob = SpawnRemotePlayerState("Bob");
	APlayerState* Nobody = SpawnRemotePlayerState("Cid");

	Information->AddSessionMember(Ann);
	Information->AddSessionMember(Bob);
	Information->RemoveSessionMember(Nobody);
	Information->RemoveSessionMember(Bob);
	EXPECT_EQ(Recorder->Values, (TArray<EOnlineSessionFeatureType>{EOnlineSessionFeatureType::OSFT_OnlineMultiplayer}))
		<< "a third member and its leaving raise nothing, nor removing a player no member holds";
	Information->RemoveSessionMember(Ann);
	EXPECT_EQ(Recorder->Values.Last(), EOnlineSessionFeatureType::OSFT_Off);

	// With the crossplay variable on, the second member reports crossplay (also when reused).
	IConsoleManager::Get().RegisterConsoleVariable("Session.CustomAttribute.AllowedCrossPlay", true, "");
	Information->AddSessionMember(Ann);
	EXPECT_EQ(Recorder->Values.Last(), EOnlineSessionFeatureType::OSFT_Crossplay);
	Information->AddSessionMember(Ann);
	EXPECT_EQ(Recorder->Values.Num(), 4);
}

TEST_F(SessionInformation, RecentPlayersAreReportedEveryTenSecondsAcrossTravel)
{
	FOnlineSubsystemInMemory* Epic = FOnlineSubsystemModule::Get().AddInMemorySubsystem(FName("EPIC"));
	Epic->SetUniquePlayerId(0, std::make_shared<const FUniqueNetId>(FName("EPIC"), FString("host-epic-id")));
	// The host's own player (a local controller) is never reported.
	Information->AddSessionMember(Game()->GetFirstLocalPlayerController()->PlayerState);
	Information->AddSessionMember(SpawnRemotePlayerState("Ann"));

	RunSeconds(9.8f);
	EXPECT_TRUE(Epic->GetRecentPlayersReports().IsEmpty());
	RunSeconds(0.4f);
	ASSERT_EQ(Epic->GetRecentPlayersReports().Num(), 1);
	const FOnlineSubsystemInMemory::FRecentPlayersReport& Report = Epic->GetRecentPlayersReports()[0];
	EXPECT_EQ(Report.UserId->ToString(), "host-epic-id");
	EXPECT_TRUE(Report.ListName.IsEmpty());
	ASSERT_EQ(Report.Players.Num(), 1);
	EXPECT_EQ(Report.Players[0].UserId->ToString(), ToUniqueNetId(AccountId("Ann")).ToString());

	// A map load ends the old world's players; the report goes on for the new world's.
	ASSERT_TRUE(Game()->GetWorld()->ServerTravel("/Game/Maps/Arena?listen", true));
	Simulation.RunFrames(2);
	Information->AddSessionMember(SpawnRemotePlayerState("Bob"));
	RunSeconds(10.0f);
	ASSERT_EQ(Epic->GetRecentPlayersReports().Num(), 2);
	ASSERT_EQ(Epic->GetRecentPlayersReports()[1].Players.Num(), 1);
	EXPECT_EQ(Epic->GetRecentPlayersReports()[1].Players[0].UserId->ToString(), ToUniqueNetId(AccountId("Bob")).ToString());

	// Without a selected player, a friends interface or a signed-in id nothing is reported.
	Information->RemoveSessionMember(Information->FindMember(AccountId("Bob"))->GetPlayerState());
	RunSeconds(10.0f);
	EXPECT_EQ(Epic->GetRecentPlayersReports().Num(), 2);
	Information->AddSessionMember(SpawnRemotePlayerState("Cid"));
	Epic->SetUniquePlayerId(0, nullptr);
	RunSeconds(10.0f);
	EXPECT_EQ(Epic->GetRecentPlayersReports().Num(), 2);
	FOnlineSubsystemModule::Get().RemoveSubsystem(FName("EPIC"));
	RunSeconds(10.0f);
}

TEST_F(SessionInformation, CustomSettingsAndHandleOfAnEmptyInformation)
{
	USessionInformationPrivate* Empty = NewObject<USessionInformationPrivate>(Sessions());
	Host.User->SetGameSession(Empty);
	EXPECT_FALSE(Empty->GetSessionHandle().IsValid());
	EXPECT_EQ(Empty->GetSessionHandle().GetBackend(), nullptr);
	FCustomOnlineSessionSetting Out(FName("Kept"), FSchemaVariant(int64(7)));
	EXPECT_FALSE(Empty->GetCustomSetting(FName("Map"), Out));
	EXPECT_EQ(Out.Name, FName("Kept"));
	EXPECT_EQ(Out.Data.GetInt64(), 7);
	EXPECT_FALSE(Empty->IsOnlineSession());
	EXPECT_EQ(Empty->FindMember(AccountId("Ann")), nullptr);
	EXPECT_FALSE(Host.User->IsSessionHost()) << "a game session without a host";
	Host.User->SetGameSession(nullptr);
	EXPECT_FALSE(Host.User->IsSessionHost());
}
