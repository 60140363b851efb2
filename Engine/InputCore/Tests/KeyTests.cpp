/*
 * Pins down how keys are classified, compared and read from text. The first test runs a table of
 * keys through the kind queries, then checks comparison, hashing and the list of known keys. The
 * second feeds text to the property import and closes with a key array read from text and written
 * back.
 */
#include "InputCoreTypes.h"

#include <gtest/gtest.h>

TEST(FKey, KnowsWhatKindOfInputAKeyIs)
{
	struct FCase
	{
		FKey Key;
		bool bValid;
		bool bGamepad;
		bool bMouseButton;
		bool bAxis;
	};
	// Kinds are independent of each other: Gamepad_LeftX is both gamepad and axis, while MouseX is
	// an axis but not a mouse button.
	const FCase Cases[] = {
		{EKeys::Gamepad_FaceButton_Bottom, true, true, false, false},
		{EKeys::Gamepad_Special_Left, true, true, false, false},
		{EKeys::Gamepad_LeftX, true, true, false, true},
		{EKeys::Enter, true, false, false, false},
		{EKeys::SpaceBar, true, false, false, false},
		{EKeys::LeftMouseButton, true, false, true, false},
		{EKeys::MouseX, true, false, false, true},
		{FKey("NotAKey"), false, false, false, false},
		{EKeys::Invalid, false, false, false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(*Case.Key.ToString());
		EXPECT_EQ(Case.Key.IsValid(), Case.bValid);
		EXPECT_EQ(Case.Key.IsGamepadKey(), Case.bGamepad);
		EXPECT_EQ(Case.Key.IsMouseButton(), Case.bMouseButton);
		EXPECT_EQ(Case.Key.IsAxis1D(), Case.bAxis);
	}
	EXPECT_TRUE(EKeys::Touch1.IsTouch());
	// Names compare without regard to case, so the hashes must match too, or a hashed container
	// would miss the key.
	EXPECT_EQ(FKey("spacebar"), EKeys::SpaceBar);
	EXPECT_EQ(GetTypeHash(FKey("spacebar")), GetTypeHash(EKeys::SpaceBar));
	EXPECT_EQ(EKeys::Gamepad_FaceButton_Bottom.GetFName(), FName("Gamepad_FaceButton_Bottom"));
	EXPECT_TRUE(EKeys::Invalid.GetFName().IsNone());
	TArray<FKey> All;
	EKeys::GetAllKeys(All);
	EXPECT_TRUE(All.Contains(EKeys::Z));
	EXPECT_FALSE(All.Contains(EKeys::Invalid));
}

TEST(FKey, ImportsKnownKeyNamesOnly)
{
	struct FCase
	{
		const char* Text;
		bool bImported;
		FKey Expected;
	};
	const FCase Cases[] = {
		{"SpaceBar", true, EKeys::SpaceBar},
		{"\"Gamepad_Special_Right\"", true, EKeys::Gamepad_Special_Right},
		{"(KeyName=Enter)", true, EKeys::Enter},
		{"(KeyName=\"A\")", true, EKeys::A},
		{"None", true, EKeys::Invalid},
		{"Spacebr", false, EKeys::Escape},
		{"(Name=Enter)", false, EKeys::Escape},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// Starts as Escape, which no successful row expects, so the failing rows also prove that
		// rejected text leaves the value alone: "Spacebr" returns false and Key is still Escape.
		FKey Key = EKeys::Escape;
		EXPECT_EQ(TPropertyTypeTraits<FKey>::ImportText(Case.Text, Key), Case.bImported);
		EXPECT_EQ(Key, Case.Expected);
	}
	// Key lists as reflected fields and config values hold them.
	TArray<FKey> Keys;
	EXPECT_TRUE(TPropertyTypeTraits<TArray<FKey>>::ImportText("(Gamepad_FaceButton_Bottom,Enter)", Keys));
	EXPECT_EQ(Keys, (TArray<FKey>{EKeys::Gamepad_FaceButton_Bottom, EKeys::Enter}));
	EXPECT_EQ(TPropertyTypeTraits<TArray<FKey>>::ExportText(Keys), "(Gamepad_FaceButton_Bottom,Enter)");
}
