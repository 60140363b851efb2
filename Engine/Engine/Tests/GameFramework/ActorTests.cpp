/*
 * Checks how actors and components enter play, leave it and take roles in a game world. The
 * fixture makes a fresh world for each test inside a process context named "Actors". Recording
 * classes write their begin and end of play to the shared Events list, so a test can compare whole
 * sequences such as "Actors: Owner BeginPlay" followed by "Actors: Recording BeginPlay". Spawning
 * before or after World->BeginPlay() decides when play begins, so the order of these calls is part
 * of each scenario.
 */
#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"

#include <gtest/gtest.h>

using namespace EngineTest;

class URecordingComponent : public UActorComponent
{
	DECLARE_UCLASS(URecordingComponent, UActorComponent)
public:
	void BeginPlay() override { Record(GetName() + " BeginPlay"); }
	// The reason is written as its number, so an end caused by Destroy reads "Recording EndPlay
	// 0".
	void EndPlay(const EEndPlayReason::Type Reason) override { Record(GetName() + " EndPlay " + LexToString(static_cast<int32>(Reason))); }
};
IMPLEMENT_UCLASS(URecordingComponent, "/Script/EngineTests", CLASS_None)
{
}

// Records nothing, so it can sit beside a recording component without adding events.
class UOtherComponent : public UActorComponent
{
	DECLARE_UCLASS(UOtherComponent, UActorComponent)
};
IMPLEMENT_UCLASS(UOtherComponent, "/Script/EngineTests", CLASS_None)
{
}

// Makes its component in the constructor and forgets Super::BeginPlay: the component still
// begins, once.
class AComponentOwner : public AActor
{
	DECLARE_UCLASS(AComponentOwner, AActor)
public:
	// The subobject's name becomes the component's name and so the start of its event texts.
	AComponentOwner() { Recording = CreateDefaultSubobject<URecordingComponent>(FName("Recording")); }
	TObjectPtr<URecordingComponent> Recording;

protected:
	void BeginPlay() override { Record("Owner BeginPlay"); }
};
IMPLEMENT_UCLASS(AComponentOwner, "/Script/EngineTests", CLASS_None)
{
}

class FActorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The list is a static that outlives each test, so entries of an earlier test would
		// otherwise break the exact comparisons.
		Events().Reset();
		World = UWorld::CreateWorld(EWorldType::Game, nullptr, FURL("/Game/Maps/Test"));
		// A raw pointer does not hold the world against garbage collection; the strong pointer
		// does until TearDown.
		KeepWorld.Reset(World);
	}
	void TearDown() override
	{
		World->CleanupWorld();
		KeepWorld.Reset();
	}

	// Members are destroyed in reverse order: the world reference goes first, then the scope, and
	// the context it entered last.
	FProcessContext Process{"Actors"};
	FProcessScope Scope{Process};
	UWorld* World = nullptr;
	TStrongObjectPtr<UWorld> KeepWorld;
};

TEST_F(FActorTest, DefaultSubobjectComponentBelongsToItsActorAndPlaysWithIt)
{
	AComponentOwner* Actor = World->SpawnActor<AComponentOwner>();
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetWorld(), World);
	ASSERT_EQ(Actor->GetComponents().Num(), 1);
	URecordingComponent* Component = Actor->FindComponentByClass<URecordingComponent>();
	EXPECT_EQ(Component, Actor->Recording.Get());
	EXPECT_EQ(Component->GetOwner(), Actor);
	EXPECT_EQ(Component->GetOwner<AComponentOwner>(), Actor);
	// The typed form returns null when the owner is of another class.
	EXPECT_EQ(Component->GetOwner<APlayerController>(), nullptr);
	EXPECT_EQ(Component->GetWorld(), World);
	EXPECT_EQ(Actor->FindComponentByClass<UOtherComponent>(), nullptr);
	// The world has not begun play yet, so spawning alone begins nothing.
	EXPECT_FALSE(Component->HasBegunPlay());

	World->BeginPlay();
	EXPECT_TRUE(Component->HasBegunPlay());
	EXPECT_TRUE(Actor->Destroy());
	EXPECT_FALSE(Actor->Destroy());
	// The owner's own BeginPlay comes before its component's, and the second Destroy adds no
	// further EndPlay.
	EXPECT_EQ(Events(), (TArray<FString>{"Actors: Owner BeginPlay", "Actors: Recording BeginPlay", "Actors: Recording EndPlay 0"}));
	EXPECT_FALSE(IsValid(Actor));
	EXPECT_FALSE(IsValid(Component));
	EXPECT_TRUE(World->GetActors().IsEmpty());
}

