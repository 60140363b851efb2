/*
 * Checks how the integration subsystem turns configuration into backends, trait tags and session
 * definitions, and publishes them through its state object. The fixture registers fake cloud
 * providers, each test writes its config and starts a host, and the results are read from the
 * subsystem, the state and the log. A game subclass stands in for the module's subsystem
 * throughout and records each backend's connection status as start-up left it. Providers and
 * injected failures must be in place before the host starts, because the backends are created
 * during start-up.
 */
#include "OnlineIntegrationSubsystem.h"

#include "CommonUserSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserTags.h"
#include "GameplayTagContainerViewModel.h"
#include "MVVMGameSubsystem.h"
#include "MVVMViewModelCollection.h"
#include "NativeGameplayTags.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "SessionDefinition.h"
#include "CoreTestSupport/ScopedTempDirectory.h"
#include "UObject/AssetRegistry.h"

using namespace UE::Online;

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Trait_Child, "Test.Trait.Parent.Child");
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Trait_Other, "Test.Trait.Other");

// The game's own subsystem: with it registered, it replaces the module's in every game instance
// of this test program.
class UGameOnlineIntegrationSubsystem : public UOnlineIntegrationSubsystem
{
	DECLARE_UCLASS(UGameOnlineIntegrationSubsystem, UOnlineIntegrationSubsystem)
public:
	void Initialize(FSubsystemCollectionBase& Collection) override
	{
		// The backends exist only once the base class has run, so the recording has to follow it.
		Super::Initialize(Collection);
		// What the start-up itself made of each backend's connection, before the user subsystem
		// reads it again.
		for (UOnlineIntegrationBackend* Backend : GetOnlineIntegrationState()->GetBackends())
		{
			ConnectionAtStartUp.Add(Backend->GetFName(), Backend->GetConnectionStatus());
		}
	}

	// Status of each backend by name, taken at the end of Initialize. A test cannot read this
	// later from the backend, whose status may have been refreshed by then.
	TMap<FName, EOnlineBackendConnectionStatus> ConnectionAtStartUp;
};

IMPLEMENT_UCLASS(UGameOnlineIntegrationSubsystem, "/Script/OnlineIntegrationTests", CLASS_None)
{
}

namespace
{
	FBackendConfig TwoBackends()
	{
		// BackendLine applies to the backend added just before it, so the Steam mirror setting
		// belongs to EpicBackend and not to SteamBackend.
		return FBackendConfig().Backend("EpicBackend", "Epic").BackendLine("+MirrorSessionBackends=Steam").Backend("SteamBackend", "Steam");
	}
}

class OnlineIntegrationSubsystem : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		// Providers that backends can be created from. Xbox is left out, which lets a test use it
		// as a backend that fails to initialise.
		Cloud.AddProvider("Epic");
		Cloud.AddProvider("Steam");
		Cloud.AddProvider("Null");
	}

	UOnlineIntegrationSubsystem* Subsystem() const { return Host().Integration(); }
};

TEST_F(OnlineIntegrationSubsystem, GameSubclassTakesItsPlace)
{
	StartHost(TwoBackends().ToString()).Enter();
	ASSERT_NE(Subsystem(), nullptr);
	EXPECT_EQ(Subsystem()->GetClass(), UGameOnlineIntegrationSubsystem::StaticClass());
	// Asked on the class default objects: the base class steps aside because a subclass exists,
	// and the subclass accepts. Without the first answer both would be created.
	EXPECT_FALSE(GetDefault<UOnlineIntegrationSubsystem>()->ShouldCreateSubsystem(GetGameInstance()));
	EXPECT_TRUE(GetDefault<UGameOnlineIntegrationSubsystem>()->ShouldCreateSubsystem(GetGameInstance()));
	EXPECT_EQ(GetObjectsOfClass<UOnlineIntegrationSubsystem>().Num(), 1);
}

