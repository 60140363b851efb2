/*
 * Takes text assets from a file to a typed object: a test writes an .asset file under the
 * directory that stands for /Game, names it with a soft path, then checks both the returned object
 * and the logged lines. A soft pointer holds nothing but text, so what it finds depends on the
 * asset registry of the current process, which loads the file on demand and keeps the result
 * alive. The later tests change that registry by registering objects, marking one as garbage,
 * unloading, switching process and mounting other roots, and check that the same path then gives
 * the right answer.
 */
#include "ObjectTestTypes.h"

namespace
{
	using FAssetRegistryTest = FAssetTest;
}

TEST_F(FAssetRegistryTest, LoadsATextAssetOnceAndCachesIt)
{
	Content.Write("Sessions/DefaultSession.asset", DefinitionAssetText);
	const TSoftObjectPtr<UTestDefinition> Soft(FSoftObjectPath("/Game/Sessions/DefaultSession.DefaultSession"));
	// Pending means the path is set but Get finds nothing, so this holds only until the first
	// load.
	EXPECT_TRUE(Soft.IsPending());
	EXPECT_EQ(Soft.Get(), nullptr);

	UTestDefinition* Definition = Soft.LoadSynchronous();
	ASSERT_NE(Definition, nullptr);
	// A well-formed asset must load silently; one line here means that some property in the text
	// was rejected.
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
	EXPECT_EQ(Definition->GetName(), "DefaultSession");
	EXPECT_EQ(Definition->GetOuter(), GetTransientPackage());
	EXPECT_TRUE(Definition->HasAnyFlags(RF_WasLoaded));
	EXPECT_EQ(Definition->HostingBackend, FName("Steam"));
	EXPECT_EQ(Definition->DisplayName.ToString(), "Default session");
	EXPECT_TRUE(Definition->bCreateMirrorSessions);
	EXPECT_TRUE(Definition->Points == TArray<FTestPoint>({{1, 2}, {3, 4}}));
	EXPECT_TRUE(Definition->TravelArguments.FindRef("game").Equals("/Game/Modes/Duel"));
	EXPECT_EQ(Definition->Fallback.ToString(), "/Game/Sessions/Backup.Backup");
	EXPECT_EQ(Definition->PostLoads, 1);

	// Held by the registry: a collection keeps it, and later loads give the same object.
	CollectGarbage();
	// The test holds Definition by a raw pointer, which does not keep an object alive.
	EXPECT_EQ(Soft.Get(), Definition);
	EXPECT_EQ(Soft.LoadSynchronous(), Definition);
	// Still 1 after the second LoadSynchronous, so the cached object was returned without running
	// its post-load step again.
	EXPECT_EQ(Definition->PostLoads, 1);
	// The object's outer is the transient package, so its own path name is not under /Game. The
	// two are equal because FSoftObjectPath prefers the path that the registry loaded the object
	// under.
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(Definition), Soft);
	EXPECT_EQ(FAssetRegistry::Get().GetAssetPath(Definition), Soft.ToSoftObjectPath());
}

