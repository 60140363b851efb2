/*
 * Checks how asset paths are parsed from text, and what counts as valid, null and equal. The first
 * test runs each text through both the FSoftObjectPath constructor and the property import; the
 * second does the same kind of checks for FTopLevelAssetPath, which keeps only well-formed paths.
 */
#include "ObjectTestTypes.h"
#include "UObject/TopLevelAssetPath.h"

TEST(FSoftObjectPath, ParsesTheTextFormsOfAPath)
{
	struct FCase
	{
		const char* Text;
		// What ToString must return after outer spaces, quotes and a class prefix are removed. An
		// invalid path keeps its text here, but its package and asset names read as empty.
		const char* Path;
		bool bValid;
		const char* Package;
		const char* Asset;
	};
	// Without an asset name the last part of the package is used: "/Game/A/B" becomes
	// "/Game/A/B.B". Invalid rows lack the leading slash, have nothing below the root, or contain
	// "..", a double slash, a second dot, a space or a backslash.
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
		// Null and invalid are different: "Game/A.A" is invalid but not null, because its text is
		// kept.
		EXPECT_EQ(Path.IsNull(), *Case.Path == '\0');
		EXPECT_EQ(Path.GetLongPackageName(), Case.Package);
		EXPECT_EQ(Path.GetAssetName(), Case.Asset);
		FSoftObjectPath Imported("/Game/Old.Old");
		// Import takes null as a real value, so "None" succeeds; only text that is neither valid
		// nor null is refused.
		EXPECT_EQ(GetPropertyType<FSoftObjectPath>()->ImportText(Case.Text, &Imported), Case.bValid || Path.IsNull());
	}
	EXPECT_EQ(FSoftObjectPath("/Game/A/B.B"), FSoftObjectPath("/game/a/b"));
	// Equal paths must hash alike, or a hashed container would miss a path written in another
	// letter case.
	EXPECT_EQ(GetTypeHash(FSoftObjectPath("/Game/A/B.B")), GetTypeHash(FSoftObjectPath("/game/a/b.b")));
	const FSoftObjectPath Null;
	EXPECT_EQ(GetPropertyType<FSoftObjectPath>()->ExportText(&Null), "None");
}

TEST(FTopLevelAssetPath, TakesThePackageAndAssetOfAWellFormedPath)
{
	const FTopLevelAssetPath Map(FString("/Game/Maps/Arena.Arena"));
	EXPECT_EQ(Map.GetPackageName(), FName("/Game/Maps/Arena"));
	EXPECT_EQ(Map.GetAssetName(), FName("Arena"));
	EXPECT_EQ(Map.ToString(), "/Game/Maps/Arena.Arena");
	EXPECT_EQ(FTopLevelAssetPath(FString("/Game/Maps/Arena")), Map);

	FTopLevelAssetPath Imported;
	EXPECT_TRUE(TPropertyTypeTraits<FTopLevelAssetPath>::ImportText(FString("/Game/Maps/Arena.Arena"), Imported));
	EXPECT_EQ(Imported, Map);
	// Imported still holds Map here, so this shows that "None" clears the old value.
	EXPECT_TRUE(TPropertyTypeTraits<FTopLevelAssetPath>::ImportText(FString("None"), Imported));
	EXPECT_TRUE(Imported.IsNull());
	EXPECT_FALSE(TPropertyTypeTraits<FTopLevelAssetPath>::ImportText(FString("/Game/../Secrets.Secrets"), Imported));
	// Malformed text gives a null path here, where FSoftObjectPath would keep the text and call it
	// invalid.
	EXPECT_TRUE(FTopLevelAssetPath(FString("Game/A.A")).IsNull());
	EXPECT_EQ(FTopLevelAssetPath().ToString(), "");
}
