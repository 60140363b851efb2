/*
 * Tests how a game instance's subsystem collection picks, orders, connects and tears down its
 * subsystems. A test calls MakeGameInstance, which sets the global Scenario before Init, and the
 * ShouldCreateSubsystem overrides read that value to decide whether to take part. The subsystems
 * report back through Events, DependencyResult and bDependencyAsked, which SetUp clears and the
 * test bodies compare with the expected order. TearDown puts Scenario back to None, so these
 * subsystems stay out of game instances made later in the run.
 */
#include "EngineTestSupport.h"
#include "Engine/GameInstance.h"
#include "EngineLogs.h"
#include "Subsystems/GameInstanceSubsystem.h"

#include <gtest/gtest.h>

// Test subsystems are registered for the whole run; each takes part only in the scenario that
// enables it, so other suites' game instances never see them.
namespace SubsystemTests
{
	enum class EScenario
	{
		None,
		Replacement,
		Cycle,
	};
	EScenario Scenario = EScenario::None;
	TArray<FString> Events;
	// Non-owning: it is compared while the instance is still running and is not kept alive by this
	// pointer.
	USubsystem* DependencyResult = nullptr;
	bool bDependencyAsked = false;
}

using namespace SubsystemTests;

// Stands back when a class derives directly from it, so that subclass takes its place.
class UReplaceableSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UReplaceableSubsystem, UGameInstanceSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override
	{
		if (Scenario != EScenario::Replacement)
		{
			return false;
		}
		// The false limits the search to direct subclasses. For UReplaceableSubsystem the list
		// holds UReplacingSubsystem, so it declines; for UReplacingSubsystem, which inherits this
		// method, the list is empty, so it accepts.
		TArray<UClass*> Derived;
		GetDerivedClasses(GetClass(), Derived, false);
		return Derived.IsEmpty();
	}
	// The name comes from the runtime class and has no U prefix, so the subclass reports "Init
	// ReplacingSubsystem" through this inherited body.
	void Initialize(FSubsystemCollectionBase& Collection) override { Events.Add("Init " + GetClass()->GetName()); }
	void Deinitialize() override { Events.Add("Deinit " + GetClass()->GetName()); }
};

class UReplacingSubsystem : public UReplaceableSubsystem
{
	DECLARE_UCLASS(UReplacingSubsystem, UReplaceableSubsystem)
};

class UDependentSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UDependentSubsystem, UGameInstanceSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return Scenario == EScenario::Replacement; }
	void Initialize(FSubsystemCollectionBase& Collection) override
	{
		// The two events bracket the dependency call. A dependency started by that call logs its
		// own Init between them, which is what the test looks for.
		Events.Add("Begin UDependentSubsystem");
		DependencyResult = Collection.InitializeDependency<UReplaceableSubsystem>();
		Events.Add("Init UDependentSubsystem");
	}
	void Deinitialize() override
	{
		// Peers are still reachable while the collection shuts down.
		bDependencyAsked = GetGameInstance()->GetSubsystem<UReplaceableSubsystem>() != nullptr;
		Events.Add("Deinit UDependentSubsystem");
	}
};

// The dependent registers first, so only its declared dependency makes the other start first.
IMPLEMENT_UCLASS(UDependentSubsystem, "/Script/EngineTests", CLASS_None)
{
}
IMPLEMENT_UCLASS(UReplaceableSubsystem, "/Script/EngineTests", CLASS_None)
{
}
IMPLEMENT_UCLASS(UReplacingSubsystem, "/Script/EngineTests", CLASS_None)
{
}

// Accepts creation in both active scenarios, so when a lookup returns null it is CLASS_Abstract
// that kept it out and not its own answer.
class UAbstractTestSubsystem : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UAbstractTestSubsystem, UGameInstanceSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return Scenario != EScenario::None; }
};
IMPLEMENT_UCLASS(UAbstractTestSubsystem, "/Script/EngineTests", CLASS_Abstract)
{
}

class UCycleSubsystemB;

class UCycleSubsystemA : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCycleSubsystemA, UGameInstanceSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return Scenario == EScenario::Cycle; }
	void Initialize(FSubsystemCollectionBase& Collection) override;
	// Stays null when the collection refuses the request, which lets the test tell which side of
	// the cycle started first.
	USubsystem* Peer = nullptr;
};

class UCycleSubsystemB : public UGameInstanceSubsystem
{
	DECLARE_UCLASS(UCycleSubsystemB, UGameInstanceSubsystem)
public:
	bool ShouldCreateSubsystem(UObject* Outer) const override { return Scenario == EScenario::Cycle; }
	void Initialize(FSubsystemCollectionBase& Collection) override { Peer = Collection.InitializeDependency<UCycleSubsystemA>(); }
	USubsystem* Peer = nullptr;
};

// The body waits until UCycleSubsystemB is a complete type, because that class is the template
// argument of the call.
void UCycleSubsystemA::Initialize(FSubsystemCollectionBase& Collection)
{
	Peer = Collection.InitializeDependency<UCycleSubsystemB>();
}

