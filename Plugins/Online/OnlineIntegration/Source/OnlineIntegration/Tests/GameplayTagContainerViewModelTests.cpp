/*
 * Checks a view model that wraps a gameplay tag container and announces changes to its "Tags"
 * field. The fixture makes a fresh view model inside a process scope and attaches a probe, and
 * each test changes tags and reads back both the contents and the number of notifications. The
 * counts run on from the start of a test unless the probe is reset.
 */
#include "GameplayTagContainerViewModel.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "NativeGameplayTags.h"

#include <gtest/gtest.h>

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_VM_Parent_Child, "Test.VM.Parent.Child");
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_VM_Other, "Test.VM.Other");

class GameplayTagContainerViewModel : public ::testing::Test
{
protected:
	// Members are built in this order: the process and its scope come before the object made
	// inside them, and the probe comes after the view model it watches.
	FProcessContext Process{"Test"};
	FProcessScope Scope{Process};
	UGameplayTagContainerViewModel* Tags = NewObject<UGameplayTagContainerViewModel>();
	FFieldNotificationProbe Probe{Tags};
	// No tag is defined under this name; it exists as the parent of Test.VM.Parent.Child.
	FGameplayTag Parent = FGameplayTag::RequestGameplayTag(FName("Test.VM.Parent"));
};

TEST_F(GameplayTagContainerViewModel, AddingAParentOnlyTagMakesItExplicit)
{
	Tags->AddTag(TAG_VM_Parent_Child);
	EXPECT_TRUE(Tags->HasTag(Parent));
	EXPECT_FALSE(Tags->HasTagExact(Parent));
	Tags->AddTag(Parent);
	EXPECT_TRUE(Tags->HasTagExact(Parent));
	EXPECT_EQ(Probe.Count("Tags"), 2);
	// The parent is explicit by now, so adding it again changes nothing and the count stays at 2.
	Tags->AddTag(Parent);
	EXPECT_EQ(Probe.Count("Tags"), 2);
}

TEST_F(GameplayTagContainerViewModel, InvalidTagsAddNothingButNotify)
{
	Tags->AddTag(FGameplayTag());
	EXPECT_TRUE(Tags->GetTags().IsEmpty());
	EXPECT_EQ(Probe.Count("Tags"), 1);
	EXPECT_FALSE(Tags->HasTag(FGameplayTag()));
	EXPECT_FALSE(Tags->HasTagExact(FGameplayTag()));
}

TEST_F(GameplayTagContainerViewModel, RemovingAnAbsentTagSendsNothing)
{
	Tags->AddTag(TAG_VM_Parent_Child);
	Probe.Reset();
	Tags->RemoveTag(TAG_VM_Other);
	Tags->SetTag(TAG_VM_Other, false);
	// The container holds the parent just through its child, so there is no explicit tag to
	// remove.
	Tags->RemoveTag(Parent);
	Tags->RemoveTag(FGameplayTag());
	EXPECT_EQ(Probe.Count("Tags"), 0);
	// Removing the child also takes away the parent it implied.
	Tags->SetTag(TAG_VM_Parent_Child, false);
	EXPECT_FALSE(Tags->HasTag(Parent));
	EXPECT_EQ(Probe.Count("Tags"), 1);
	Tags->SetTag(TAG_VM_Other, true);
	EXPECT_TRUE(Tags->HasTagExact(TAG_VM_Other));
	EXPECT_EQ(Probe.Count("Tags"), 2);
}

TEST_F(GameplayTagContainerViewModel, ResetTagsIgnoresOrder)
{
	Tags->AddTag(TAG_VM_Parent_Child);
	Tags->AddTag(TAG_VM_Other);
	Probe.Reset();
	FGameplayTagContainer Reordered;
	Reordered.AddTag(TAG_VM_Other);
	Reordered.AddTag(TAG_VM_Parent_Child);
	Tags->ResetTags(Reordered);
	EXPECT_EQ(Probe.Count("Tags"), 0);
	Tags->ResetTags(FGameplayTagContainer(TAG_VM_Other));
	EXPECT_EQ(Probe.Count("Tags"), 1);
	EXPECT_FALSE(Tags->HasTag(TAG_VM_Parent_Child));
}

TEST_F(GameplayTagContainerViewModel, HasAllExactRules)
{
	// An empty set asks for nothing, so even an empty view model satisfies it.
	EXPECT_TRUE(Tags->HasAllExact(FGameplayTagContainer()));
	EXPECT_FALSE(Tags->HasAllExact(FGameplayTagContainer(TAG_VM_Other)));
	Tags->AddTag(TAG_VM_Parent_Child);
	EXPECT_FALSE(Tags->HasAllExact(FGameplayTagContainer(Parent)));
	EXPECT_TRUE(Tags->HasAllExact(FGameplayTagContainer(TAG_VM_Parent_Child)));
}
