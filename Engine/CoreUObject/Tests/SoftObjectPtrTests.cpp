/*
 * Checks soft references to objects and classes: they hold a path, look the target up when asked,
 * and give null if it is gone or of the wrong kind. The FAssetTest fixture supplies Warned, which
 * the class test uses to check the logged reason for a failed load.
 */
#include "ObjectTestTypes.h"

namespace
{
	using TSoftObjectPtrTest = FAssetTest;
}

TEST_F(TSoftObjectPtrTest, ResolvesObjectsThatAreNotAssets)
{
	UTestOtherAsset* Object = NewObject<UTestOtherAsset>(nullptr, nullptr, FName("Loose"));
	const TSoftObjectPtr<UTestOtherAsset> Soft(Object);
	// An object made without an outer ends up in the transient package, and its path says so.
	EXPECT_EQ(Soft.ToString(), "/Engine/Transient.Loose");
	EXPECT_EQ(Soft.Get(), Object);
	// The path does lead to a live object, but not to a UTestDefinition, so the typed pointer
	// gives null.
	EXPECT_EQ(TSoftObjectPtr<UTestDefinition>(Soft.ToSoftObjectPath()).Get(), nullptr);
	Object->MarkAsGarbage();
	// Soft itself was not touched; Get checks the object again on each call and no longer returns
	// one marked as garbage.
	EXPECT_EQ(Soft.Get(), nullptr);
	EXPECT_TRUE(TSoftObjectPtr<UTestOtherAsset>(nullptr).IsNull());
}

TEST_F(TSoftObjectPtrTest, ImportsFromConfigText)
{
	const FPropertyType* Type = GetPropertyType<TArray<TSoftObjectPtr<UTestDefinition>>>();
	TArray<TSoftObjectPtr<UTestDefinition>> Definitions;
	ASSERT_TRUE(Type->ImportText("(/Game/A.A,\"/Game/B/C.C\",TestDefinition'/Game/D.D',None)", &Definitions));
	// "None" counts as an element and is stored as a null pointer, so four entries come in.
	ASSERT_EQ(Definitions.Num(), 4);
	EXPECT_EQ(Definitions[2].ToString(), "/Game/D.D");
	EXPECT_TRUE(Definitions[3].IsNull());
	// A single malformed path refuses the whole array, and the four earlier elements stay.
	EXPECT_FALSE(Type->ImportText("(../../etc/passwd)", &Definitions));
	EXPECT_EQ(Definitions.Num(), 4);
	EXPECT_EQ(Type->ExportText(&Definitions), "(/Game/A.A,/Game/B/C.C,/Game/D.D,None)");
}

TEST_F(TSoftObjectPtrTest, SoftClassPointsAtRegisteredClassesOfItsKind)
{
	const TSoftClassPtr<UObject> Definition(FSoftObjectPath("/Script/CoreUObjectTests.TestDefinition"));
	EXPECT_EQ(Definition.Get(), UTestDefinition::StaticClass());
	EXPECT_EQ(TSoftClassPtr<UTestDefinition>(UTestDefinition::StaticClass()).ToString(), "/Script/CoreUObjectTests.TestDefinition");
	// The class is registered but of another kind, which must be logged differently from a class
	// that does not exist.
	EXPECT_EQ(TSoftClassPtr<UTestOtherAsset>(Definition.ToSoftObjectPath()).LoadSynchronous(), nullptr);
	EXPECT_TRUE(Warned("Failed to load class '/Script/CoreUObjectTests.TestDefinition': it is not a TestOtherAsset"));
	EXPECT_EQ(TSoftClassPtr<UObject>(FSoftObjectPath("/Script/CoreUObjectTests.NoSuchClass")).LoadSynchronous(), nullptr);
	EXPECT_TRUE(Warned("Failed to load class '/Script/CoreUObjectTests.NoSuchClass': no such class"));
	TSoftClassPtr<UObject> Imported;
	ASSERT_TRUE(GetPropertyType<TSoftClassPtr<UObject>>()->ImportText("Class'/Script/CoreUObject.Package'", &Imported));
	EXPECT_EQ(Imported.Get(), UPackage::StaticClass());
}
