/*
 * Checks the interface's default queries against a small object that owns a container and counts
 * how often it is asked for it. Native tags supply the names, and the queries run through an
 * interface pointer obtained from the object.
 */
#include "GameplayTagsTestProcess.h"

#include "CoreUObject.h"

#include <gtest/gtest.h>

UE_DEFINE_GAMEPLAY_TAG(AssetTest_Banned, "AssetTest.Status.Banned");
UE_DEFINE_GAMEPLAY_TAG(AssetTest_Muted, "AssetTest.Status.Muted");
UE_DEFINE_GAMEPLAY_TAG(AssetTest_Host, "AssetTest.Role.Host");

namespace
{
	class UTaggedThing : public UObject, public IGameplayTagAssetInterface
	{
		DECLARE_UCLASS(UTaggedThing, UObject)
	public:
		FGameplayTagContainer Owned;
		// Mutable because the counted getter is const.
		mutable int32 Reads = 0;
		virtual void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const override
		{
			++Reads;
			TagContainer = Owned;
		}
	};
}

IMPLEMENT_UCLASS(UTaggedThing, "/Script/GameplayTagsTests", CLASS_None)
{
}

TEST(IGameplayTagAssetInterface, DefaultQueriesGoThroughOwnedTags)
{
	FGameplayTagsTestProcess Process("Asset");
	UTaggedThing* Thing = NewObject<UTaggedThing>();
	Thing->Owned.AddTag(AssetTest_Banned);
	Thing->Owned.AddTag(AssetTest_Host);
	// Starts from the UObject base, so the cast has to find the interface as the object's second
	// base.
	IGameplayTagAssetInterface* Tagged = Cast<IGameplayTagAssetInterface>(static_cast<UObject*>(Thing));
	ASSERT_NE(Tagged, nullptr);

	EXPECT_TRUE(Tagged->HasMatchingGameplayTag(AssetTest_Banned));
	EXPECT_TRUE(Tagged->HasMatchingGameplayTag(Tag("AssetTest.Status")));
	EXPECT_FALSE(Tagged->HasMatchingGameplayTag(AssetTest_Muted));
	EXPECT_FALSE(Tagged->HasMatchingGameplayTag(FGameplayTag()));

	FGameplayTagContainer BannedAndMuted;
	BannedAndMuted.AddTag(AssetTest_Banned);
	BannedAndMuted.AddTag(AssetTest_Muted);
	EXPECT_TRUE(Tagged->HasAnyMatchingGameplayTags(BannedAndMuted));
	EXPECT_FALSE(Tagged->HasAllMatchingGameplayTags(BannedAndMuted));
	FGameplayTagContainer Roles;
	// Satisfied by AssetTest.Role.Host, whose parent it is.
	Roles.AddTag(Tag("AssetTest.Role"));
	Roles.AddTag(AssetTest_Banned);
	EXPECT_TRUE(Tagged->HasAllMatchingGameplayTags(Roles));
	EXPECT_TRUE(Tagged->HasAllMatchingGameplayTags(FGameplayTagContainer()));
	EXPECT_FALSE(Tagged->HasAnyMatchingGameplayTags(FGameplayTagContainer()));
	// Four single-tag queries and five container queries, each reading the owned tags once, even
	// for an invalid tag or an empty container.
	EXPECT_EQ(Thing->Reads, 9);

	Thing->Owned.Reset();
	// The answer follows the emptied container, so no earlier result may be cached.
	EXPECT_FALSE(Tagged->HasMatchingGameplayTag(AssetTest_Banned));
}
