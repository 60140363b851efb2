/*
 * Checks the life of a session migration sequence: created by the session subsystem, pending in
 * the integration state, started, and finished by travel, failure or cancelling. The pending slot
 * acts as a gate, since no second sequence is made until the first one finishes. A started
 * sequence listens for map loads and travel failures and can swap the engine's net driver
 * definitions meanwhile. Tests run frames to let the travel happen, then enter the host process
 * again before looking at its state.
 */
#include "SessionMigrationSequence.h"

#include "CommonSessionSubsystem.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "LocalUserInfoPrivate.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlineIntegrationTestSupport/HostedSessionTest.h"
#include "OnlineIntegrationTestSupport/TestMigrationSequence.h"
#include "UObject/UObjectGlobals.h"

using namespace UE::Online;

namespace
{
	class FSessionMigrationSequenceTest : public FHostedSessionTest
	{
	protected:
		void SetUp() override
		{
			Host = StartPlayer(true, "Host");
			Host.Process->Enter();
		}

		UCommonSessionSubsystem* Subsystem() const { return Host.Process->GetSubsystem<UCommonSessionSubsystem>(); }
		USessionMigrationSequence* Pending() const { return Host.Process->State()->GetPendingSessionMigrationSequence(); }

		// A test sequence made pending by the subsystem, given its subsystem and kept past its
		// finish; null when refused.
		UTestMigrationSequence* CreateSequence()
		{
			// Keep holds the sequence past its finish, so that its counters can still be read. A
			// refused creation passes through as null.
			UTestMigrationSequence* Sequence = Host.Process->Keep(Cast<UTestMigrationSequence>(Subsystem()->CreateSessionMigrationSequence(UTestMigrationSequence::StaticClass())));
			if (Sequence)
			{
				Sequence->SetSessionSubsystem(Subsystem());
			}
			return Sequence;
		}

		const TArray<FNetDriverDefinition>& Defaults() const { return Host.Process->Integration()->GetDefaultNetDriverDefinitions(); }
		static TArray<FNetDriverDefinition> Installed() { return {FNetDriverDefinition(FName("GameNetDriver"), FName("/Script/Test.TestNetDriver"), FName("/Script/Test.TestNetDriver"))}; }

		FPlayer Host;
	};
}

TEST_F(FSessionMigrationSequenceTest, OneSequenceAtATimeUntilItFinishes)
{
	// Watches the state object, which announces a change of the pending sequence.
	FFieldNotificationProbe Probe(Host.Process->State());
	UTestMigrationSequence* First = CreateSequence();
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->GetOuter(), Subsystem());
	EXPECT_EQ(Pending(), First);
	EXPECT_EQ(Probe.Count("PendingSessionMigration"), 1);
	EXPECT_EQ(CreateSequence(), nullptr) << "a second sequence while one is pending";
	EXPECT_EQ(Pending(), First);

	First->Cancel();
	// The second cancel finds the sequence already finished and must not report the end again.
	First->Cancel();
	EXPECT_EQ(First->NumFinished, 1) << "a cancelled sequence reports its end once";
	EXPECT_EQ(Pending(), nullptr);

	// A late finish of the old sequence leaves the newer one pending.
	UTestMigrationSequence* Second = CreateSequence();
	ASSERT_NE(Second, nullptr);
	// First is already cancelled here. Neither a map load nor a direct finish from it may clear a
	// slot that now belongs to Second.
	First->HandlePostLoadMap(Host.Process->GetGameInstance()->GetWorld());
	First->NotifySequenceFinished();
	EXPECT_EQ(Pending(), Second);
}

TEST_F(FSessionMigrationSequenceTest, RefusedStartStillOpensTheGateAndARunningSequenceIgnoresAnotherStart)
{
	UTestMigrationSequence* Refused = CreateSequence();
	ASSERT_NE(Refused, nullptr);
	Refused->bRefuseStart = true;
	EXPECT_FALSE(Refused->Start());
	// A refused start still counts as a finish. Otherwise the sequence would stay pending and
	// block later ones.
	EXPECT_EQ(Refused->NumFinished, 1);
	EXPECT_EQ(Pending(), nullptr);

	UTestMigrationSequence* Running = CreateSequence();
	ASSERT_NE(Running, nullptr);
	ASSERT_TRUE(Running->Start());
	EXPECT_FALSE(Running->Start()) << "a second start while the travel is under way";
	EXPECT_TRUE(Running->IsBoundToTravel());
	Simulation.RunFrames(2);
	Host.Process->Enter();
	EXPECT_EQ(Running->NumTravelFinished, 1);
	// The rejected second start did not bind twice: one travel gives one finish.
	EXPECT_EQ(Running->NumFinished, 1);
}

TEST_F(FSessionMigrationSequenceTest, OnlyAClassThatIsAConcreteMigrationSequenceIsMade)
{
	// No class at all, the base sequence class itself and a class that is no sequence: each gives
	// null and leaves the slot empty.
	for (UClass* Class : {static_cast<UClass*>(nullptr), USessionMigrationSequence::StaticClass(), UObject::StaticClass()})
	{
		EXPECT_EQ(Subsystem()->CreateSessionMigrationSequence(Class), nullptr) << (Class ? *Class->GetName() : "None");
	}
	EXPECT_EQ(Pending(), nullptr);
}