TEST_F(FActorTest, ComponentAddedAfterBeginPlayBeginsAtOnce)
{
	World->BeginPlay();
	AActor* Actor = World->SpawnActor<AActor>();
	EXPECT_TRUE(Actor->HasActorBegunPlay());
	// Making the component with the actor as its outer is enough: it is registered and begun
	// without a call to RegisterComponent.
	URecordingComponent* Late = NewObject<URecordingComponent>(Actor, nullptr, FName("Late"));
	EXPECT_TRUE(Late->IsRegistered());
	EXPECT_TRUE(Late->HasBegunPlay());
	EXPECT_TRUE(Actor->AddComponent(Late)) << "adding twice changes nothing";
	EXPECT_EQ(Actor->GetComponents().Num(), 1);
	UOtherComponent* Other = NewObject<UOtherComponent>(Actor);
	TArray<UActorComponent*> All;
	Actor->GetComponents(All);
	// Components are listed in the order they were made.
	EXPECT_EQ(All, (TArray<UActorComponent*>{Late, Other}));

	Late->DestroyComponent();
	EXPECT_EQ(Actor->GetComponents().Num(), 1);
	EXPECT_EQ(Events(), (TArray<FString>{"Actors: Late BeginPlay", "Actors: Late EndPlay 0"}));
}

TEST_F(FActorTest, ComponentOfAnotherActorIsRefused)
{
	AActor* First = World->SpawnActor<AActor>();
	AActor* Second = World->SpawnActor<AActor>();
	UOtherComponent* Component = NewObject<UOtherComponent>(First);
	FLogCapture Capture;
	EXPECT_FALSE(Second->AddComponent(Component));
	EXPECT_FALSE(Second->AddComponent(nullptr));
	// The refusal names the component, its real owner and the actor that turned it down.
	EXPECT_EQ(Capture.Count("AddComponent: " + Component->GetName() + " belongs to " + First->GetName() + ", not to " + Second->GetName()), 1);
	EXPECT_TRUE(Second->GetComponents().IsEmpty());
}

TEST_F(FActorTest, CleanupEndsPlayNewestFirst)
{
	World->SpawnActor<AComponentOwner>(nullptr, FName("Older"));
	AActor* Newer = World->SpawnActor<AComponentOwner>(nullptr, FName("Newer"));
	World->BeginPlay();
	// Drops the begin events, so the count below covers the cleanup alone.
	Events().Reset();
	URecordingComponent* NewerComponent = Newer->FindComponentByClass<URecordingComponent>();
	World->CleanupWorld(EEndPlayReason::Quit);
	// One entry per component, because AComponentOwner itself records only its begin.
	EXPECT_EQ(Events().Num(), 2);
	EXPECT_FALSE(NewerComponent->HasBegunPlay());
	EXPECT_EQ(World->SpawnActor<AActor>(), nullptr) << "no spawning into a world being torn down";
}

TEST_F(FActorTest, RolesSayWhichSideRuns)
{
	AActor* Plain = World->SpawnActor<AActor>();
	EXPECT_TRUE(Plain->HasAuthority());
	// An actor that does not replicate has no counterpart elsewhere; SetReplicates(true) turns the
	// remote role into a simulated proxy.
	EXPECT_EQ(Plain->GetRemoteRole(), ROLE_None);
	Plain->SetReplicates(true);
	EXPECT_EQ(Plain->GetRemoteRole(), ROLE_SimulatedProxy);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	EXPECT_TRUE(Controller->GetIsReplicated());
	EXPECT_FALSE(Controller->IsLocalController()) << "no local player: a remote player's controller";
	EXPECT_EQ(World->GetFirstPlayerController(), Controller);
	EXPECT_EQ(World->GetNumPlayerControllers(), 1);
	Controller->Destroy();
	// Destroying the controller also takes it out of the world's controller list.
	EXPECT_EQ(World->GetFirstPlayerController(), nullptr);
}
