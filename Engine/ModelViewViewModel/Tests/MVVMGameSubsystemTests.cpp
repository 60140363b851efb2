/*
 * Checks that a game instance's subsystem owns the view-model collection: the collection keeps its
 * view models alive while the instance runs and lets them go after shutdown.
 */
#include "Engine/GameInstance.h"
#include "MVVMGameSubsystem.h"
#include "MVVMTestViewModels.h"
#include "MVVMViewModelCollection.h"

#include <gtest/gtest.h>

TEST(UMVVMGameSubsystem, OwnsTheGameInstanceCollection)
{
	FProcessContext Process("GameSubsystem");
	FProcessScope Scope(Process);
	TStrongObjectPtr<UGameInstance> GameInstance(NewObject<UGameInstance>());
	GameInstance->Init();
	UMVVMGameSubsystem* Subsystem = GameInstance->GetSubsystem<UMVVMGameSubsystem>();
	ASSERT_NE(Subsystem, nullptr);
	UMVVMViewModelCollectionObject* Collection = Subsystem->GetViewModelCollection();
	ASSERT_NE(Collection, nullptr);
	EXPECT_EQ(Collection->GetOuter(), Subsystem);

	UTestStatusViewModel* Shared = NewObject<UTestStatusViewModel>();
	TWeakObjectPtr<UTestStatusViewModel> WeakShared(Shared);
	const FMVVMViewModelContext Context{UTestStatusViewModel::StaticClass(), FName("Shared")};
	ASSERT_TRUE(Collection->AddViewModelInstance(Context, Shared));
	// Shared is a plain pointer, so only the entry in the collection can carry the view model
	// through this pass.
	CollectGarbage();
	EXPECT_EQ(GameInstance->GetSubsystem<UMVVMGameSubsystem>()->GetViewModelCollection()->FindViewModelInstance(Context), Shared);

	GameInstance->Shutdown();
	// No garbage collection has run since Shutdown, so the plain Subsystem pointer can still be
	// read.
	EXPECT_EQ(Subsystem->GetViewModelCollection(), nullptr);
	GameInstance.Reset();
	CollectGarbage();
	EXPECT_FALSE(WeakShared.IsValid());
}
