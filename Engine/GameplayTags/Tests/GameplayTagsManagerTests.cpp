/*
 * Exercises the tag manager's whole registry: tags declared natively, tags read from config, the
 * parents both imply, and the metadata kept on each node. Simulated processes are opened and
 * switched to show which tags are shared and which stay with one process's configuration. Config
 * text has to be loaded before the first lookup in a process, because later changes are picked up
 * only by an explicit reload. Log captures check that bad names and failed lookups report what
 * they should and nothing more.
 */
#include "GameplayTagsTestProcess.h"

#include <gtest/gtest.h>

UE_DEFINE_GAMEPLAY_TAG_COMMENT(TestTag_Timeout, "ManagerTest.Online.Error.Timeout", "The backend did not answer in time");
UE_DEFINE_GAMEPLAY_TAG(TestTag_Plain, "ManagerTest.Plain");

namespace
{
	// ManagerTest.Online.Error.Timeout is also declared natively above, which gives one node two
	// sources. ManagerTest.Config.Beta is never listed, so it exists only as the parent of
	// ManagerTest.Config.Beta.Deep.
	const FString ConfiguredTags =
		"[/Script/GameplayTags.GameplayTagsSettings]\n"
		"+GameplayTagList=(Tag=\"ManagerTest.Config.Alpha\",DevComment=\"First configured tag\")\n"
		"+GameplayTagList=(Tag=\"ManagerTest.Config.Beta.Deep\",DevComment=\"\")\n"
		"+GameplayTagList=(Tag=\"ManagerTest.Online.Error.Timeout\",DevComment=\"Configured comment\")\n";
}

TEST(UGameplayTagsManager, NativeTagRemembersPluginModuleAndComment)
{
	FGameplayTagsTestProcess Process("Native");
	ASSERT_TRUE(TestTag_Timeout.GetTag().IsValid());
	EXPECT_EQ(FGameplayTag::RequestGameplayTag(FName("ManagerTest.Online.Error.Timeout")), TestTag_Timeout.GetTag());

	const TSharedPtr<const FGameplayTagNode> Node = UGameplayTagsManager::Get().FindTagNode(TestTag_Timeout);
	ASSERT_TRUE(Node.IsValid());
	EXPECT_TRUE(Node->IsNativeTag());
	EXPECT_FALSE(Node->IsConfigTag());
	EXPECT_TRUE(Node->IsExplicitTag());
	// The declaration macro takes neither name as an argument; both are recorded for the place
	// where the tag is declared.
	EXPECT_EQ(Node->GetNativePluginName(), FName("GameplayTagsTestPlugin"));
	EXPECT_EQ(Node->GetNativeModuleName(), FName("GameplayTagsTests"));
	EXPECT_TRUE(Node->GetDevComment().Equals("The backend did not answer in time"));
	// The simple name is the last dotted part alone, while the parent tag keeps the full path
	// before it.
	EXPECT_EQ(Node->GetSimpleTagName(), FName("Timeout"));
	EXPECT_EQ(Node->GetParentTag(), Tag("ManagerTest.Online.Error"));

	// Building the object directly lets the test choose the plugin and module names. The tag is
	// registered for as long as this local lives.
	FNativeGameplayTag Declared(FName("SomePlugin"), FName("SomeModule"), FName("ManagerTest.Declared"), "Declared here", ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
	const TSharedPtr<const FGameplayTagNode> DeclaredNode = UGameplayTagsManager::Get().FindTagNode(Declared.GetTag());
	ASSERT_TRUE(DeclaredNode.IsValid());
	EXPECT_EQ(DeclaredNode->GetNativePluginName(), FName("SomePlugin"));
	EXPECT_EQ(DeclaredNode->GetNativeModuleName(), FName("SomeModule"));
	EXPECT_TRUE(DeclaredNode->GetDevComment().Equals("Declared here"));
}

TEST(UGameplayTagsManager, RegisteringATagRegistersItsParents)
{
	FGameplayTagsTestProcess Process("Parents");
	UGameplayTagsManager& Manager = UGameplayTagsManager::Get();
	// Nobody declares these three names; they come from splitting ManagerTest.Online.Error.Timeout
	// at its dots.
	for (const char* Parent : {"ManagerTest.Online.Error", "ManagerTest.Online", "ManagerTest"})
	{
		SCOPED_TRACE(Parent);
		const FGameplayTag ParentTag = Tag(Parent);
		ASSERT_TRUE(ParentTag.IsValid());
		const TSharedPtr<const FGameplayTagNode> Node = Manager.FindTagNode(ParentTag);
		ASSERT_TRUE(Node.IsValid());
		// A parent that exists only through its child is not explicit and does not inherit the
		// child's comment.
		EXPECT_FALSE(Node->IsExplicitTag());
		EXPECT_TRUE(Node->GetDevComment().IsEmpty());
	}

	const FGameplayTagContainer Parents = Manager.RequestGameplayTagParents(TestTag_Timeout);
	// The tag itself is the only entry in the tag array, and its ancestors go in the parent array
	// from nearest to root. GetGameplayTagParents joins the two, so the count below is 1 + 3 = 4.
	EXPECT_EQ(Parents.GetGameplayTagArray(), TArray<FGameplayTag>({TestTag_Timeout.GetTag()}));
	EXPECT_EQ(Parents.GetParentTagArray(), TArray<FGameplayTag>({Tag("ManagerTest.Online.Error"), Tag("ManagerTest.Online"), Tag("ManagerTest")}));
	EXPECT_EQ(Parents.GetGameplayTagParents().Num(), 4);
	EXPECT_TRUE(Manager.RequestGameplayTagParents(FGameplayTag()).IsEmpty());

	// Parents come before their children, each tag once.
	FGameplayTagContainer All;
	Manager.RequestAllGameplayTags(All, false);
	const TArray<FGameplayTag>& AllTags = All.GetGameplayTagArray();
	// Find returns positions in the array, so a smaller result means the parent was listed
	// earlier.
	EXPECT_LT(AllTags.Find(Tag("ManagerTest.Online")), AllTags.Find(TestTag_Timeout.GetTag()));
	FGameplayTagContainer Explicit;
	// Passing true leaves out tags that exist only as parents, such as ManagerTest.Online.
	Manager.RequestAllGameplayTags(Explicit, true);
	EXPECT_TRUE(Explicit.HasTagExact(TestTag_Plain));
	EXPECT_FALSE(Explicit.HasTagExact(Tag("ManagerTest.Online")));
}

TEST(UGameplayTagsManager, UnknownNameGivesInvalidTagAndErrorOnlyWhenAsked)
{
	FGameplayTagsTestProcess Process("Unknown");
	FLogCapture Capture;
	// With false as the second argument a missing tag is an expected answer and is not logged; the
	// default, used further down, logs an error.
	EXPECT_FALSE(FGameplayTag::RequestGameplayTag(FName("ManagerTest.Nowhere"), false).IsValid());
	EXPECT_TRUE(Capture.GetLines().IsEmpty());

	EXPECT_FALSE(FGameplayTag::RequestGameplayTag(FName("ManagerTest.Nowhere")).IsValid());
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Error,
		"Requested gameplay tag ManagerTest.Nowhere was not found: it is neither configured nor declared natively"));
	EXPECT_EQ(Capture.GetLines().Num(), 1);

	Capture.Clear();
	// Asking for no name is not an error even with the default argument, and looking up a node
	// directly stays silent as well.
	EXPECT_FALSE(FGameplayTag::RequestGameplayTag(NAME_None).IsValid());
	EXPECT_FALSE(UGameplayTagsManager::Get().FindTagNode(FName("ManagerTest.Nowhere")).IsValid());
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

