/*
 * Checks how single gameplay tags compare: exact and hierarchical matching, stepping up to the
 * direct parent, equality and hashing, and matching against a container. Names are resolved inside
 * a simulated process, where the two tags declared here also bring in their parents.
 */
#include "GameplayTagsTestProcess.h"

#include <gtest/gtest.h>

// The parents of these two tags share the leading text "TagTest.Parent" but differ as whole parts,
// which is what the prefix cases need.
UE_DEFINE_GAMEPLAY_TAG(TagTest_Child, "TagTest.Parent.Child");
UE_DEFINE_GAMEPLAY_TAG(TagTest_Sibling, "TagTest.ParentLonger.Child");

TEST(FGameplayTag, MatchesItselfAndItsParentsOnly)
{
	FGameplayTagsTestProcess Process("Matches");
	struct FCase
	{
		const char* Tag;
		const char* Other;
		bool bMatches;
		bool bMatchesExact;
	};
	// Matching runs one way: a child matches its parent, but a parent does not match its child.
	// Letter case is ignored. An empty tag matches nothing, not even another empty tag, although
	// two empty tags compare equal with ==.
	const FCase Cases[] = {
		{"TagTest.Parent.Child", "TagTest.Parent.Child", true, true},
		{"TagTest.Parent.Child", "TagTest.Parent", true, false},
		{"TagTest.Parent.Child", "TagTest", true, false},
		{"TagTest.Parent", "TagTest.Parent.Child", false, false},
		// A longer name that merely starts with the other is not a child of it.
		{"TagTest.ParentLonger.Child", "TagTest.Parent", false, false},
		{"TagTest.ParentLonger", "TagTest.Parent", false, false},
		{"tagtest.parent.CHILD", "TagTest.Parent", true, false},
		{"TagTest.Parent.Child", "", false, false},
		{"", "TagTest.Parent", false, false},
		{"", "", false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString::Printf("%s vs %s", Case.Tag, Case.Other).ToStdString());
		const FGameplayTag A = Tag(Case.Tag);
		const FGameplayTag B = Tag(Case.Other);
		EXPECT_EQ(A.IsValid(), *Case.Tag != '\0');
		EXPECT_EQ(A.MatchesTag(B), Case.bMatches);
		EXPECT_EQ(A.MatchesTagExact(B), Case.bMatchesExact);
	}
}

TEST(FGameplayTag, DirectParentAndIdentity)
{
	FGameplayTagsTestProcess Process("Parent");
	const FGameplayTag Child = TagTest_Child;
	EXPECT_EQ(Child.RequestDirectParent(), Tag("TagTest.Parent"));
	EXPECT_EQ(Child.RequestDirectParent().RequestDirectParent(), Tag("TagTest"));
	// A root tag has no parent, so the walk upwards ends in an invalid tag.
	EXPECT_FALSE(Tag("TagTest").RequestDirectParent().IsValid());
	EXPECT_FALSE(FGameplayTag::EmptyTag.RequestDirectParent().IsValid());

	EXPECT_EQ(Tag("TAGTEST.PARENT.CHILD"), Child);
	// Tags that compare equal must hash alike, or hashed lookups would miss one written in another
	// case.
	EXPECT_EQ(GetTypeHash(Tag("TAGTEST.PARENT.CHILD")), GetTypeHash(Child));
	EXPECT_TRUE(Child.ToString().Equals("TagTest.Parent.Child"));
	EXPECT_EQ(Child.GetTagName(), FName("TagTest.Parent.Child"));
	EXPECT_FALSE(FGameplayTag().IsValid());
	EXPECT_EQ(FGameplayTag(), FGameplayTag::EmptyTag);

	FGameplayTagContainer Parents;
	Parents.AddTag(Tag("TagTest.Parent"));
	// The container holds only TagTest.Parent, so the child matches through its hierarchy and
	// fails the exact test.
	EXPECT_TRUE(Child.MatchesAny(Parents));
	EXPECT_FALSE(Child.MatchesAnyExact(Parents));
	EXPECT_FALSE(TagTest_Sibling.GetTag().MatchesAny(Parents));
}
