/*
 * Checks which world types get a world subsystem and when that subsystem hears of the world's
 * events. Both subsystems accept creation only in the WorldSubsystems scenario, which the fixture
 * holds open around each test. One test makes a world of each listed type and looks the subsystems
 * up. The other spawns an actor, begins play and cleans up, then compares the one log that
 * subsystem and actor both write to, whose entries start with the process name.
 */
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/Actor.h"
#include "Subsystems/WorldSubsystem.h"

#include <gtest/gtest.h>

using namespace EngineTest;

// Takes the default world types.
class UDefaultWorldTypesSubsystem : public UWorldSubsystem
{
	DECLARE_UCLASS(UDefaultWorldTypesSubsystem, UWorldSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return IsScenario("WorldSubsystems"); }
	void Initialize(FSubsystemCollectionBase& Collection) override { Record("Initialize DefaultWorldTypes"); }
	void Deinitialize() override { Record("Deinitialize DefaultWorldTypes"); }
	void OnWorldBeginPlay(UWorld& InWorld) override
	{
		// Compares addresses, so the log shows whether the world passed in is the one this
		// subsystem belongs to.
		Record(FString("OnWorldBeginPlay ") + (&InWorld == GetWorld() ? "own world" : "other world"));
	}
};
IMPLEMENT_UCLASS(UDefaultWorldTypesSubsystem, "/Script/EngineTests", CLASS_None)
{
}

// Game worlds only, and overrides ShouldCreateSubsystem without calling Super: the world type is
// still honoured.
class UGameOnlySubsystem : public UWorldSubsystem
{
	DECLARE_UCLASS(UGameOnlySubsystem, UWorldSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return IsScenario("WorldSubsystems"); }
	// Narrower than the default, which also takes Editor and PIE worlds, as the case table below
	// shows.
	bool DoesSupportWorldType(const EWorldType::Type WorldType) const override { return WorldType == EWorldType::Game; }
};
IMPLEMENT_UCLASS(UGameOnlySubsystem, "/Script/EngineTests", CLASS_None)
{
}

class ABeginPlayRecorder : public AActor
{
	DECLARE_UCLASS(ABeginPlayRecorder, AActor)
protected:
	void BeginPlay() override
	{
		Super::BeginPlay();
		Record("Actor BeginPlay");
	}
	void EndPlay(const EEndPlayReason::Type Reason) override
	{
		Super::EndPlay(Reason);
		Record("Actor EndPlay");
	}
};
IMPLEMENT_UCLASS(ABeginPlayRecorder, "/Script/EngineTests", CLASS_None)
{
}

class FWorldSubsystemTest : public ::testing::Test
{
protected:
	// The log is shared between tests, so entries left by an earlier one would break the exact
	// comparisons.
	void SetUp() override { Events().Reset(); }

	FProcessContext Process{"Worlds"};
	FProcessScope Scope{Process};
	FScenarioScope Scenario{"WorldSubsystems"};
};

TEST_F(FWorldSubsystemTest, CreatedOnlyForSupportedWorldTypes)
{
	struct FCase
	{
		EWorldType::Type Type;
		bool bDefault;
		bool bGameOnly;
	};
	const FCase Cases[] = {
		{EWorldType::None, false, false},
		{EWorldType::Game, true, true},
		{EWorldType::Editor, true, false},
		{EWorldType::PIE, true, false},
		{EWorldType::EditorPreview, false, false},
		{EWorldType::GamePreview, false, false},
		{EWorldType::GameRPC, false, false},
		{EWorldType::Inactive, false, false},
	};
	for (const FCase& Case : Cases)
	{
		// Names the world type in a failure message, since the checks are the same for each row.
		SCOPED_TRACE(LexToString(Case.Type));
		UWorld* World = UWorld::CreateWorld(Case.Type, nullptr, FURL("/Game/Maps/Test"));
		ASSERT_NE(World, nullptr);
		UDefaultWorldTypesSubsystem* Default = World->GetSubsystem<UDefaultWorldTypesSubsystem>();
		EXPECT_EQ(Default != nullptr, Case.bDefault);
		EXPECT_EQ(World->GetSubsystem<UGameOnlySubsystem>() != nullptr, Case.bGameOnly);
		if (Default)
		{
			EXPECT_EQ(Default->GetWorld(), World);
		}
		// Each world is cleaned up before the next is made, so none is left over for a test that
		// counts worlds.
		World->CleanupWorld();
	}
}

TEST_F(FWorldSubsystemTest, ToldOfBeginPlayBeforeActorsAndDeinitialisedAfterTheirEndPlay)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FURL("/Game/Maps/Test"));
	World->SpawnActor<ABeginPlayRecorder>();
	EXPECT_EQ(Events(), (TArray<FString>{"Worlds: Initialize DefaultWorldTypes"}));

	World->BeginPlay();
	// The second call must change nothing: the expected log holds a single OnWorldBeginPlay and a
	// single actor BeginPlay.
	World->BeginPlay();
	World->CleanupWorld();
	EXPECT_EQ(Events(), (TArray<FString>{
		"Worlds: Initialize DefaultWorldTypes",
		"Worlds: OnWorldBeginPlay own world",
		"Worlds: Actor BeginPlay",
		"Worlds: Actor EndPlay",
		"Worlds: Deinitialize DefaultWorldTypes",
	}));
	// After cleanup the world has dropped its subsystems, is no longer valid and has left the list
	// of worlds.
	EXPECT_EQ(World->GetSubsystem<UDefaultWorldTypesSubsystem>(), nullptr);
	EXPECT_FALSE(IsValid(World));
	EXPECT_EQ(UWorld::GetAllWorlds().Num(), 0);
}