TEST(UGameplayTagsManager, ConfigTagsBelongToTheirProcess)
{
	// Each context has its own configuration and its own view of the tags; a FProcessScope makes
	// one of them current until the block ends.
	FProcessContext Configured("Configured");
	FProcessContext Bare("Bare");
	{
		FProcessScope Scope(Configured);
		// The text goes in while Configured is current and before its first tag lookup, so it
		// reaches that process only.
		GConfig->LoadFromText(GEngineIni, ConfiguredTags, "Configured/DefaultEngine.ini");
		ASSERT_TRUE(Tag("ManagerTest.Config.Alpha").IsValid());
		EXPECT_TRUE(Tag("ManagerTest.Config.Beta").IsValid());
		const TSharedPtr<const FGameplayTagNode> Alpha = UGameplayTagsManager::Get().FindTagNode(FName("ManagerTest.Config.Alpha"));
		ASSERT_TRUE(Alpha.IsValid());
		EXPECT_TRUE(Alpha->IsConfigTag());
		EXPECT_FALSE(Alpha->IsNativeTag());
		EXPECT_TRUE(Alpha->GetNativeModuleName().IsNone());
		EXPECT_TRUE(Alpha->GetDevComment().Equals("First configured tag"));

		// Configured as well as native: both sources, the native comment first.
		const TSharedPtr<const FGameplayTagNode> Both = UGameplayTagsManager::Get().FindTagNode(TestTag_Timeout);
		EXPECT_TRUE(Both->IsConfigTag());
		EXPECT_TRUE(Both->IsNativeTag());
		EXPECT_TRUE(Both->GetDevComment().Equals("The backend did not answer in time"));

		// Each tag once, in registration order: natives first, the configured ones after.
		FGameplayTagContainer All;
		UGameplayTagsManager::Get().RequestAllGameplayTags(All, false);
		const TArray<FGameplayTag>& AllTags = All.GetGameplayTagArray();
		// Together with the ordering checks, this shows that a tag with two sources, like
		// ManagerTest.Online.Error.Timeout, is listed once and not twice.
		EXPECT_EQ(AllTags.Num(), UGameplayTagsManager::Get().GetNumTags());
		EXPECT_LT(AllTags.Find(TestTag_Timeout.GetTag()), AllTags.Find(Tag("ManagerTest.Config.Alpha")));
		// The implied parent is registered just ahead of the configured child that needs it.
		EXPECT_LT(AllTags.Find(Tag("ManagerTest.Config.Beta")), AllTags.Find(Tag("ManagerTest.Config.Beta.Deep")));
		FGameplayTagContainer Explicit;
		UGameplayTagsManager::Get().RequestAllGameplayTags(Explicit, true);
		// Being declared or configured makes a tag explicit; ManagerTest.Config.Beta is neither.
		EXPECT_TRUE(Explicit.HasTagExact(TestTag_Timeout));
		EXPECT_FALSE(Explicit.HasTagExact(Tag("ManagerTest.Config.Beta")));
	}
	{
		FProcessScope Scope(Bare);
		EXPECT_FALSE(Tag("ManagerTest.Config.Alpha").IsValid());
		// Even the implied parent is absent here, since no configured child was read in this
		// process.
		EXPECT_FALSE(Tag("ManagerTest.Config").IsValid());
		EXPECT_TRUE(Tag("ManagerTest.Plain").IsValid());
		// What the other process configured changes nothing of the native tag here.
		const TSharedPtr<const FGameplayTagNode> Native = UGameplayTagsManager::Get().FindTagNode(TestTag_Timeout);
		ASSERT_TRUE(Native.IsValid());
		EXPECT_FALSE(Native->IsConfigTag());
		FGameplayTagContainer All;
		UGameplayTagsManager::Get().RequestAllGameplayTags(All, false);
		EXPECT_EQ(All.Num(), UGameplayTagsManager::Get().GetNumTags());
	}
}

