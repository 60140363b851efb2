/*
 * Tests that config text becomes gameplay tags, tag containers and reflected objects holding them,
 * and that tags and containers survive a trip to text and back. Two tags declared at namespace
 * scope supply known names, and each test first opens its own simulated process so that lookups
 * run against that process. The table tests preset the target with a valid tag, which tells a
 * refused import apart from a successful import of nothing. A reflected struct and a config class
 * then carry the same parsing through nested properties and through config loading.
 */
#include "GameplayTagsTestProcess.h"

#include "CoreUObject.h"

#include <gtest/gtest.h>

UE_DEFINE_GAMEPLAY_TAG(ImportTest_Alpha, "ImportTest.Alpha");
UE_DEFINE_GAMEPLAY_TAG(ImportTest_Beta, "ImportTest.Group.Beta");

namespace
{
	struct FTaggedSettings
	{
		DECLARE_USTRUCT(FTaggedSettings)
		int32 Count = 0;
		FGameplayTag Tag;
		FGameplayTagContainer Tags;
	};
}

// The names registered here are the keys the import text has to use, as in
// "(Count=3,Tag=...,Tags=...)".
IMPLEMENT_USTRUCT(FTaggedSettings, "/Script/GameplayTagsTests")
{
	Builder.Property("Count", &FTaggedSettings::Count);
	Builder.Property("Tag", &FTaggedSettings::Tag);
	Builder.Property("Tags", &FTaggedSettings::Tags);
}

TEST(FGameplayTagPropertyTraits, ImportsTagForms)
{
	FGameplayTagsTestProcess Process("ImportTag");
	struct FCase
	{
		const char* Text;
		bool bImports;
		FGameplayTag Expected;
	};
	// The refused rows expect ImportTest_Beta, the value preset in the loop, so they also prove
	// that a failed import leaves the target alone. ImportTest.Group is never declared itself; it
	// resolves because declaring ImportTest.Group.Beta registers its parents.
	const FCase Cases[] = {
		{"(TagName=\"ImportTest.Alpha\")", true, ImportTest_Alpha},
		{"( TagName = ImportTest.Group.Beta )", true, ImportTest_Beta},
		{"ImportTest.Alpha", true, ImportTest_Alpha},
		{"\"ImportTest.Group\"", true, Tag("ImportTest.Group")},
		{"", true, FGameplayTag()},
		{"None", true, FGameplayTag()},
		{"()", true, FGameplayTag()},
		{"(Name=\"ImportTest.Alpha\")", false, ImportTest_Beta},
		{"(TagName=\"ImportTest.Alpha\"", false, ImportTest_Beta},
	};
	FLogCapture Capture;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// Starting from a valid tag means that "", "None" and "()" have to overwrite it with no
		// tag, not merely return true.
		FGameplayTag Value = ImportTest_Beta;
		EXPECT_EQ(TPropertyTypeTraits<FGameplayTag>::ImportText(Case.Text, Value), Case.bImports);
		EXPECT_EQ(Value, Case.Expected);
	}
	// Malformed text is reported through the return value alone; nothing is logged for it.
	EXPECT_TRUE(Capture.GetLines().IsEmpty());

	EXPECT_TRUE(TPropertyTypeTraits<FGameplayTag>::ExportText(ImportTest_Beta).Equals("(TagName=\"ImportTest.Group.Beta\")"));
	FGameplayTag RoundTrip;
	EXPECT_TRUE(TPropertyTypeTraits<FGameplayTag>::ImportText(TPropertyTypeTraits<FGameplayTag>::ExportText(ImportTest_Beta), RoundTrip));
	EXPECT_EQ(RoundTrip, ImportTest_Beta.GetTag());
}

TEST(FGameplayTagPropertyTraits, UnknownTagsReadAsNoTagWithoutFailingTheObject)
{
	FGameplayTagsTestProcess Process("ImportUnknown");
	FLogCapture Capture;
	FTaggedSettings Settings;
	// Preset to a valid tag, so the IsValid check below shows that the unknown name cleared it.
	Settings.Tag = ImportTest_Alpha;
	const bool bImported = TPropertyTypeTraits<FTaggedSettings>::ImportText(
		"(Count=3,Tag=(TagName=\"ImportTest.Missing\"),Tags=(GameplayTags=((TagName=\"ImportTest.Alpha\"),(TagName=\"ImportTest.Gone\"),(TagName=\"ImportTest.Group.Beta\"))))",
		Settings);
	EXPECT_TRUE(bImported);
	EXPECT_EQ(Settings.Count, 3);
	EXPECT_FALSE(Settings.Tag.IsValid());
	// The container drops the unknown middle entry and keeps the two known tags in their written
	// order.
	EXPECT_EQ(Settings.Tags.GetGameplayTagArray(), TArray<FGameplayTag>({ImportTest_Alpha.GetTag(), ImportTest_Beta.GetTag()}));
	// The text names no parents, so this holds only if import derives ImportTest.Group from
	// ImportTest.Group.Beta.
	EXPECT_TRUE(Settings.Tags.HasTag(Tag("ImportTest.Group")));
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Warning,
		"Unknown gameplay tag ImportTest.Missing in config text (TagName=\"ImportTest.Missing\"): read as no tag"));
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Warning,
		"Unknown gameplay tag ImportTest.Gone in config text (TagName=\"ImportTest.Gone\"): read as no tag"));
	// One warning for each unknown name, Missing and Gone, and none for the tags that resolve.
	EXPECT_EQ(Capture.GetLines().Num(), 2);
}

