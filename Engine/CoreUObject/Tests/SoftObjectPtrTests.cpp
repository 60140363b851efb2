#include "ObjectTestTypes.h"

class UTestDefinition : public UObject
{
	DECLARE_UCLASS(UTestDefinition, UObject)
public:
	FName HostingBackend;
	FText DisplayName;
	bool bCreateMirrorSessions = false;
	TArray<FTestPoint> Points;
	TMap<FString, FString> TravelArguments;
	TSoftObjectPtr<UTestDefinition> Fallback;
	int32 PostLoads = 0;
	void PostLoad() override { ++PostLoads; }
};

IMPLEMENT_UCLASS(UTestDefinition, "/Script/CoreUObjectTests", CLASS_PerObjectConfig)
{
	Builder.Property("HostingBackend", &UTestDefinition::HostingBackend, CPF_EditDefaultsOnly);
	Builder.Property("DisplayName", &UTestDefinition::DisplayName, CPF_EditDefaultsOnly);
	Builder.Property("bCreateMirrorSessions", &UTestDefinition::bCreateMirrorSessions, CPF_EditDefaultsOnly);
	Builder.Property("Points", &UTestDefinition::Points);
	Builder.Property("TravelArguments", &UTestDefinition::TravelArguments);
	Builder.Property("Fallback", &UTestDefinition::Fallback);
}

class UTestOtherAsset : public UObject
{
	DECLARE_UCLASS(UTestOtherAsset, UObject)
};

IMPLEMENT_UCLASS(UTestOtherAsset, "/Script/CoreUObjectTests", CLASS_None)
{
}

class UTestAbstractAsset : public UObject
{
	DECLARE_UCLASS(UTestAbstractAsset, UObject)
};

IMPLEMENT_UCLASS(UTestAbstractAsset, "/Script/CoreUObjectTests", CLASS_Abstract)
{
}

namespace
{
	struct FAssetTest : FObjectLayerTest
	{
		FTestDirectory Content;
		FLogCapture Capture;
		FAssetTest() { FAssetRegistry::Get().SetContentDirectory(Content.GetPath()); }
		bool Warned(const FString& Message) const { return Capture.Contains(FName("LogUObject"), ELogVerbosity::Warning, Message); }
	};

	using FAssetRegistryTest = FAssetTest;
	using TSoftObjectPtrTest = FAssetTest;

	const char* DefinitionAsset = R"(; The session everyone gets.
Class=/Script/CoreUObjectTests.TestDefinition
HostingBackend=Steam
DisplayName=NSLOCTEXT("Sessions", "Default", "Default session")
bCreateMirrorSessions=True
+Points=(X=1,Y=2)
+Points=(X=3,Y=4)
TravelArguments=((game,"/Game/Modes/Duel"),(listen,""))
Fallback=/Game/Sessions/Backup.Backup
)";
}