TEST_F(OnlineIntegrationSubsystem, StartUpCreatesBackendsInOrderAndPublishesTheState)
{
	StartHost(TwoBackends().ToString()).Enter();
	UOnlineIntegrationState* S = State();
	ASSERT_NE(S, nullptr);
	ASSERT_EQ(S->GetBackends().Num(), 2);
	// The order in the config decides the roles: the first backend is the platform one and the
	// second the external one.
	EXPECT_EQ(S->GetPlatformBackend()->GetFName(), FName("EpicBackend"));
	EXPECT_EQ(S->GetExternalBackend()->GetFName(), FName("SteamBackend"));
	EXPECT_EQ(S->GetPlatformBackend()->GetOuter(), Subsystem());
	EXPECT_EQ(S->GetOuter(), Subsystem());
	EXPECT_TRUE(S->GetPlatformBackend()->GetMirrorSessionBackends().Contains(FName("Steam")));
	EXPECT_EQ(S->GetPlatformBackend()->GetConnectionStatus(), EOnlineBackendConnectionStatus::Connected);
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Log, "Initialized 'Epic' online backend"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Log, "Initialized 'Steam' online backend"));

	UMVVMGameSubsystem* ViewModels = GetSubsystem<UMVVMGameSubsystem>();
	ASSERT_NE(ViewModels, nullptr);
	// The view model collection looks entries up by class and name together, so both must match
	// what the subsystem registered.
	FMVVMViewModelContext Context;
	Context.ContextClass = UOnlineIntegrationState::StaticClass();
	Context.ContextName = FName("OnlineIntegration");
	EXPECT_EQ(ViewModels->GetViewModelCollection()->FindViewModelInstance(Context), S);
}

