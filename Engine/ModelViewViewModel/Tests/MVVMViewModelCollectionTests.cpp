/*
 * Tests the collection that stores view models under a class and a name. It follows entries
 * through adding, finding, replacing and removing, uses garbage collection to see what the
 * collection keeps alive, and checks that refused additions log one warning and store nothing. The
 * context key gets its own test for validity, equality and hashing.
 */
#include "MVVMTestViewModels.h"
#include "MVVMViewModelCollection.h"

#include <gtest/gtest.h>

namespace
{
	// Process and Scope come first because the collection and the class lookup in StatusContext
	// are set up inside them.
	class FViewModelCollectionTest : public ::testing::Test
	{
	protected:
		FProcessContext Process{"Collection"};
		FProcessScope Scope{Process};
		TStrongObjectPtr<UMVVMViewModelCollectionObject> Collection{NewObject<UMVVMViewModelCollectionObject>()};
		const FMVVMViewModelContext StatusContext{UTestStatusViewModel::StaticClass(), FName("Status")};
	};
}

TEST_F(FViewModelCollectionTest, AddsFindsAndRemovesByContext)
{
	UTestStatusViewModel* Status = NewObject<UTestStatusViewModel>();
	TWeakObjectPtr<UTestStatusViewModel> WeakStatus(Status);
	ASSERT_TRUE(Collection->AddViewModelInstance(StatusContext, Status));
	EXPECT_EQ(Collection->FindViewModelInstance(StatusContext), Status);
	// FName compares without case, so "STATUS" finds the entry stored as "Status".
	EXPECT_EQ(Collection->FindViewModelInstance(FMVVMViewModelContext{UTestStatusViewModel::StaticClass(), FName("STATUS")}), Status);
	EXPECT_EQ(Collection->FindViewModelInstance(FMVVMViewModelContext{UTestStatusViewModel::StaticClass(), FName("Other")}), nullptr);
	// Both parts of the key must match exactly: the same name with a subclass as context class is
	// a different entry.
	EXPECT_EQ(Collection->FindViewModelInstance(FMVVMViewModelContext{UTestDetailedViewModel::StaticClass(), FName("Status")}), nullptr);
	EXPECT_EQ(Collection->FindViewModelInstance(FMVVMViewModelContext()), nullptr);

	// The collection keeps what it holds alive.
	CollectGarbage();
	ASSERT_TRUE(WeakStatus.IsValid());

	// A subclass instance stands for its context class; a second add replaces the first.
	UTestDetailedViewModel* Detailed = NewObject<UTestDetailedViewModel>();
	EXPECT_TRUE(Collection->AddViewModelInstance(StatusContext, Detailed));
	EXPECT_EQ(Collection->FindViewModelInstance(StatusContext), Detailed);
	EXPECT_EQ(Collection->Num(), 1);
	CollectGarbage();
	// Replacing the entry dropped the only strong reference to the first view model, so the pass
	// above freed it.
	EXPECT_FALSE(WeakStatus.IsValid());

	EXPECT_TRUE(Collection->AddViewModelInstance(FMVVMViewModelContext{UMVVMViewModelBase::StaticClass(), FName("Any")}, Detailed));
	// Detailed is stored under StatusContext and under the base-class context "Any", hence two
	// entries removed.
	EXPECT_EQ(Collection->RemoveAllViewModelInstance(Detailed), 2);
	EXPECT_EQ(Collection->Num(), 0);

	EXPECT_TRUE(Collection->AddViewModelInstance(StatusContext, Detailed));
	EXPECT_TRUE(Collection->RemoveViewModel(StatusContext));
	EXPECT_FALSE(Collection->RemoveViewModel(StatusContext));
	EXPECT_EQ(Collection->FindViewModelInstance(StatusContext), nullptr);
}

// A refused addition leaves the map as it was and logs exactly one warning that names the reason.
TEST_F(FViewModelCollectionTest, RefusesInvalidAdditions)
{
	UTestStatusViewModel* Status = NewObject<UTestStatusViewModel>();
	UTestStatusViewModel* Destroyed = NewObject<UTestStatusViewModel>();
	Destroyed->MarkAsGarbage();
	struct FCase
	{
		const char* Name;
		FMVVMViewModelContext Context;
		UMVVMViewModelBase* ViewModel;
		const char* Warning;
	};
	// An instance of a subclass is accepted for its base's context, but not the other way round:
	// the last case offers a status view model where a detailed one is expected. A view model
	// marked as garbage is reported like a null one.
	const FCase Cases[] = {
		{"no class", {nullptr, FName("Status")}, Status, "AddViewModelInstance: the context (class None, name Status) is not valid"},
		{"no name", {UTestStatusViewModel::StaticClass(), NAME_None}, Status, "AddViewModelInstance: the context (class TestStatusViewModel, name None) is not valid"},
		{"no view model", StatusContext, nullptr, "AddViewModelInstance: no view model for context Status"},
		{"destroyed view model", StatusContext, Destroyed, "AddViewModelInstance: no view model for context Status"},
		{"other class", StatusContext, NewObject<UTestOtherViewModel>(), "AddViewModelInstance: TestOtherViewModel is not a TestStatusViewModel, as context Status expects"},
		{"base of the class", {UTestDetailedViewModel::StaticClass(), FName("Detail")}, Status, "AddViewModelInstance: TestStatusViewModel is not a TestDetailedViewModel, as context Detail expects"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Created anew for each case, so the line count below covers that case alone.
		FLogCapture Capture;
		EXPECT_FALSE(Collection->AddViewModelInstance(Case.Context, Case.ViewModel));
		EXPECT_TRUE(Capture.Contains(FName("LogMVVM"), ELogVerbosity::Warning, Case.Warning));
		EXPECT_EQ(Capture.GetLines().Num(), 1);
	}
	EXPECT_EQ(Collection->Num(), 0);

	// An instance destroyed after it was added counts as absent.
	ASSERT_TRUE(Collection->AddViewModelInstance(StatusContext, Status));
	Status->MarkAsGarbage();
	// The entry may still be in the map, but the lookup checks the object and returns null for one
	// that is marked as garbage.
	EXPECT_EQ(Collection->FindViewModelInstance(StatusContext), nullptr);
}

// Equality and hash must agree, since the context is a map key.
TEST(FMVVMViewModelContext, ValidityAndEquality)
{
	const FMVVMViewModelContext Context{UTestStatusViewModel::StaticClass(), FName("Status")};
	EXPECT_TRUE(Context.IsValid());
	EXPECT_FALSE(FMVVMViewModelContext().IsValid());
	// The extra parentheses keep the commas inside the braces from being read as macro arguments.
	EXPECT_EQ(Context, (FMVVMViewModelContext{UTestStatusViewModel::StaticClass(), FName("status")}));
	EXPECT_FALSE(Context == (FMVVMViewModelContext{UTestOtherViewModel::StaticClass(), FName("Status")}));
	// Names that differ only in case are equal and so must hash alike, or a map lookup would miss
	// the entry.
	EXPECT_EQ(GetTypeHash(Context), GetTypeHash(FMVVMViewModelContext{UTestStatusViewModel::StaticClass(), FName("STATUS")}));
}