TEST(FGameplayTagPropertyTraits, ImportsContainerForms)
{
	FGameplayTagsTestProcess Process("ImportContainer");
	FGameplayTagContainer Both;
	Both.AddTag(ImportTest_Alpha);
	Both.AddTag(ImportTest_Beta);
	struct FCase
	{
		const char* Text;
		bool bImports;
		FGameplayTagContainer Expected;
	};
	// A ParentTags field is accepted but has no effect on the result, which still equals Both. An
	// element of the wrong shape, such as (Bad=1), fails the whole import, unlike a well-formed
	// element with an unknown name. Refused rows keep the preset ImportTest_Alpha.
	const FCase Cases[] = {
		{"(GameplayTags=((TagName=\"ImportTest.Alpha\"),(TagName=\"ImportTest.Group.Beta\")))", true, Both},
		{"(GameplayTags=(ImportTest.Alpha,\"ImportTest.Group.Beta\"),ParentTags=((TagName=\"Ignored\")))", true, Both},
		{"(GameplayTags=())", true, FGameplayTagContainer()},
		{"(GameplayTags=)", true, FGameplayTagContainer()},
		{"()", true, FGameplayTagContainer()},
		{"", true, FGameplayTagContainer()},
		{"(Tags=((TagName=\"ImportTest.Alpha\")))", false, FGameplayTagContainer(ImportTest_Alpha)},
		{"(GameplayTags=((TagName=\"ImportTest.Alpha\"),(Bad=1)))", false, FGameplayTagContainer(ImportTest_Alpha)},
		{"GameplayTags", false, FGameplayTagContainer(ImportTest_Alpha)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		FGameplayTagContainer Value(ImportTest_Alpha);
		EXPECT_EQ(TPropertyTypeTraits<FGameplayTagContainer>::ImportText(Case.Text, Value), Case.bImports);
		EXPECT_EQ(Value, Case.Expected);
	}

	EXPECT_TRUE(Both.ToString().Equals("(GameplayTags=((TagName=\"ImportTest.Alpha\"),(TagName=\"ImportTest.Group.Beta\")))"));
	EXPECT_TRUE(FGameplayTagContainer().ToString().Equals("(GameplayTags=())"));
	FGameplayTagContainer RoundTrip;
	EXPECT_TRUE(TPropertyTypeTraits<FGameplayTagContainer>::ImportText(Both.ToString(), RoundTrip));
	EXPECT_EQ(RoundTrip.GetGameplayTagArray(), Both.GetGameplayTagArray());
	// The exported text holds only the GameplayTags list, so equal parent arrays show that import
	// worked the parents out again.
	EXPECT_EQ(RoundTrip.GetParentTagArray(), Both.GetParentTagArray());
}

namespace
{
	class UTaggedConfigThing : public UObject
	{
		DECLARE_UCLASS(UTaggedConfigThing, UObject)
	public:
		FGameplayTag DefaultTag;
		FGameplayTagContainer GrantedTags;
		TArray<FGameplayTag> TagList;
		int32 Limit = 0;
	};
}

// Config loading needs both the class flag and CPF_Config on each property. The section that feeds
// this class is named after the package path and the class name without its leading U.
IMPLEMENT_UCLASS(UTaggedConfigThing, "/Script/GameplayTagsTests", CLASS_Config)
{
	Builder.Property("DefaultTag", &UTaggedConfigThing::DefaultTag, CPF_Config);
	Builder.Property("GrantedTags", &UTaggedConfigThing::GrantedTags, CPF_Config);
	Builder.Property("TagList", &UTaggedConfigThing::TagList, CPF_Config);
	Builder.Property("Limit", &UTaggedConfigThing::Limit, CPF_Config);
}

TEST(FGameplayTagPropertyTraits, ConfiguredObjectReadsItsTags)
{
	// ImportTest.Configured.Only exists only through this text, so the tag list and the object's
	// own section both have to be loaded before the object is created.
	FGameplayTagsTestProcess Process("ConfiguredObject",
		"[/Script/GameplayTags.GameplayTagsSettings]\n"
		"+GameplayTagList=(Tag=\"ImportTest.Configured.Only\")\n"
		"[/Script/GameplayTagsTests.TaggedConfigThing]\n"
		"DefaultTag=(TagName=\"ImportTest.Configured.Only\")\n"
		"GrantedTags=(GameplayTags=((TagName=\"ImportTest.Alpha\"),(TagName=\"ImportTest.Stale\")))\n"
		"+TagList=ImportTest.Group.Beta\n"
		"+TagList=(TagName=\"ImportTest.Stale\")\n"
		"Limit=4\n");
	FLogCapture Capture;
	UTaggedConfigThing* Thing = NewObject<UTaggedConfigThing>();
	EXPECT_EQ(Thing->DefaultTag, Tag("ImportTest.Configured.Only"));
	EXPECT_TRUE(Thing->DefaultTag.IsValid());
	// A container leaves the stale tag out, whereas the plain array below holds an invalid tag in
	// its slot.
	EXPECT_EQ(Thing->GrantedTags, FGameplayTagContainer(ImportTest_Alpha));
	// The stale entry reads as no tag; the list keeps its place rather than failing the object.
	EXPECT_EQ(Thing->TagList, TArray<FGameplayTag>({ImportTest_Beta.GetTag(), FGameplayTag()}));
	EXPECT_EQ(Thing->Limit, 4);
	// ImportTest.Stale appears once in GrantedTags and once in TagList, and each use logs its own
	// warning.
	EXPECT_EQ(Capture.Count("Unknown gameplay tag ImportTest.Stale in config text (TagName=\"ImportTest.Stale\"): read as no tag"), 2);
}