TEST(UGameplayTagsManager, NativeTagsReachEveryProcessAndLeaveWithTheirDeclaration)
{
	FProcessContext First("First");
	FProcessContext Second("Second");
	{
		// Looking the name up before it is declared means Second has already been asked for tags,
		// so the later checks show that new native tags reach a process already in use.
		FProcessScope Scope(Second);
		EXPECT_FALSE(Tag("ManagerTest.Late").IsValid());
	}
	{
		FProcessScope Scope(First);
		// Registered while First is current, yet the blocks below find it from Second, because
		// native tags are shared by the processes.
		const FGameplayTag Added = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("ManagerTest.Added.AtRunTime"), "Added later");
		EXPECT_TRUE(Added.IsValid());
	}
	{
		// Declared before the scope, so it is destroyed after the scope has closed and its tag is
		// withdrawn while Second is not current.
		FNativeGameplayTag Late(NAME_None, FName("LateModule"), FName("ManagerTest.Late"), "", ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
		FProcessScope Scope(Second);
		EXPECT_TRUE(Tag("ManagerTest.Late").IsValid());
		EXPECT_TRUE(Tag("ManagerTest.Added.AtRunTime").IsValid());
		EXPECT_TRUE(UGameplayTagsManager::Get().FindTagNode(FName("ManagerTest.Added.AtRunTime"))->GetDevComment().Equals("Added later"));
	}
	FProcessScope Scope(Second);
	// The tag left with its FNativeGameplayTag object. The one added through AddNativeGameplayTag
	// has no such owner and stays.
	EXPECT_FALSE(Tag("ManagerTest.Late").IsValid());
	EXPECT_TRUE(Tag("ManagerTest.Added.AtRunTime").IsValid());
	EXPECT_TRUE(TestTag_Timeout.GetTag().MatchesTag(Tag("ManagerTest.Online")));
}