TEST_F(OnlineIntegrationSubsystem, PlatformAndExternalBackendsAreTheFirstTwoThatInitialise)
{
	struct FCase
	{
		const char* Name;
		FString Config;
		TArray<FName> Expected;
	};
	// Roles go by position among the backends that initialised, not by position in the config. In
	// "first fails", A asks for the unregistered Xbox provider, so B becomes the platform backend
	// and C the external one.
	const FCase Cases[] = {
		{"no backends", FBackendConfig().ToString(), {}},
		{"one backend", FBackendConfig().Backend("A", "Epic").ToString(), {FName("A")}},
		{"three backends", FBackendConfig().Backend("A", "Epic").Backend("B", "Steam").Backend("C", "Null").ToString(), {FName("A"), FName("B"), FName("C")}},
		{"first fails", FBackendConfig().Backend("A", "Xbox").Backend("B", "Steam").Backend("C", "Epic").ToString(), {FName("B"), FName("C")}},
		{"unknown provider name", FBackendConfig().Backend("A", "NoSuchServices").Backend("B", "Epic").ToString(), {FName("B")}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTestProcess& Game = StartHost(Case.Config).Enter();
		UOnlineIntegrationState* S = State();
		ASSERT_NE(S, nullptr);
		TArray<FName> Names;
		for (UOnlineIntegrationBackend* Backend : S->GetBackends())
		{
			Names.Add(Backend->GetFName());
		}
		EXPECT_EQ(Names, Case.Expected);
		// With no backend both roles are null; with one, only the platform role is filled.
		EXPECT_EQ(S->GetPlatformBackend(), Case.Expected.Num() > 0 ? S->GetBackendByIndex(0) : nullptr);
		EXPECT_EQ(S->GetExternalBackend(), Case.Expected.Num() > 1 ? S->GetBackendByIndex(1) : nullptr);
		// Indices just outside the range, -1 and the number of backends, give null instead of
		// failing an assertion.
		EXPECT_EQ(S->GetBackendByIndex(-1), nullptr);
		EXPECT_EQ(S->GetBackendByIndex(Case.Expected.Num()), nullptr);
		// Each case needs its own start-up, so this process ends before the next config is used.
		StopProcess(Game);
	}
	// Checked after the loop, as the log still holds the errors from the earlier cases.
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to initialize 'Xbox' online backend"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to initialize backend A"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to initialize 'NoSuchServices' online backend"));
}

TEST_F(OnlineIntegrationSubsystem, NoBackendsMeansNoProviderBackend)
{
	StartHost(FBackendConfig().ToString()).Enter();
	// With no backend configured, the lookup must give null even for Null and None rather than
	// fall back to some backend.
	for (EOnlineServices Type : {EOnlineServices::Null, EOnlineServices::Epic, EOnlineServices::Steam, EOnlineServices::None})
	{
		EXPECT_EQ(Subsystem()->GetServiceProviderBackend(Type), nullptr);
	}
}

TEST_F(OnlineIntegrationSubsystem, ProviderBackendIsTheFirstOfThatServicesType)
{
	StartHost(FBackendConfig().Backend("A", "Steam").Backend("B", "Epic").Backend("C", "Epic").ToString()).Enter();
	// B and C both use Epic, and the earlier one wins. C can still be reached by its own name.
	EXPECT_EQ(Subsystem()->GetServiceProviderBackend(EOnlineServices::Epic)->GetFName(), FName("B"));
	EXPECT_EQ(Subsystem()->GetServiceProviderBackend(EOnlineServices::Steam)->GetFName(), FName("A"));
	EXPECT_EQ(Subsystem()->GetServiceProviderBackend(EOnlineServices::Xbox), nullptr);
	EXPECT_EQ(Subsystem()->GetBackendByName(FName("C"))->GetFName(), FName("C"));
	EXPECT_EQ(Subsystem()->GetBackendByName(FName("D")), nullptr);
	// FName comparison ignores case, so "epic" finds the provider configured as "Epic".
	EXPECT_EQ(State()->GetBackendByProvider(FName("epic"))->GetFName(), FName("B"));
	EXPECT_EQ(State()->GetBackendByOnlineServiceType(EOnlineServices::Epic)->GetFName(), FName("B"));
	EXPECT_EQ(State()->GetBackendByOnlineServiceType(EOnlineServices::Null), nullptr);
	EXPECT_EQ(UOnlineIntegrationState::ConvertServiceEnumToServiceProviderString(EOnlineServices::Steam), FString("Steam"));
}

TEST_F(OnlineIntegrationSubsystem, BackendWithoutConnectivityStaysNotConnected)
{
	// Steam loses just its connectivity interface, while Epic keeps it but has one status read
	// fail. The two take different error paths to the same NotConnected result.
	Cloud.SetInterfaces("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Connectivity);
	Cloud.FailCalls("Epic", "GetConnectionStatus", Errors::NoConnection(), 1);
	StartHost(TwoBackends().Backend("NullBackend", "Null").ToString()).Enter();
	ASSERT_EQ(State()->GetBackends().Num(), 3);
	// Neither a missing interface nor a failed read counts as connected; a read that works does.
	const TMap<FName, EOnlineBackendConnectionStatus>& AtStartUp = Cast<UGameOnlineIntegrationSubsystem>(Subsystem())->ConnectionAtStartUp;
	// NullBackend is the control: its read works, so it shows that NotConnected is not simply what
	// every backend starts with.
	const TPair<const char*, EOnlineBackendConnectionStatus> Expected[] = {
		{"SteamBackend", EOnlineBackendConnectionStatus::NotConnected},
		{"EpicBackend", EOnlineBackendConnectionStatus::NotConnected},
		{"NullBackend", EOnlineBackendConnectionStatus::Connected},
	};
	for (const auto& [Name, Status] : Expected)
	{
		SCOPED_TRACE(Name);
		const EOnlineBackendConnectionStatus* AtStart = AtStartUp.Find(FName(Name));
		ASSERT_NE(AtStart, nullptr);
		EXPECT_EQ(static_cast<int32>(*AtStart), static_cast<int32>(Status));
	}
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to get connectivity interface for 'Steam' online backend"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error,
		FString::Printf("Failed to get initial connection status for 'Epic' online backend due to '%s'", *Errors::NoConnection().GetLogString())));
}

TEST_F(OnlineIntegrationSubsystem, PlatformTraitsBecomeTagsWithParents)
{
	StartHost(FBackendConfig().SubsystemLine("+PlatformTraits=(TagName=\"Test.Trait.Parent.Child\")").ToString()).Enter();
	// Only the child is configured; the parent is known to the tag manager because registering a
	// child registers its parents.
	const FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.Trait.Parent"));
	EXPECT_TRUE(Subsystem()->HasTraitTag(TAG_Test_Trait_Child));
	// Platform traits match through the hierarchy, unlike HasTraitTag on a backend, which wants
	// the tag itself.
	EXPECT_TRUE(Subsystem()->HasTraitTag(Parent));
	EXPECT_FALSE(Subsystem()->HasTraitTag(FGameplayTag()));
	EXPECT_TRUE(State()->GetTagContainer()->HasTag(Parent));
	EXPECT_TRUE(State()->GetTagContainer()->HasTagExact(TAG_Test_Trait_Child));
	// The single-user trait is not configured here, so start input is waited for; the next test
	// adds that trait and expects the opposite.
	EXPECT_TRUE(Subsystem()->ShouldWaitForStartInput());
}