TEST_F(FAssetRegistryTest, AssetThatCannotLoadGivesNullAndAWarning)
{
	// Each file stops the load at a different step: finding the Class line, finding the class,
	// creating the object, and matching the type the caller asked for.
	Content.Write("Broken/NoClass.asset", "HostingBackend=Steam\n");
	Content.Write("Broken/UnknownClass.asset", "Class=/Script/CoreUObjectTests.NoSuchClass\n");
	Content.Write("Broken/Abstract.asset", "Class=TestAbstractAsset\n");
	Content.Write("Broken/Other.asset", "Class=TestOtherAsset\n");
	struct FCase
	{
		const char* Path;
		FString Warning;
	};
	// The warnings quote the file's location on disk, which is known only at run time, so
	// FCase::Warning is an FString and not a literal.
	const FString Dir = Content.GetPath();
	const FCase Cases[] = {
		{"/Game/Missing/Nothing.Nothing", "Failed to load '/Game/Missing/Nothing.Nothing': cannot read " + Dir + "/Missing/Nothing.asset"},
		{"/Game/Broken/NoClass.NoClass", "Failed to load '/Game/Broken/NoClass.NoClass': " + Dir + "/Broken/NoClass.asset does not start with a Class line"},
		{"/Game/Broken/UnknownClass.UnknownClass", "Failed to load '/Game/Broken/UnknownClass.UnknownClass': " + Dir + "/Broken/UnknownClass.asset names unknown class /Script/CoreUObjectTests.NoSuchClass"},
		{"/Game/Broken/Abstract.Abstract", "Failed to load '/Game/Broken/Abstract.Abstract': class TestAbstractAsset is abstract"},
		{"/Game/Broken/Other.Other", "Failed to load '/Game/Broken/Other.Other': it is a TestOtherAsset, not a TestDefinition"},
		{"/Elsewhere/A.A", "Failed to load '/Elsewhere/A.A': nothing is registered there and no content directory is set for /Elsewhere"},
		{"/Game/../Escape.Escape", "Failed to load '/Game/../Escape.Escape': not a valid object path"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Path);
		// Emptied for each case, so that the count below covers this load alone.
		Capture.Clear();
		EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(FSoftObjectPath(Case.Path)).LoadSynchronous(), nullptr);
		EXPECT_TRUE(Warned(Case.Warning));
		// One failure gives exactly one line; a second message from a deeper layer would fail
		// here.
		EXPECT_EQ(Capture.GetLines().Num(), 1);
	}
	Capture.Clear();
	// A null path returns before LoadSoftObject is called, which is why it logs nothing.
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>().LoadSynchronous(), nullptr);
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
	// The object that is not a definition did load; it is just not handed out as one.
	EXPECT_NE(TSoftObjectPtr<UTestOtherAsset>(FSoftObjectPath("/Game/Broken/Other.Other")).Get(), nullptr);
}

TEST_F(FAssetRegistryTest, BadLinesAreSkippedAndTheAssetStillLoads)
{
	Content.Write("Sessions/Sloppy.asset", "Class=TestDefinition\r\nHostingBackend=EOS\r\nNoSuchProperty=1\r\nbCreateMirrorSessions=perhaps\r\njust words\r\n+HostingBackend=X\r\n+Points=(X=5)\r\n");
	// The path leaves out the object name and is read as "/Game/Sessions/Sloppy.Sloppy".
	UTestDefinition* Definition = TSoftObjectPtr<UTestDefinition>(FSoftObjectPath("/Game/Sessions/Sloppy")).LoadSynchronous();
	ASSERT_NE(Definition, nullptr);
	EXPECT_EQ(Definition->HostingBackend, FName("EOS"));
	EXPECT_FALSE(Definition->bCreateMirrorSessions);
	// The text (X=5) names one member, so the other stays 0.
	EXPECT_TRUE(Definition->Points == TArray<FTestPoint>({{5, 0}}));
	const FString File = Content.GetPath() + "/Sessions/Sloppy.asset";
	EXPECT_TRUE(Warned(File + "(3): TestDefinition has no property NoSuchProperty"));
	EXPECT_TRUE(Warned(File + "(4): invalid value \"perhaps\" for bCreateMirrorSessions"));
	EXPECT_TRUE(Warned(File + "(5): expected Name=Value, got \"just words\""));
	EXPECT_TRUE(Warned(File + "(6): invalid value \"X\" for HostingBackend (not an array, set or map)"));
	EXPECT_EQ(Capture.GetLines().Num(), 4);
}