TEST(FSoftObjectPath, ParsesTheTextFormsOfAPath)
{
	struct FCase
	{
		const char* Text;
		const char* Path;
		bool bValid;
		const char* Package;
		const char* Asset;
	};
	const FCase Cases[] = {
		{"/Game/Sessions/DefaultSession.DefaultSession", "/Game/Sessions/DefaultSession.DefaultSession", true, "/Game/Sessions/DefaultSession", "DefaultSession"},
		{"\"/Game/A/B.C\"", "/Game/A/B.C", true, "/Game/A/B", "C"},
		{"SessionDefinition'/Game/A/B.B'", "/Game/A/B.B", true, "/Game/A/B", "B"},
		{"  /Game/A/B  ", "/Game/A/B.B", true, "/Game/A/B", "B"},
		{"/Script/CoreUObject.Object", "/Script/CoreUObject.Object", true, "/Script/CoreUObject", "Object"},
		{"None", "", false, "", ""},
		{"", "", false, "", ""},
		{"Game/A.A", "Game/A.A", false, "", ""},
		{"/Game.A", "/Game.A", false, "", ""},
		{"/Game/../Secrets.Secrets", "/Game/../Secrets.Secrets", false, "", ""},
		{"/Game/A/..", "/Game/A/..", false, "", ""},
		{"/Game//A.A", "/Game//A.A", false, "", ""},
		{"/Game/A.B.C", "/Game/A.B.C", false, "", ""},
		{"/Game/With Space.X", "/Game/With Space.X", false, "", ""},
		{"/Game/A\\B.B", "/Game/A\\B.B", false, "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		const FSoftObjectPath Path(Case.Text);
		EXPECT_TRUE(Path.ToString().Equals(Case.Path));
		EXPECT_EQ(Path.IsValid(), Case.bValid);
		EXPECT_EQ(Path.IsNull(), *Case.Path == '\0');
		EXPECT_EQ(Path.GetLongPackageName(), Case.Package);
		EXPECT_EQ(Path.GetAssetName(), Case.Asset);
		FSoftObjectPath Imported("/Game/Old.Old");
		EXPECT_EQ(GetPropertyType<FSoftObjectPath>()->ImportText(Case.Text, &Imported), Case.bValid || Path.IsNull());
	}
	EXPECT_EQ(FSoftObjectPath("/Game/A/B.B"), FSoftObjectPath("/game/a/b"));
	EXPECT_EQ(GetTypeHash(FSoftObjectPath("/Game/A/B.B")), GetTypeHash(FSoftObjectPath("/game/a/b.b")));
	const FSoftObjectPath Null;
	EXPECT_EQ(GetPropertyType<FSoftObjectPath>()->ExportText(&Null), "None");
}

TEST_F(FAssetRegistryTest, LoadsATextAssetOnceAndCachesIt)
{
	Content.Write("Sessions/DefaultSession.asset", DefinitionAsset);
	const TSoftObjectPtr<UTestDefinition> Soft(FSoftObjectPath("/Game/Sessions/DefaultSession.DefaultSession"));
	EXPECT_TRUE(Soft.IsPending());
	EXPECT_EQ(Soft.Get(), nullptr);

	UTestDefinition* Definition = Soft.LoadSynchronous();
	ASSERT_NE(Definition, nullptr);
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
	EXPECT_EQ(Soft.Get(), Definition);
	EXPECT_EQ(Soft.LoadSynchronous(), Definition);
	EXPECT_EQ(Definition->PostLoads, 1);
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(Definition), Soft);
	EXPECT_EQ(FAssetRegistry::Get().GetAssetPath(Definition), Soft.ToSoftObjectPath());
}

TEST_F(FAssetRegistryTest, AssetThatCannotLoadGivesNullAndAWarning)
{
	Content.Write("Broken/NoClass.asset", "HostingBackend=Steam\n");
	Content.Write("Broken/UnknownClass.asset", "Class=/Script/CoreUObjectTests.NoSuchClass\n");
	Content.Write("Broken/Abstract.asset", "Class=TestAbstractAsset\n");
	Content.Write("Broken/Other.asset", "Class=TestOtherAsset\n");
	struct FCase
	{
		const char* Path;
		FString Warning;
	};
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
		Capture.Clear();
		EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(FSoftObjectPath(Case.Path)).LoadSynchronous(), nullptr);
		EXPECT_TRUE(Warned(Case.Warning));
		EXPECT_EQ(Capture.GetLines().Num(), 1);
	}
	Capture.Clear();
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>().LoadSynchronous(), nullptr);
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
	// The object that is not a definition did load; it is just not handed out as one.
	EXPECT_NE(TSoftObjectPtr<UTestOtherAsset>(FSoftObjectPath("/Game/Broken/Other.Other")).Get(), nullptr);
}