TEST_F(OnlineIntegrationSubsystem, SingleOnlineUserPlatformDoesNotWaitForStartInput)
{
	StartHost(FBackendConfig().SubsystemLine("+PlatformTraits=(TagName=\"Platform.Trait.SingleOnlineUser\")").ToString()).Enter();
	EXPECT_FALSE(Subsystem()->ShouldWaitForStartInput());
	EXPECT_EQ(Subsystem()->GetUserManager(), GetSubsystem<UCommonUserSubsystem>());
	EXPECT_NE(Subsystem()->GetUserManager(), nullptr);
	EXPECT_NE(Subsystem()->GetSessionManager(), nullptr);
}

TEST_F(OnlineIntegrationSubsystem, SessionDefinitionsLoadInOrderAndFailuresAreSkipped)
{
	FScopedTempDirectory Game;
	// In config syntax "+" adds a value only if it is not there yet, while "." adds it regardless.
	// The second Coop line therefore uses "." to get a real duplicate into the list.
	Game.WriteFile("Config/DefaultEngine.ini", FBackendConfig().ToString() +
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
		"+SessionDefinitions=/Game/Sessions/Coop.Coop\n"
		"+SessionDefinitions=/Game/Sessions/Missing.Missing\n"
		"+SessionDefinitions=/Game/Sessions/NotADefinition.NotADefinition\n"
		".SessionDefinitions=/Game/Sessions/Coop.Coop\n"
		"+SessionDefinitions=/Game/Sessions/Versus.Versus\n");
	// The class is given as a full path here and as a short name for Versus, and both must
	// resolve.
	Game.WriteFile("Content/Sessions/Coop.asset", "Class=/Script/OnlineIntegration.SessionDefinition\nHostingBackend=Epic\n");
	Game.WriteFile("Content/Sessions/Versus.asset", "Class=SessionDefinition\nbCreateMirrorSessions=true\n");
	// This asset exists but has another class, so it must be rejected just as Missing is, which
	// has no file at all.
	Game.WriteFile("Content/Sessions/NotADefinition.asset", "Class=/Script/OnlineIntegration.GameplayTagContainerViewModel\n");
	FGameProcessParams Params;
	// Points the process at the temporary folder, so both the config and the assets written above
	// are read from there.
	Params.GameFolder = Game.GetPath();
	StartProcess(Params).Enter();

	const TArray<TObjectPtr<USessionDefinition>>& Definitions = State()->GetSessionDefinitions();
	// Five entries are listed and two fail, leaving Coop, Coop, Versus in that order with no null
	// gaps.
	ASSERT_EQ(Definitions.Num(), 3);
	EXPECT_EQ(Definitions[0]->GetHostingBackend(), FName("Epic"));
	// The same asset listed twice is added twice.
	EXPECT_EQ(Definitions[1].Get(), Definitions[0].Get());
	EXPECT_TRUE(Definitions[2]->ShouldCreateMirrorSessions());
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to load session definition /Game/Sessions/Missing.Missing"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to load session definition /Game/Sessions/NotADefinition.NotADefinition"));
	// The default is the first definition that loaded.
	EXPECT_EQ(State()->GetDefaultSessionDefinition(), Definitions[0].Get());
	// Names are compared without regard to case, so "VERSUS" finds Versus, at index 2 because of
	// the duplicate.
	EXPECT_EQ(State()->GetSessionDefinitionByName(FName("VERSUS")), Definitions[2].Get());
	EXPECT_EQ(State()->GetSessionDefinitionByName(FName("Ranked")), nullptr);
}

TEST_F(OnlineIntegrationSubsystem, DefaultSessionDefinitionOfAnEmptyListIsNull)
{
	StartHost(FBackendConfig().ToString()).Enter();
	EXPECT_EQ(State()->GetDefaultSessionDefinition(), nullptr);
	// An empty list gives null and also logs an error, so a caller has to be ready for null.
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "GetDefaultSessionDefinition: no session definition is loaded"));
}
