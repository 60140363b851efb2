/*
 * Exercises FGameplayTagContainer through its public operations, checking that explicit tags and
 * the parent tags derived from them stay consistent as tags are added, appended and removed. The
 * native tags form two branches under ContainerTest, and the fixture supplies the process in which
 * their names resolve. The last test works without the fixture, carrying a tag from the process
 * that configured it into another.
 */
#include "GameplayTagsTestProcess.h"

#include <gtest/gtest.h>

// Registering these also registers their dotted prefixes, so the tests can request
// ContainerTest.Error or ContainerTest.Status without declaring them.
UE_DEFINE_GAMEPLAY_TAG(ContainerTest_Timeout, "ContainerTest.Error.Timeout");
UE_DEFINE_GAMEPLAY_TAG(ContainerTest_Refused, "ContainerTest.Error.Refused");
UE_DEFINE_GAMEPLAY_TAG(ContainerTest_Online, "ContainerTest.Status.Online");

namespace
{
	// The order of Names becomes the explicit order, which the append test relies on.
	FGameplayTagContainer Tags(std::initializer_list<const char*> Names)
	{
		FGameplayTagContainer Result;
		for (const char* Name : Names)
		{
			Result.AddTag(Tag(Name));
		}
		return Result;
	}

	class FGameplayTagContainerTest : public ::testing::Test
	{
	protected:
		// A fixture member, so it exists before the test body starts and outlasts it.
		FGameplayTagsTestProcess Process{"Container"};
	};
}

TEST_F(FGameplayTagContainerTest, ExplicitTagsAndTheirParents)
{
	const FGameplayTagContainer Container = Tags({"ContainerTest.Error.Timeout", "ContainerTest.Status.Online"});
	struct FCase
	{
		const char* Tag;
		bool bHasTag;
		bool bHasTagExact;
	};
	// Refused is registered but not held: sharing the parent ContainerTest.Error with Timeout is
	// not enough to match.
	const FCase Cases[] = {
		{"ContainerTest.Error.Timeout", true, true},
		{"ContainerTest.Error", true, false},
		{"ContainerTest", true, false},
		{"ContainerTest.Status", true, false},
		{"ContainerTest.Error.Refused", false, false},
		{"", false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Tag);
		EXPECT_EQ(Container.HasTag(Tag(Case.Tag)), Case.bHasTag);
		EXPECT_EQ(Container.HasTagExact(Tag(Case.Tag)), Case.bHasTagExact);
	}
	EXPECT_EQ(Container.Num(), 2);
	// Timeout contributes ContainerTest.Error and ContainerTest; Online then adds
	// ContainerTest.Status, and its second ContainerTest is dropped.
	EXPECT_EQ(Container.GetParentTagArray(), TArray<FGameplayTag>({Tag("ContainerTest.Error"), Tag("ContainerTest"), Tag("ContainerTest.Status")}));
	const FGameplayTagContainer Expanded = Container.GetGameplayTagParents();
	// Two explicit tags plus the three distinct parents.
	EXPECT_EQ(Expanded.Num(), 5);
	EXPECT_TRUE(Expanded.HasTagExact(Tag("ContainerTest")));
}

