#include "OnlineIntegrationTestFixture.h"

#include "CommonUserSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserTags.h"
#include "GameplayTagContainerViewModel.h"
#include "MVVMGameSubsystem.h"
#include "MVVMTestProbe.h"
#include "MVVMViewModelCollection.h"
#include "NativeGameplayTags.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationState.h"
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
};

IMPLEMENT_UCLASS(UGameOnlineIntegrationSubsystem, "/Script/OnlineIntegrationTests", CLASS_None)
{
}

namespace
{
	const char* const TwoBackends =
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
		"+BackendIds=EpicBackend\n"
		"+BackendIds=SteamBackend\n"
		"[EpicBackend OnlineBackend]\n"
		"ServiceProviderName=Epic\n"
		"+MirrorSessionBackends=Steam\n"
		"[SteamBackend OnlineBackend]\n"
		"ServiceProviderName=Steam\n";

	FString Backends(std::initializer_list<std::pair<const char*, const char*>> IdsAndProviders)
	{
		FString Text("[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n");
		for (const auto& [Id, Provider] : IdsAndProviders)
		{
			Text += FString::Printf("+BackendIds=%s\n", Id);
		}
		for (const auto& [Id, Provider] : IdsAndProviders)
		{
			Text += FString::Printf("[%s OnlineBackend]\nServiceProviderName=%s\n", Id, Provider);
		}
		return Text;
	}
}

class OnlineIntegrationSubsystem : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		Cloud.AddProvider("Epic");
		Cloud.AddProvider("Steam");
		Cloud.AddProvider("Null");
	}

	UOnlineIntegrationSubsystem* Subsystem() const { return GetSubsystem<UOnlineIntegrationSubsystem>(); }
	UOnlineIntegrationState* State() const { return Subsystem()->GetOnlineIntegrationState(); }
};

TEST_F(OnlineIntegrationSubsystem, GameSubclassTakesItsPlace)
{
	StartProcess(TwoBackends);
	ASSERT_NE(Subsystem(), nullptr);
	EXPECT_EQ(Subsystem()->GetClass(), UGameOnlineIntegrationSubsystem::StaticClass());
	EXPECT_FALSE(GetDefault<UOnlineIntegrationSubsystem>()->ShouldCreateSubsystem(GetGameInstance()));
	EXPECT_TRUE(GetDefault<UGameOnlineIntegrationSubsystem>()->ShouldCreateSubsystem(GetGameInstance()));
	EXPECT_EQ(GetObjectsOfClass<UOnlineIntegrationSubsystem>().Num(), 1);
}

TEST_F(OnlineIntegrationSubsystem, StartUpCreatesBackendsInOrderAndPublishesTheState)
{
	StartProcess(TwoBackends);
	UOnlineIntegrationState* S = State();
	ASSERT_NE(S, nullptr);
	ASSERT_EQ(S->GetBackends().Num(), 2);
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
	const FCase Cases[] = {
		{"no backends", Backends({}), {}},
		{"one backend", Backends({{"A", "Epic"}}), {FName("A")}},
		{"three backends", Backends({{"A", "Epic"}, {"B", "Steam"}, {"C", "Null"}}), {FName("A"), FName("B"), FName("C")}},
		{"first fails", Backends({{"A", "Xbox"}, {"B", "Steam"}, {"C", "Epic"}}), {FName("B"), FName("C")}},
		{"unknown provider name", Backends({{"A", "NoSuchServices"}, {"B", "Epic"}}), {FName("B")}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FGameProcess& Process = StartProcess(Case.Config);
		UOnlineIntegrationState* S = State();
		ASSERT_NE(S, nullptr);
		TArray<FName> Names;
		for (UOnlineIntegrationBackend* Backend : S->GetBackends())
		{
			Names.Add(Backend->GetFName());
		}
		EXPECT_EQ(Names, Case.Expected);
		EXPECT_EQ(S->GetPlatformBackend(), Case.Expected.Num() > 0 ? S->GetBackendByIndex(0) : nullptr);
		EXPECT_EQ(S->GetExternalBackend(), Case.Expected.Num() > 1 ? S->GetBackendByIndex(1) : nullptr);
		EXPECT_EQ(S->GetBackendByIndex(-1), nullptr);
		EXPECT_EQ(S->GetBackendByIndex(Case.Expected.Num()), nullptr);
		Scope.reset();
		Simulation.RemoveProcess(Process.GetName());
	}
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to initialize 'Xbox' online backend"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to initialize backend A"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to initialize 'NoSuchServices' online backend"));
}

TEST_F(OnlineIntegrationSubsystem, NoBackendsMeansNoProviderBackend)
{
	StartProcess(Backends({}));
	for (EOnlineServices Type : {EOnlineServices::Null, EOnlineServices::Epic, EOnlineServices::Steam, EOnlineServices::None})
	{
		EXPECT_EQ(Subsystem()->GetServiceProviderBackend(Type), nullptr);
	}
}

TEST_F(OnlineIntegrationSubsystem, ProviderBackendIsTheFirstOfThatServicesType)
{
	StartProcess(Backends({{"A", "Steam"}, {"B", "Epic"}, {"C", "Epic"}}));
	EXPECT_EQ(Subsystem()->GetServiceProviderBackend(EOnlineServices::Epic)->GetFName(), FName("B"));
	EXPECT_EQ(Subsystem()->GetServiceProviderBackend(EOnlineServices::Steam)->GetFName(), FName("A"));
	EXPECT_EQ(Subsystem()->GetServiceProviderBackend(EOnlineServices::Xbox), nullptr);
	EXPECT_EQ(Subsystem()->GetBackendByName(FName("C"))->GetFName(), FName("C"));
	EXPECT_EQ(Subsystem()->GetBackendByName(FName("D")), nullptr);
	EXPECT_EQ(State()->GetBackendByProvider(FName("epic"))->GetFName(), FName("B"));
	EXPECT_EQ(State()->GetBackendByOnlineServiceType(EOnlineServices::Epic)->GetFName(), FName("B"));
	EXPECT_EQ(State()->GetBackendByOnlineServiceType(EOnlineServices::Null), nullptr);
	EXPECT_EQ(UOnlineIntegrationState::ConvertServiceEnumToServiceProviderString(EOnlineServices::Steam), FString("Steam"));
}

TEST_F(OnlineIntegrationSubsystem, BackendWithoutConnectivityStaysNotConnected)
{
	Cloud.SetInterfaces("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Connectivity);
	Cloud.FailCalls("Epic", "GetConnectionStatus", Errors::NoConnection(), 1);
	StartProcess(TwoBackends);
	ASSERT_EQ(State()->GetBackends().Num(), 2);
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to get connectivity interface for 'Steam' online backend"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error,
		FString::Printf("Failed to get initial connection status for 'Epic' online backend due to '%s'", *Errors::NoConnection().GetLogString())));
}