TEST_F(FAssetRegistryTest, RegisteredObjectsAreHeldUntilUnregistered)
{
	// Held here by a raw and a weak pointer, neither of which keeps it alive, so surviving the
	// collection below is the registry's doing.
	UTestDefinition* Registered = NewObject<UTestDefinition>();
	TWeakObjectPtr<UTestDefinition> Weak(Registered);
	const FSoftObjectPath Path("/Game/Code/Made.Made");
	ASSERT_TRUE(FAssetRegistry::Get().RegisterAsset(Path, Registered));
	CollectGarbage();
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(Path).LoadSynchronous(), Registered);
	EXPECT_EQ(FSoftObjectPath(Registered), Path);
	// A file under the same path is not consulted while an object is registered there.
	Content.Write("Code/Made.asset", "Class=TestOtherAsset\n");
	// Reading the file would have made a TestOtherAsset, so getting Registered back shows that the
	// registered object wins.
	EXPECT_EQ(Path.TryLoad(), Registered);

	EXPECT_FALSE(FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("not a path"), Registered));
	EXPECT_TRUE(Warned("Cannot register asset 'not a path': not a valid object path"));
	EXPECT_FALSE(FAssetRegistry::Get().RegisterAsset(Path, nullptr));
	EXPECT_TRUE(Warned("Cannot register asset '/Game/Code/Made.Made': no object"));

	EXPECT_TRUE(FAssetRegistry::Get().UnregisterAsset(Path));
	// The entry is already gone, so a second removal answers false.
	EXPECT_FALSE(FAssetRegistry::Get().UnregisterAsset(Path));
	CollectGarbage();
	// With the registry's reference dropped, nothing holds the object and the collection frees it.
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FAssetRegistryTest, GarbageAssetIsReadAgainFromItsFile)
{
	Content.Write("Sessions/DefaultSession.asset", DefinitionAssetText);
	const TSoftObjectPtr<UTestDefinition> Soft(FSoftObjectPath("/Game/Sessions/DefaultSession"));
	UTestDefinition* First = Soft.LoadSynchronous();
	ASSERT_NE(First, nullptr);
	First->MarkAsGarbage();
	// The registry may still know the path, but an object marked as garbage is not handed out, so
	// the next load has to build a new one.
	EXPECT_EQ(Soft.Get(), nullptr);
	UTestDefinition* Second = Soft.LoadSynchronous();
	ASSERT_NE(Second, nullptr);
	// Compared before the test collects garbage, so Second cannot have reused First's address.
	EXPECT_NE(Second, First);

	FAssetRegistry::Get().UnloadAll();
	EXPECT_EQ(FAssetRegistry::Get().Num(), 0);
	// Taken before the collection, while Second can still be used; the weak pointer then shows
	// that it was freed.
	TWeakObjectPtr<UTestDefinition> Weak(Second);
	CollectGarbage();
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FAssetRegistryTest, EachProcessLoadsItsOwnCopy)
{
	Content.Write("Sessions/DefaultSession.asset", DefinitionAssetText);
	const TSoftObjectPtr<UTestDefinition> Soft(FSoftObjectPath("/Game/Sessions/DefaultSession.DefaultSession"));
	UTestDefinition* Here = Soft.LoadSynchronous();
	FProcessContext Other("Other");
	// Makes Other the current process until the test ends; declared after Other, so it is undone
	// before Other is destroyed.
	FProcessScope OtherScope(Other);
	EXPECT_EQ(Soft.Get(), nullptr);
	EXPECT_EQ(Soft.LoadSynchronous(), nullptr);
	// Content directories belong to a process too: /Game is mounted in the first one but not in
	// Other.
	EXPECT_TRUE(Warned("Failed to load '/Game/Sessions/DefaultSession.DefaultSession': nothing is registered there and no content directory is set for /Game"));
	// The trailing slash is deliberate input: the load below must work with it.
	FAssetRegistry::Get().SetContentDirectory(Content.GetPath() + "/");
	UTestDefinition* There = Soft.LoadSynchronous();
	ASSERT_NE(There, nullptr);
	EXPECT_NE(There, Here);
}

TEST_F(FAssetRegistryTest, MountsOtherRootsAndRefusesMalformedMountPoints)
{
	FTestDirectory Plugin;
	// The first path segment picks the directory and the rest names the file, so
	// "/Arena/Maps/Arena" reads Maps/Arena.asset in this directory.
	Plugin.Write("Maps/Arena.asset", "Class=TestOtherAsset\n");
	ASSERT_TRUE(FAssetRegistry::Get().SetContentDirectory(Plugin.GetPath(), "/Arena"));
	EXPECT_NE(FSoftObjectPath("/Arena/Maps/Arena").TryLoad(), nullptr);
	EXPECT_TRUE(FAssetRegistry::Get().GetContentDirectory("/Arena").Equals(Plugin.GetPath()));
	EXPECT_FALSE(FAssetRegistry::Get().SetContentDirectory(Plugin.GetPath(), "/Arena/Sub"));
	EXPECT_TRUE(Warned("Cannot mount content at '/Arena/Sub': a mount point is one segment such as /Game"));
	// An empty directory removes the mount.
	FAssetRegistry::Get().SetContentDirectory(FString(), "/Arena");
	EXPECT_TRUE(FAssetRegistry::Get().GetContentDirectory("/Arena").IsEmpty());
}