TEST_F(FGameplayTagContainerTest, AddingKeepsOrderAndUniqueness)
{
	FGameplayTagContainer Container;
	Container.AddTag(ContainerTest_Refused);
	Container.AddTag(ContainerTest_Timeout);
	// Differs from Refused only in letter case, so it counts as a duplicate.
	Container.AddTag(Tag("CONTAINERTEST.ERROR.REFUSED"));
	Container.AddTag(FGameplayTag());
	Container.AddTagFast(ContainerTest_Refused);
	EXPECT_EQ(Container.GetGameplayTagArray(), TArray<FGameplayTag>({ContainerTest_Refused.GetTag(), ContainerTest_Timeout.GetTag()}));
	EXPECT_EQ(Container.First(), ContainerTest_Refused.GetTag());
	EXPECT_EQ(Container.Last(), ContainerTest_Timeout.GetTag());
	// The two explicit tags sit at 0 and 1, making 2 the first index out of range.
	EXPECT_FALSE(Container.GetByIndex(2).IsValid());

	// A tag present only as a parent becomes explicit when added.
	Container.AddTag(Tag("ContainerTest.Error"));
	EXPECT_TRUE(Container.HasTagExact(Tag("ContainerTest.Error")));
	EXPECT_EQ(Container.Num(), 3);

	TArray<FGameplayTag> Visited;
	for (const FGameplayTag& Each : Container)
	{
		Visited.Add(Each);
	}
	EXPECT_EQ(Visited, Container.GetGameplayTagArray());

	FGameplayTagContainer Appended = Tags({"ContainerTest.Status.Online", "ContainerTest.Error.Timeout"});
	// Container holds Refused, Timeout, Error. Timeout is already present, so only Refused and
	// Error go on the end.
	Appended.AppendTags(Container);
	// Source and destination are the same object; the call must finish and change nothing.
	Appended.AppendTags(Appended);
	EXPECT_EQ(Appended.ToStringSimple(), FString("ContainerTest.Status.Online, ContainerTest.Error.Timeout, ContainerTest.Error.Refused, ContainerTest.Error"));
	// The invalid tag and the repeated one are dropped, leaving one.
	EXPECT_EQ(FGameplayTagContainer::CreateFromArray({ContainerTest_Online.GetTag(), FGameplayTag(), ContainerTest_Online.GetTag()}).Num(), 1);
	EXPECT_TRUE(FGameplayTagContainer(FGameplayTag()).IsEmpty());
}

TEST_F(FGameplayTagContainerTest, RemovingRecomputesParents)
{
	FGameplayTagContainer Container = Tags({"ContainerTest.Error.Timeout", "ContainerTest.Error.Refused", "ContainerTest.Status.Online"});
	EXPECT_TRUE(Container.RemoveTag(ContainerTest_Timeout));
	// The shared parent stays while another child holds it.
	EXPECT_TRUE(Container.HasTag(Tag("ContainerTest.Error")));
	EXPECT_FALSE(Container.HasTag(ContainerTest_Timeout));

	EXPECT_FALSE(Container.RemoveTag(ContainerTest_Timeout));
	// Present only as the parent of Online, so there is nothing explicit to remove and the parent
	// tags stay.
	EXPECT_FALSE(Container.RemoveTag(Tag("ContainerTest.Status")));
	EXPECT_FALSE(Container.RemoveTag(FGameplayTag()));
	EXPECT_TRUE(Container.HasTag(Tag("ContainerTest.Status")));

	EXPECT_TRUE(Container.RemoveTag(ContainerTest_Refused));
	// Refused was the last child under ContainerTest.Error, while Online still holds
	// ContainerTest.
	EXPECT_FALSE(Container.HasTag(Tag("ContainerTest.Error")));
	EXPECT_TRUE(Container.HasTag(Tag("ContainerTest")));

	Container.AddTag(ContainerTest_Timeout);
	// The container now holds Online and Timeout; Refused is listed but absent, and must not
	// disturb the other removals.
	Container.RemoveTags(Tags({"ContainerTest.Error.Timeout", "ContainerTest.Status.Online", "ContainerTest.Error.Refused"}));
	EXPECT_TRUE(Container.IsEmpty());
	EXPECT_FALSE(Container.HasTag(Tag("ContainerTest")));
	EXPECT_TRUE(Container.GetParentTagArray().IsEmpty());

	Container = Tags({"ContainerTest.Error.Timeout"});
	// The argument is the container being emptied, so removal must cope with its own list
	// shrinking.
	Container.RemoveTags(Container);
	EXPECT_TRUE(Container.IsEmpty());
	Container = Tags({"ContainerTest.Error.Timeout"});
	Container.Reset();
	// HasTag also consults the parent tags, so Reset has to clear both lists.
	EXPECT_FALSE(Container.HasTag(Tag("ContainerTest.Error")));
}