IMPLEMENT_UCLASS(UCycleSubsystemA, "/Script/EngineTests", CLASS_None)
{
}
IMPLEMENT_UCLASS(UCycleSubsystemB, "/Script/EngineTests", CLASS_None)
{
}

class FSubsystemCollectionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Events.Reset();
		DependencyResult = nullptr;
		bDependencyAsked = false;
	}
	void TearDown() override { Scenario = EScenario::None; }

	UGameInstance* MakeGameInstance(EScenario InScenario)
	{
		// Must come before Init, which creates the subsystems and so asks each one whether it
		// wants to exist.
		Scenario = InScenario;
		GameInstance.Reset(NewObject<UGameInstance>());
		GameInstance->Init();
		return GameInstance.Get();
	}

	// Members are destroyed in reverse order: the game instance reference goes first, then the
	// scope, then the process context they both rely on.
	FProcessContext Process{"SubsystemTest"};
	FProcessScope Scope{Process};
	TStrongObjectPtr<UGameInstance> GameInstance;
};

TEST_F(FSubsystemCollectionTest, DirectSubclassReplacesBaseAndDependenciesStartFirst)
{
	UGameInstance* Instance = MakeGameInstance(EScenario::Replacement);

	UReplaceableSubsystem* Found = Instance->GetSubsystem<UReplaceableSubsystem>();
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found->GetClass(), UReplacingSubsystem::StaticClass());
	// Asking by the base or by the subclass has to lead to the same single object.
	EXPECT_EQ(Instance->GetSubsystem<UReplacingSubsystem>(), Found);
	EXPECT_EQ(Instance->GetSubsystemArray<UReplaceableSubsystem>().Num(), 1);
	EXPECT_EQ(DependencyResult, Found);
	EXPECT_EQ(Found->GetGameInstance(), Instance);
	EXPECT_EQ(Instance->GetSubsystem<UAbstractTestSubsystem>(), nullptr);

	const int32 DependentBegin = Events.Find(FString("Begin UDependentSubsystem"));
	const int32 ReplacingInit = Events.Find(FString("Init ReplacingSubsystem"));
	const int32 DependentInit = Events.Find(FString("Init UDependentSubsystem"));
	// A missing event gives INDEX_NONE, which is -1 and would pass as an early position in a
	// less-than check.
	ASSERT_NE(ReplacingInit, INDEX_NONE);
	EXPECT_LT(DependentBegin, ReplacingInit);
	EXPECT_LT(ReplacingInit, DependentInit);
	EXPECT_EQ(Events.Find(FString("Init ReplaceableSubsystem")), INDEX_NONE);

	// Drops the start-up events so that the next comparison sees shutdown only. Shutdown runs in
	// reverse: the dependency finished starting first and is the last to stop.
	Events.Reset();
	Instance->Shutdown();
	EXPECT_EQ(Events, (TArray<FString>{"Deinit UDependentSubsystem", "Deinit ReplacingSubsystem"}));
	EXPECT_TRUE(bDependencyAsked);
	EXPECT_EQ(Instance->GetSubsystem<UReplaceableSubsystem>(), nullptr);
	EXPECT_FALSE(IsValid(Found));
}

TEST_F(FSubsystemCollectionTest, DependencyCycleIsRefused)
{
	// The capture must exist before the instance is made, because the refusal is logged during
	// Init.
	FLogCapture Capture;
	UGameInstance* Instance = MakeGameInstance(EScenario::Cycle);

	UCycleSubsystemA* A = Instance->GetSubsystem<UCycleSubsystemA>();
	UCycleSubsystemB* B = Instance->GetSubsystem<UCycleSubsystemB>();
	ASSERT_NE(A, nullptr);
	ASSERT_NE(B, nullptr);
	// The one that started first got its peer; the peer's request back was refused.
	EXPECT_TRUE((A->Peer == B && B->Peer == nullptr) || (B->Peer == A && A->Peer == nullptr));
	// The side that has its peer is the one that started first, and its name is in the message. If
	// A starts, it asks for B, B asks for A, and A is reported as still initialising.
	const FString Refused = A->Peer ? "InitializeDependency: CycleSubsystemA is still initialising; dependency cycle refused"
									: "InitializeDependency: CycleSubsystemB is still initialising; dependency cycle refused";
	EXPECT_TRUE(Capture.Contains(FName("LogSubsystemCollection"), ELogVerbosity::Error, Refused));
	Instance->Shutdown();
}

TEST_F(FSubsystemCollectionTest, InitializeDependencyOutsideInitializationIsRefused)
{
	UGameInstance* Instance = MakeGameInstance(EScenario::Replacement);
	// A collection tied to no game instance and never initialised, so a request to it falls
	// outside any initialisation. The scenario would allow the class, so the refusal is about
	// timing.
	struct FProbe : FSubsystemCollection<UGameInstanceSubsystem>
	{
	} Probe;
	FLogCapture Capture;
	EXPECT_EQ(Probe.InitializeDependency<UReplaceableSubsystem>(), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogSubsystemCollection"), ELogVerbosity::Error,
		"InitializeDependency: ReplaceableSubsystem asked for outside the initialisation of the GameInstanceSubsystem collection"));
	Instance->Shutdown();
}