TEST_F(FAssetRegistryTest, BadLinesAreSkippedAndTheAssetStillLoads)
{
	Content.Write("Sessions/Sloppy.asset", "Class=TestDefinition\r\nHostingBackend=EOS\r\nNoSuchProperty=1\r\nbCreateMirrorSessions=perhaps\r\njust words\r\n+HostingBackend=X\r\n+Points=(X=5)\r\n");
	UTestDefinition* Definition = TSoftObjectPtr<UTestDefinition>(FSoftObjectPath("/Game/Sessions/Sloppy")).LoadSynchronous();
	ASSERT_NE(Definition, nullptr);
	EXPECT_EQ(Definition->HostingBackend, FName("EOS"));
	EXPECT_FALSE(Definition->bCreateMirrorSessions);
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
	UTestDefinition* Registered = NewObject<UTestDefinition>();
	TWeakObjectPtr<UTestDefinition> Weak(Registered);
	const FSoftObjectPath Path("/Game/Code/Made.Made");
	ASSERT_TRUE(FAssetRegistry::Get().RegisterAsset(Path, Registered));
	CollectGarbage();
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(Path).LoadSynchronous(), Registered);
	EXPECT_EQ(FSoftObjectPath(Registered), Path);
	// A file under the same path is not consulted while an object is registered there.
	Content.Write("Code/Made.asset", "Class=TestOtherAsset\n");
	EXPECT_EQ(Path.TryLoad(), Registered);

	EXPECT_FALSE(FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("not a path"), Registered));
	EXPECT_TRUE(Warned("Cannot register asset 'not a path': not a valid object path"));
	EXPECT_FALSE(FAssetRegistry::Get().RegisterAsset(Path, nullptr));
	EXPECT_TRUE(Warned("Cannot register asset '/Game/Code/Made.Made': no object"));

	EXPECT_TRUE(FAssetRegistry::Get().UnregisterAsset(Path));
	EXPECT_FALSE(FAssetRegistry::Get().UnregisterAsset(Path));
	CollectGarbage();
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FAssetRegistryTest, GarbageAssetIsReadAgainFromItsFile)
{
	Content.Write("Sessions/DefaultSession.asset", DefinitionAsset);
	const TSoftObjectPtr<UTestDefinition> Soft(FSoftObjectPath("/Game/Sessions/DefaultSession"));
	UTestDefinition* First = Soft.LoadSynchronous();
	ASSERT_NE(First, nullptr);
	First->MarkAsGarbage();
	EXPECT_EQ(Soft.Get(), nullptr);
	UTestDefinition* Second = Soft.LoadSynchronous();
	ASSERT_NE(Second, nullptr);
	EXPECT_NE(Second, First);

	FAssetRegistry::Get().UnloadAll();
	EXPECT_EQ(FAssetRegistry::Get().Num(), 0);
	TWeakObjectPtr<UTestDefinition> Weak(Second);
	CollectGarbage();
	EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FAssetRegistryTest, EachProcessLoadsItsOwnCopy)
{
	Content.Write("Sessions/DefaultSession.asset", DefinitionAsset);
	const TSoftObjectPtr<UTestDefinition> Soft(FSoftObjectPath("/Game/Sessions/DefaultSession.DefaultSession"));
	UTestDefinition* Here = Soft.LoadSynchronous();
	FProcessContext Other("Other");
	FProcessScope OtherScope(Other);
	EXPECT_EQ(Soft.Get(), nullptr);
	EXPECT_EQ(Soft.LoadSynchronous(), nullptr);
	EXPECT_TRUE(Warned("Failed to load '/Game/Sessions/DefaultSession.DefaultSession': nothing is registered there and no content directory is set for /Game"));
	FAssetRegistry::Get().SetContentDirectory(Content.GetPath() + "/");
	UTestDefinition* There = Soft.LoadSynchronous();
	ASSERT_NE(There, nullptr);
	EXPECT_NE(There, Here);
}