TEST_F(FGameplayTagContainerTest, SetQueriesAndEmptyArguments)
{
	const FGameplayTagContainer Mine = Tags({"ContainerTest.Error.Timeout", "ContainerTest.Status.Online"});
	const FGameplayTagContainer Empty;
	struct FCase
	{
		const char* Name;
		FGameplayTagContainer Container;
		FGameplayTagContainer Other;
		bool bHasAny, bHasAnyExact, bHasAll, bHasAllExact;
	};
	// The exact and hierarchical columns differ only where Other names a parent. In "one of two",
	// Timeout is held and Refused is not, so the any queries succeed and the all queries fail.
	const FCase Cases[] = {
		{"empty argument", Mine, Empty, false, false, true, true},
		{"both empty", Empty, Empty, false, false, true, true},
		{"empty container", Empty, Tags({"ContainerTest.Error"}), false, false, false, false},
		{"parent only", Mine, Tags({"ContainerTest.Error"}), true, false, true, false},
		{"one of two", Mine, Tags({"ContainerTest.Error.Timeout", "ContainerTest.Error.Refused"}), true, true, false, false},
		{"all exact", Mine, Tags({"ContainerTest.Status.Online", "ContainerTest.Error.Timeout"}), true, true, true, true},
		{"parents of all", Mine, Tags({"ContainerTest.Status", "ContainerTest.Error"}), true, false, true, false},
		{"none", Mine, Tags({"ContainerTest.Error.Refused"}), false, false, false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.Container.HasAny(Case.Other), Case.bHasAny);
		EXPECT_EQ(Case.Container.HasAnyExact(Case.Other), Case.bHasAnyExact);
		EXPECT_EQ(Case.Container.HasAll(Case.Other), Case.bHasAll);
		EXPECT_EQ(Case.Container.HasAllExact(Case.Other), Case.bHasAllExact);
	}
}

TEST_F(FGameplayTagContainerTest, EqualityIgnoresOrderNotContent)
{
	const FGameplayTagContainer AB = Tags({"ContainerTest.Error.Timeout", "ContainerTest.Status.Online"});
	EXPECT_EQ(AB, Tags({"ContainerTest.Status.Online", "ContainerTest.Error.Timeout"}));
	// AB does contain every tag on the right, so it is the comparison of counts, 2 against 1, that
	// makes them unequal.
	EXPECT_NE(AB, Tags({"ContainerTest.Error.Timeout"}));
	EXPECT_NE(AB, Tags({"ContainerTest.Error.Timeout", "ContainerTest.Status.Online", "ContainerTest.Error.Refused"}));
	// A parent is not the same as the explicit tag.
	EXPECT_NE(Tags({"ContainerTest.Error"}), Tags({"ContainerTest.Error.Timeout"}));
	EXPECT_EQ(FGameplayTagContainer(), FGameplayTagContainer::EmptyContainer);
	EXPECT_FALSE(FGameplayTagContainer().IsValid());
	EXPECT_TRUE(AB.IsValid());
}

TEST(FGameplayTagContainer, TagFromAnotherProcessStillCarriesItsParents)
{
	FProcessContext Configured("Configured");
	FGameplayTag Foreign;
	{
		FProcessScope Scope(Configured);
		// The manager reads its configured list on first use, so the text is loaded before the tag
		// is requested.
		GConfig->LoadFromText(GEngineIni, "[/Script/GameplayTags.GameplayTagsSettings]\n+GameplayTagList=(Tag=\"ContainerTest.Only.Here\")\n", "Configured/DefaultEngine.ini");
		Foreign = Tag("ContainerTest.Only.Here");
		ASSERT_TRUE(Foreign.IsValid());
	}
	// This process was not given the configured entry, so its manager does not know the foreign
	// tag.
	FGameplayTagsTestProcess Other("Other");
	FGameplayTagContainer Container;
	Container.AddTag(Foreign);
	// Resolves here because the native tags register ContainerTest in every process.
	EXPECT_TRUE(Container.HasTag(Tag("ContainerTest")));
	// ContainerTest.Only and ContainerTest. The first is unknown to this process too, so the
	// parents cannot depend on finding the tag in its dictionary.
	EXPECT_EQ(Container.GetParentTagArray().Num(), 2);
}