TEST_F(OnlineIntegrationSubsystem, ConfiguredBackendTraitsAreReplacedByTheDefaults)
{
	FString Config = Backends({{"A", "Epic"}});
	Config += "BackendTraits=(GameplayTags=((TagName=\"Test.Trait.Other\")))\n";
	Config += "+DefaultBackendTraits=(TagName=\"Test.Trait.Parent.Child\")\n";
	StartProcess(Config);
	UOnlineIntegrationBackend* Backend = State()->GetPlatformBackend();
	ASSERT_NE(Backend, nullptr);
	EXPECT_FALSE(Backend->GetBackendTraits().HasTag(TAG_Test_Trait_Other));
	EXPECT_TRUE(Backend->HasTraitTag(TAG_Test_Trait_Child));
	// A parent of a trait is in the container but is not a trait of its own.
	const FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.Trait.Parent"));
	EXPECT_TRUE(Backend->GetBackendTraits().HasTag(Parent));
	EXPECT_FALSE(Backend->HasTraitTag(Parent));
	FGameplayTagContainer Owned;
	Backend->GetOwnedGameplayTags(Owned);
	EXPECT_TRUE(Backend->HasMatchingGameplayTag(Parent));
}

TEST_F(OnlineIntegrationSubsystem, TraitTagEditsNotifyAsTheRulesSay)
{
	StartProcess(Backends({{"A", "Epic"}}));
	UOnlineIntegrationBackend* Backend = State()->GetPlatformBackend();
	FFieldNotificationProbe Probe(Backend);
	const FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.Trait.Parent"));

	Backend->AddTraitTag(TAG_Test_Trait_Child);
	EXPECT_EQ(Probe.Count("BackendTraits"), 1);
	Backend->AddTraitTag(TAG_Test_Trait_Child);
	EXPECT_EQ(Probe.Count("BackendTraits"), 1);
	// Present only as a parent: added as a trait of its own.
	Backend->AddTraitTag(Parent);
	EXPECT_TRUE(Backend->HasTraitTag(Parent));
	EXPECT_EQ(Probe.Count("BackendTraits"), 2);
	// An invalid tag adds nothing but still notifies.
	Backend->AddTraitTag(FGameplayTag());
	EXPECT_EQ(Probe.Count("BackendTraits"), 3);
	Backend->ClearTraitTag(TAG_Test_Trait_Other);
	Backend->ClearTraitTag(FGameplayTag());
	EXPECT_EQ(Probe.Count("BackendTraits"), 3);
	Backend->ClearTraitTag(TAG_Test_Trait_Child);
	EXPECT_FALSE(Backend->HasTraitTag(TAG_Test_Trait_Child));
	EXPECT_EQ(Probe.Count("BackendTraits"), 4);
}