TEST(UGameplayTagsManager, BadNamesAreRefused)
{
	FGameplayTagsTestProcess Process("BadNames",
		"[/Script/GameplayTags.GameplayTagsSettings]\n"
		"+GameplayTagList=(Tag=\"ManagerTest.Bad..Name\")\n"
		"+GameplayTagList=(DevComment=\"no tag\")\n"
		"+GameplayTagList=ManagerTest.NotAStruct\n"
		"+GameplayTagList=(Tag=\"ManagerTest.Good\")\n");
	// The capture starts after the config text is loaded and still sees the warnings, because
	// entries are parsed at the first tag lookup below.
	FLogCapture Capture;
	EXPECT_TRUE(Tag("ManagerTest.Good").IsValid());
	// A refused name is dropped whole: "ManagerTest.Bad..Name" must not leave its leading part
	// behind as a parent.
	EXPECT_FALSE(Tag("ManagerTest.Bad").IsValid());
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Warning,
		"Skipped configured gameplay tag entry (Tag=\"ManagerTest.Bad..Name\"): \"ManagerTest.Bad..Name\" is not a valid gameplay tag: it has an empty part (a leading, trailing or doubled '.')"));
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Warning,
		"Skipped configured gameplay tag entry (DevComment=\"no tag\"): expected (Tag=\"A.B\",DevComment=\"...\")"));
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Warning,
		"Skipped configured gameplay tag entry ManagerTest.NotAStruct: expected (Tag=\"A.B\",DevComment=\"...\")"));
	// One warning for each of the three refused entries; the valid entry after them is still
	// registered.
	EXPECT_EQ(Capture.GetLines().Num(), 3);

	Capture.Clear();
	EXPECT_FALSE(UGameplayTagsManager::Get().AddNativeGameplayTag(FName("ManagerTest.With Space")).IsValid());
	EXPECT_TRUE(Capture.Contains(FName("LogGameplayTags"), ELogVerbosity::Error,
		"AddNativeGameplayTag: \"ManagerTest.With Space\" is not a valid gameplay tag: it contains whitespace"));
	Capture.Clear();
	// A bad native name does not stop construction. The object simply holds an invalid tag, and
	// the refusal is logged once.
	FNativeGameplayTag Declared(NAME_None, FName("BadModule"), FName("ManagerTest.Trailing."), "", ENativeGameplayTagToken::PRIVATE_USE_MACRO_INSTEAD);
	EXPECT_FALSE(Declared.GetTag().IsValid());
	EXPECT_EQ(Capture.GetLines().Num(), 1);
	EXPECT_FALSE(Tag("ManagerTest.Trailing").IsValid());
}

TEST(UGameplayTagsManager, ValidatesTagStrings)
{
	struct FCase
	{
		const char* Text;
		bool bValid;
		const char* Fixed;
	};
	// Fixed is the suggested repair. Empty parts are removed, so "A..B" becomes "A.B", and
	// forbidden characters are cut out without a replacement, so "A=\"B\"" becomes "AB". It stays
	// empty for valid text and for "", where nothing is left to suggest.
	const FCase Cases[] = {
		{"A", true, ""},
		{"Online.Error.Timeout", true, ""},
		{"", false, ""},
		{".A", false, "A"},
		{"A.", false, "A"},
		{"A..B", false, "A.B"},
		{"A B", false, "AB"},
		{" A.B", false, "A.B"},
		{"A,B", false, "AB"},
		{"A=\"B\"", false, "AB"},
		{"(A)", false, "A"},
	};
	FGameplayTagsTestProcess Process("Strings");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		FText Error;
		FString Fixed;
		EXPECT_EQ(UGameplayTagsManager::Get().IsValidGameplayTagString(Case.Text, &Error, &Fixed), Case.bValid);
		// Error text is set exactly when the string is refused.
		EXPECT_EQ(Error.IsEmpty(), Case.bValid);
		EXPECT_TRUE(Fixed.Equals(Case.Fixed));
	}
}

TEST(UGameplayTagsManager, ReloadReplacesConfiguredTags)
{
	FGameplayTagsTestProcess Process("Reload", ConfiguredTags);
	EXPECT_TRUE(Tag("ManagerTest.Config.Alpha").IsValid());
	// The "!" line empties the list loaded earlier before "+" adds Gamma; without it the reload
	// would still find Alpha.
	GConfig->LoadFromText(GEngineIni,
		"[/Script/GameplayTags.GameplayTagsSettings]\n"
		"!GameplayTagList=\n"
		"+GameplayTagList=(Tag=\"ManagerTest.Config.Gamma\")\n", "Reload/Override.ini");
	// The tags were already read for the lookup of Alpha above, so changing the config alone has
	// no effect until ReloadConfigTags runs.
	EXPECT_FALSE(Tag("ManagerTest.Config.Gamma").IsValid());
	UGameplayTagsManager::Get().ReloadConfigTags();
	EXPECT_TRUE(Tag("ManagerTest.Config.Gamma").IsValid());
	EXPECT_FALSE(Tag("ManagerTest.Config.Alpha").IsValid());
	// Reloading replaces configured tags only; native ones remain registered and equal to their
	// earlier handles.
	EXPECT_TRUE(TestTag_Plain.GetTag() == Tag("ManagerTest.Plain"));
}