TEST_F(FSessionMigrationSequenceTest, TravelInItsOwnWorldFinishesItAndRestoresTheNetDrivers)
{
	UTestMigrationSequence* Sequence = CreateSequence();
	ASSERT_NE(Sequence, nullptr);
	Sequence->InstalledNetDrivers = Installed();
	// If the two lists were equal, the checks on swapping and restoring would prove nothing.
	ASSERT_NE(Installed(), Defaults());
	ASSERT_TRUE(Sequence->Start());
	EXPECT_EQ(GEngine->NetDriverDefinitions, Installed());

	// Another game instance's world loading, or failing to travel, is not this sequence's travel.
	UGameInstance* Other = Host.Process->Keep(NewObject<UGameInstance>());
	// This world belongs to a different game instance, which is how the sequence can tell that its
	// events are not its own.
	UWorld* OtherWorld = Host.Process->Keep(UWorld::CreateWorld(EWorldType::Game, Other, FURL(TEXT("/Game/Maps/Other"))));
	FCoreUObjectDelegates::PostLoadMapWithWorld->Broadcast(OtherWorld);
	GEngine->BroadcastTravelFailure(OtherWorld, ETravelFailure::TravelFailure);
	// A load that reports no world must be ignored as well.
	FCoreUObjectDelegates::PostLoadMapWithWorld->Broadcast(nullptr);
	EXPECT_FALSE(Sequence->IsFinished());

	Simulation.RunFrames(2);
	Host.Process->Enter();
	EXPECT_TRUE(Sequence->IsFinished());
	EXPECT_EQ(Sequence->NumTravelFinished, 1);
	EXPECT_EQ(Sequence->NumTravelFailures, 0);
	// The definitions that Start replaced are the defaults again once the travel is done.
	EXPECT_EQ(GEngine->NetDriverDefinitions, Defaults());
	EXPECT_FALSE(Sequence->IsBoundToTravel());
	EXPECT_EQ(Pending(), nullptr);

	// A later travel no longer reaches it.
	ASSERT_TRUE(ServerTravel(Host, "/Game/Maps/Arena"));
	// The bindings were removed at the finish, so this second travel leaves both counters at 1.
	EXPECT_EQ(Sequence->NumTravelFinished, 1);
	EXPECT_EQ(Sequence->NumFinished, 1);
}

TEST_F(FSessionMigrationSequenceTest, TravelFailureFinishesItAndLeavesTheInstalledNetDrivers)
{
	UTestMigrationSequence* Sequence = CreateSequence();
	ASSERT_NE(Sequence, nullptr);
	Sequence->InstalledNetDrivers = Installed();
	Sequence->TravelURL = "/Game/Maps/FailingMap";
	ASSERT_TRUE(Sequence->Start());
	Simulation.RunFrames(2);
	Host.Process->Enter();
	EXPECT_TRUE(Sequence->IsFinished());
	EXPECT_EQ(Sequence->NumTravelFailures, 1);
	EXPECT_EQ(Sequence->NumTravelFinished, 0);
	// Unlike a completed travel, a failed one does not put the defaults back, yet the sequence
	// still finishes and frees the slot.
	EXPECT_EQ(GEngine->NetDriverDefinitions, Installed());
	EXPECT_EQ(Pending(), nullptr);
}

TEST_F(FSessionMigrationSequenceTest, CancelEndsTheTravelBindings)
{
	UTestMigrationSequence* Sequence = CreateSequence();
	ASSERT_NE(Sequence, nullptr);
	ASSERT_TRUE(Sequence->Start());
	Sequence->Cancel();
	EXPECT_FALSE(Sequence->IsBoundToTravel());
	// The travel gets its frames after the cancel, but with the bindings gone it is not counted,
	// and the only finish is the cancel's.
	Simulation.RunFrames(2);
	Host.Process->Enter();
	EXPECT_EQ(Sequence->NumTravelFinished, 0);
	EXPECT_EQ(Sequence->NumFinished, 1);
}

TEST_F(FSessionMigrationSequenceTest, DestroyStepLeavesTheGameSessionAndGoesOnWhateverTheResult)
{
	// Both rounds share one host, so the second can host a session only because the first one's
	// has been left.
	for (const bool bLeaveFails : {false, true})
	{
		SCOPED_TRACE(bLeaveFails ? "failed leave" : "leave");
		ASSERT_TRUE(HostSession(Host).IsValid());
		if (bLeaveFails)
		{
			Cloud.FailCalls("Epic", "LeaveSession", Errors::RequestFailure(), 1);
		}
		UTestMigrationSequence* Sequence = CreateSequence();
		ASSERT_NE(Sequence, nullptr);
		Sequence->DestroyUser = Host.User;
		Sequence->DestroyOn = Host.Process->Backend("Epic");
		ASSERT_TRUE(Sequence->Start());
		// Leaving the session takes an unspecified number of frames, so this runs until the
		// sequence finishes, with 20 as the limit.
		Simulation.RunUntil([Sequence] { return Sequence->IsFinished(); }, 20);
		Host.Process->Enter();
		EXPECT_TRUE(Sequence->bFlowCompleted);
		EXPECT_TRUE(Log.Contains("Cleaning up Epic session"));
		// The lookup succeeds only in the failed round, where the session is still there; after a
		// proper leave it is gone. The sequence completes either way.
		EXPECT_EQ(SessionsOf(Host)->GetSessionByName(FGetSessionByName::Params{NAME_GameSession}).IsOk(), bLeaveFails);
		Cloud.ClearFailures();
		if (bLeaveFails)
		{
			// The failed round still has its session, so it is left here, once the injected
			// failures have been cleared.
			Await(SessionsOf(Host)->LeaveSession(FLeaveSession::Params{AccountOf(Host), NAME_GameSession, true}));
		}
	}
}