TEST_F(FAssetRegistryTest, MountsOtherRootsAndRefusesMalformedMountPoints)
{
	FTestDirectory Plugin;
	Plugin.Write("Maps/Arena.asset", "Class=TestOtherAsset\n");
	ASSERT_TRUE(FAssetRegistry::Get().SetContentDirectory(Plugin.GetPath(), "/Arena"));
	EXPECT_NE(FSoftObjectPath("/Arena/Maps/Arena").TryLoad(), nullptr);
	EXPECT_TRUE(FAssetRegistry::Get().GetContentDirectory("/Arena").Equals(Plugin.GetPath()));
	EXPECT_FALSE(FAssetRegistry::Get().SetContentDirectory(Plugin.GetPath(), "/Arena/Sub"));
	EXPECT_TRUE(Warned("Cannot mount content at '/Arena/Sub': a mount point is one segment such as /Game"));
	FAssetRegistry::Get().SetContentDirectory(FString(), "/Arena");
	EXPECT_TRUE(FAssetRegistry::Get().GetContentDirectory("/Arena").IsEmpty());
}

TEST_F(TSoftObjectPtrTest, ResolvesObjectsThatAreNotAssets)
{
	UTestOtherAsset* Object = NewObject<UTestOtherAsset>(nullptr, nullptr, FName("Loose"));
	const TSoftObjectPtr<UTestOtherAsset> Soft(Object);
	EXPECT_EQ(Soft.ToString(), "/Engine/Transient.Loose");
	EXPECT_EQ(Soft.Get(), Object);
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(Soft.ToSoftObjectPath()).Get(), nullptr);
	Object->MarkAsGarbage();
	EXPECT_EQ(Soft.Get(), nullptr);
	EXPECT_TRUE(TSoftObjectPtr<UTestOtherAsset>(nullptr).IsNull());
}

TEST_F(TSoftObjectPtrTest, ImportsFromConfigText)
{
	const FPropertyType* Type = GetPropertyType<TArray<TSoftObjectPtr<UTestDefinition>>>();
	TArray<TSoftObjectPtr<UTestDefinition>> Definitions;
	ASSERT_TRUE(Type->ImportText("(/Game/A.A,\"/Game/B/C.C\",TestDefinition'/Game/D.D',None)", &Definitions));
	ASSERT_EQ(Definitions.Num(), 4);
	EXPECT_EQ(Definitions[2].ToString(), "/Game/D.D");
	EXPECT_TRUE(Definitions[3].IsNull());
	EXPECT_FALSE(Type->ImportText("(../../etc/passwd)", &Definitions));
	EXPECT_EQ(Definitions.Num(), 4);
	EXPECT_EQ(Type->ExportText(&Definitions), "(/Game/A.A,/Game/B/C.C,/Game/D.D,None)");
}

TEST_F(TSoftObjectPtrTest, SoftClassPointsAtRegisteredClassesOfItsKind)
{
	const TSoftClassPtr<UObject> Definition(FSoftObjectPath("/Script/CoreUObjectTests.TestDefinition"));
	EXPECT_EQ(Definition.Get(), UTestDefinition::StaticClass());
	EXPECT_EQ(TSoftClassPtr<UTestDefinition>(UTestDefinition::StaticClass()).ToString(), "/Script/CoreUObjectTests.TestDefinition");
	EXPECT_EQ(TSoftClassPtr<UTestOtherAsset>(Definition.ToSoftObjectPath()).LoadSynchronous(), nullptr);
	EXPECT_TRUE(Warned("Failed to load class '/Script/CoreUObjectTests.TestDefinition': it is not a TestOtherAsset"));
	EXPECT_EQ(TSoftClassPtr<UObject>(FSoftObjectPath("/Script/CoreUObjectTests.NoSuchClass")).LoadSynchronous(), nullptr);
	EXPECT_TRUE(Warned("Failed to load class '/Script/CoreUObjectTests.NoSuchClass': no such class"));
	TSoftClassPtr<UObject> Imported;
	ASSERT_TRUE(GetPropertyType<TSoftClassPtr<UObject>>()->ImportText("Class'/Script/CoreUObject.Package'", &Imported));
	EXPECT_EQ(Imported.Get(), UPackage::StaticClass());
}