TEST_F(OnlineIntegrationSubsystem, SetConnectionStatusAlwaysBroadcastsButNotifiesOnlyChanges)
{
	StartProcess(Backends({{"A", "Epic"}}));
	auto* Backend = Cast<UOnlineIntegrationBackendPrivate>(State()->GetPlatformBackend());
	ASSERT_NE(Backend, nullptr);
	FFieldNotificationProbe Probe(Backend);
	TArray<EOnlineBackendConnectionStatus> Broadcasts;
	Backend->OnConnectionStatusChanged.AddLambda([&](UOnlineIntegrationBackend* Source, EOnlineBackendConnectionStatus Status)
	{
		EXPECT_EQ(Source, Backend);
		// The field is set before the broadcast that announces it.
		EXPECT_EQ(Source->GetConnectionStatus(), Status);
		Broadcasts.Add(Status);
	});
	Backend->SetConnectionStatus(EOnlineBackendConnectionStatus::Connected);
	EXPECT_EQ(Probe.Count("ConnectionStatus"), 0);
	Backend->SetConnectionStatus(EOnlineBackendConnectionStatus::NotConnected);
	EXPECT_EQ(Probe.Count("ConnectionStatus"), 1);
	EXPECT_EQ(Broadcasts, (TArray<EOnlineBackendConnectionStatus>{EOnlineBackendConnectionStatus::Connected, EOnlineBackendConnectionStatus::NotConnected}));
}

TEST_F(OnlineIntegrationSubsystem, PlatformTraitsBecomeTagsWithParents)
{
	FString Config = Backends({});
	Config += "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n+PlatformTraits=(TagName=\"Test.Trait.Parent.Child\")\n";
	StartProcess(Config);
	const FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.Trait.Parent"));
	EXPECT_TRUE(Subsystem()->HasTraitTag(TAG_Test_Trait_Child));
	EXPECT_TRUE(Subsystem()->HasTraitTag(Parent));
	EXPECT_FALSE(Subsystem()->HasTraitTag(FGameplayTag()));
	EXPECT_TRUE(State()->GetTagContainer()->HasTag(Parent));
	EXPECT_TRUE(State()->GetTagContainer()->HasTagExact(TAG_Test_Trait_Child));
	EXPECT_TRUE(Subsystem()->ShouldWaitForStartInput());
}

TEST_F(OnlineIntegrationSubsystem, SingleOnlineUserPlatformDoesNotWaitForStartInput)
{
	FString Config = Backends({});
	Config += "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n+PlatformTraits=(TagName=\"Platform.Trait.SingleOnlineUser\")\n";
	StartProcess(Config);
	EXPECT_FALSE(Subsystem()->ShouldWaitForStartInput());
	EXPECT_EQ(Subsystem()->GetUserManager(), GetSubsystem<UCommonUserSubsystem>());
	EXPECT_NE(Subsystem()->GetUserManager(), nullptr);
	EXPECT_NE(Subsystem()->GetSessionManager(), nullptr);
}

TEST_F(OnlineIntegrationSubsystem, SessionDefinitionsLoadInOrderAndFailuresAreSkipped)
{
	FScopedTempDirectory Game;
	Game.WriteFile("Config/DefaultEngine.ini", Backends({}) +
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
		"+SessionDefinitions=/Game/Sessions/Coop.Coop\n"
		"+SessionDefinitions=/Game/Sessions/Missing.Missing\n"
		"+SessionDefinitions=/Game/Sessions/NotADefinition.NotADefinition\n"
		".SessionDefinitions=/Game/Sessions/Coop.Coop\n"
		"+SessionDefinitions=/Game/Sessions/Versus.Versus\n");
	Game.WriteFile("Content/Sessions/Coop.asset", "Class=/Script/OnlineIntegration.SessionDefinition\nHostingBackend=Epic\n");
	Game.WriteFile("Content/Sessions/Versus.asset", "Class=SessionDefinition\nbCreateMirrorSessions=true\n");
	Game.WriteFile("Content/Sessions/NotADefinition.asset", "Class=/Script/OnlineIntegration.GameplayTagContainerViewModel\n");
	FGameProcessParams Params;
	Params.GameFolder = Game.GetPath();
	FGameProcess& Process = Simulation.AddProcess(Params);
	Scope = std::make_unique<FProcessScope>(Process.GetContext());

	const TArray<TObjectPtr<USessionDefinition>>& Definitions = State()->GetSessionDefinitions();
	ASSERT_EQ(Definitions.Num(), 3);
	EXPECT_EQ(Definitions[0]->GetHostingBackend(), FName("Epic"));
	// The same asset listed twice is added twice.
	EXPECT_EQ(Definitions[1].Get(), Definitions[0].Get());
	EXPECT_TRUE(Definitions[2]->ShouldCreateMirrorSessions());
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to load session definition /Game/Sessions/Missing.Missing"));
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "Failed to load session definition /Game/Sessions/NotADefinition.NotADefinition"));
	EXPECT_EQ(State()->GetDefaultSessionDefinition(), Definitions[0].Get());
	EXPECT_EQ(State()->GetSessionDefinitionByName(FName("VERSUS")), Definitions[2].Get());
	EXPECT_EQ(State()->GetSessionDefinitionByName(FName("Ranked")), nullptr);
}

TEST_F(OnlineIntegrationSubsystem, DefaultSessionDefinitionOfAnEmptyListIsNull)
{
	StartProcess(Backends({}));
	EXPECT_EQ(State()->GetDefaultSessionDefinition(), nullptr);
	EXPECT_TRUE(Log.Contains(FName("LogOnlineIntegration"), ELogVerbosity::Error, "GetDefaultSessionDefinition: no session definition is loaded"));
}
