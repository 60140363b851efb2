/*
 * Checks the trait tags and connection status of a backend created from configuration. Each test
 * starts a host with one Epic backend and takes it from the state as the platform backend. The
 * first test covers how configured traits and tag parents are treated; the other two attach a
 * field notification probe and count which edits are announced.
 */
#include "OnlineIntegrationBackend.h"

#include "GameplayTagContainerViewModel.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "NativeGameplayTags.h"
#include "OnlineIntegrationBackendPrivate.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"

// Defining the child also registers its parents, which is why the tests can request
// Test.BackendTrait.Parent by name without defining it.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_BackendTrait_Child, "Test.BackendTrait.Parent.Child");
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_BackendTrait_Other, "Test.BackendTrait.Other");

class OnlineIntegrationBackend : public FOnlineIntegrationTest
{
};

TEST_F(OnlineIntegrationBackend, ConfiguredBackendTraitsAreReplacedByTheDefaults)
{
	// Two sources compete here: BackendTraits names Other and DefaultBackendTraits names
	// Parent.Child. Only the default may be left on the created backend.
	StartHost(FBackendConfig()
			.Backend("A", "Epic")
			.BackendLine("BackendTraits=(GameplayTags=((TagName=\"Test.BackendTrait.Other\")))")
			.BackendLine("+DefaultBackendTraits=(TagName=\"Test.BackendTrait.Parent.Child\")"))
		.Enter();
	UOnlineIntegrationBackend* Backend = State()->GetPlatformBackend();
	ASSERT_NE(Backend, nullptr);
	EXPECT_FALSE(Backend->GetBackendTraits().HasTag(TAG_Test_BackendTrait_Other));
	EXPECT_TRUE(Backend->HasTraitTag(TAG_Test_BackendTrait_Child));
	// A parent of a trait is in the container but is not a trait of its own.
	const FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.BackendTrait.Parent"));
	EXPECT_TRUE(Backend->GetBackendTraits().HasTag(Parent));
	EXPECT_FALSE(Backend->HasTraitTag(Parent));
	// The owned tags are the traits, added to what the container already held.
	FGameplayTagContainer Owned(TAG_Test_BackendTrait_Other);
	Backend->GetOwnedGameplayTags(Owned);
	// Other was there before and Child is appended, giving 2. Parent is not counted, as it is only
	// implied by Child.
	EXPECT_EQ(Owned.Num(), 2);
	EXPECT_TRUE(Owned.HasTagExact(TAG_Test_BackendTrait_Child));
	EXPECT_TRUE(Owned.HasTagExact(TAG_Test_BackendTrait_Other));
	// The tag interface matches through the hierarchy, so Parent matches here although
	// HasTraitTag(Parent) is false.
	EXPECT_TRUE(Backend->HasMatchingGameplayTag(Parent));
}

TEST_F(OnlineIntegrationBackend, TraitTagEditsNotifyAsTheRulesSay)
{
	StartHost(FBackendConfig().Backend("A", "Epic")).Enter();
	UOnlineIntegrationBackend* Backend = State()->GetPlatformBackend();
	// Attached after start-up, so the counts below cover only the edits made in this test.
	FFieldNotificationProbe Probe(Backend);
	const FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.BackendTrait.Parent"));

	Backend->AddTraitTag(TAG_Test_BackendTrait_Child);
	EXPECT_EQ(Probe.Count("BackendTraits"), 1);
	// The tag is already an explicit trait, so the count stays at 1.
	Backend->AddTraitTag(TAG_Test_BackendTrait_Child);
	EXPECT_EQ(Probe.Count("BackendTraits"), 1);
	// Present only as a parent: added as a trait of its own.
	Backend->AddTraitTag(Parent);
	EXPECT_TRUE(Backend->HasTraitTag(Parent));
	EXPECT_EQ(Probe.Count("BackendTraits"), 2);
	// An invalid tag adds nothing but still notifies.
	Backend->AddTraitTag(FGameplayTag());
	EXPECT_EQ(Probe.Count("BackendTraits"), 3);
	// Clearing a tag that is not a trait, or an invalid one, changes nothing and is silent, unlike
	// adding an invalid tag.
	Backend->ClearTraitTag(TAG_Test_BackendTrait_Other);
	Backend->ClearTraitTag(FGameplayTag());
	EXPECT_EQ(Probe.Count("BackendTraits"), 3);
	Backend->ClearTraitTag(TAG_Test_BackendTrait_Child);
	EXPECT_FALSE(Backend->HasTraitTag(TAG_Test_BackendTrait_Child));
	EXPECT_EQ(Probe.Count("BackendTraits"), 4);
}

TEST_F(OnlineIntegrationBackend, SetConnectionStatusAlwaysBroadcastsButNotifiesOnlyChanges)
{
	StartHost(FBackendConfig().Backend("A", "Epic")).Enter();
	// SetConnectionStatus is called through the private subclass, so the backend must really be of
	// that type.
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
	// Start-up has already left the backend Connected, so this sets the same value: the delegate
	// fires but the field does not notify. The change to NotConnected then does both, giving two
	// broadcasts and one notification.
	Backend->SetConnectionStatus(EOnlineBackendConnectionStatus::Connected);
	EXPECT_EQ(Probe.Count("ConnectionStatus"), 0);
	Backend->SetConnectionStatus(EOnlineBackendConnectionStatus::NotConnected);
	EXPECT_EQ(Probe.Count("ConnectionStatus"), 1);
	EXPECT_EQ(Broadcasts, (TArray<EOnlineBackendConnectionStatus>{EOnlineBackendConnectionStatus::Connected, EOnlineBackendConnectionStatus::NotConnected}));
}
