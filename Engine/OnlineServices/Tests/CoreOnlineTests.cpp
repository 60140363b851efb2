/*
 * Pins down the numeric values and text names of the services types, and the way an account or
 * session id packs a services type and a handle into 32 bits. The text tests go through
 * LexFromString, which writes to its first argument only when it knows the name, so they choose
 * the starting value with care: it has to differ from the value a wrong result would leave behind.
 */
#include "Online/CoreOnline.h"

#include <gtest/gtest.h>

using namespace UE::Online;

TEST(EOnlineServices, NullIsZeroAndNoneIs253)
{
	EXPECT_EQ(static_cast<uint8>(EOnlineServices::Null), 0);
	EXPECT_EQ(static_cast<uint8>(EOnlineServices::None), 253);
	EXPECT_EQ(static_cast<uint8>(EOnlineServices::Epic), 1);
}

TEST(EOnlineServices, LexFromStringReadsNamesIgnoringCase)
{
	struct FCase
	{
		const char* Text;
		EOnlineServices Expected;
	};
	const FCase Cases[] = {
		{"Null", EOnlineServices::Null},
		{"epic", EOnlineServices::Epic},
		{"XBOX", EOnlineServices::Xbox},
		{"psn", EOnlineServices::PSN},
		{"Nintendo", EOnlineServices::Nintendo},
		{"Steam", EOnlineServices::Steam},
		{"Google", EOnlineServices::Google},
		{"Apple", EOnlineServices::Apple},
		{"applegamekit", EOnlineServices::AppleGameKit},
		{"GameDefined_0", EOnlineServices::GameDefined_0},
		{"GameDefined_3", EOnlineServices::GameDefined_3},
		{"None", EOnlineServices::None},
		{"Platform", EOnlineServices::Platform},
		{"Default", EOnlineServices::Default},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// Tencent is not expected by any case, so a name that is not recognised leaves it in place
		// and fails the comparison.
		EOnlineServices Value = EOnlineServices::Tencent;
		LexFromString(Value, Case.Text);
		EXPECT_EQ(Value, Case.Expected);
	}
}

TEST(EOnlineServices, LexFromStringLeavesUnknownTextAlone)
{
	// The whole text has to match: a trailing space, extra letters after a known name, or a number
	// in place of a name are all refused.
	for (const char* Text : {"", "Epic ", "Steamy", "GameDefined_4", "0"})
	{
		SCOPED_TRACE(Text);
		EOnlineServices Value = EOnlineServices::None;
		LexFromString(Value, Text);
		EXPECT_EQ(Value, EOnlineServices::None);
	}
	// Starts from Epic rather than None, so that a null text which reset the value to None would
	// show.
	EOnlineServices Value = EOnlineServices::Epic;
	LexFromString(Value, nullptr);
	EXPECT_EQ(Value, EOnlineServices::Epic);
}

TEST(EOnlineServices, EveryNameReadsBack)
{
	// The counter is wider than uint8 on purpose: a uint8 would wrap from 255 to 0 and the loop
	// would never end.
	for (int32 Raw = 0; Raw < 256; ++Raw)
	{
		const EOnlineServices Type = static_cast<EOnlineServices>(Raw);
		const FString Name = LexToString(Type);
		if (Name == "Invalid")
		{
			continue;
		}
		SCOPED_TRACE(*Name);
		// Read must start different from Type, or a LexFromString that did nothing would pass.
		// Null serves for the other types, and Epic stands in when Type is Null itself.
		EOnlineServices Read = Type == EOnlineServices::Null ? EOnlineServices::Epic : EOnlineServices::Null;
		LexFromString(Read, *Name);
		EXPECT_EQ(Read, Type);
	}
	EXPECT_STREQ(LexToString(static_cast<EOnlineServices>(200)), "Invalid");
}

TEST(TOnlineId, KeepsServicesTypeInTheTopByteAndHandleBelow)
{
	const FAccountId Id(EOnlineServices::Steam, 0x123456);
	EXPECT_EQ(Id.GetOnlineServicesType(), EOnlineServices::Steam);
	EXPECT_EQ(Id.GetHandle(), 0x123456u);
	// Steam is 6, so the value is 6 shifted left by 24 bits plus the handle: 0x06000000 + 0x123456
	// = 0x06123456.
	EXPECT_EQ(Id.GetValue(), 0x06123456u);
	EXPECT_TRUE(Id.IsValid());

	// A handle wider than 24 bits cannot spill into the type.
	const FAccountId Wide(EOnlineServices::Epic, 0xFF000001u);
	EXPECT_EQ(Wide.GetOnlineServicesType(), EOnlineServices::Epic);
	// Only the low 24 bits are kept: 0xFF000001 & 0x00FFFFFF = 1.
	EXPECT_EQ(Wide.GetHandle(), 1u);
}

TEST(TOnlineId, IsValidOnlyWithAHandle)
{
	const FOnlineSessionId Default;
	EXPECT_FALSE(Default.IsValid());
	EXPECT_EQ(Default.GetOnlineServicesType(), EOnlineServices::Null);
	// A services type alone does not make an id valid; the handle must not be zero.
	EXPECT_FALSE(FOnlineSessionId(EOnlineServices::Epic, 0).IsValid());
}

TEST(TOnlineId, ComparesWholeValues)
{
	EXPECT_EQ(FAccountId(EOnlineServices::Epic, 7), FAccountId(EOnlineServices::Epic, 7));
	// The handles are equal but the top bytes are not: 0x01000007 against 0x06000007.
	EXPECT_FALSE(FAccountId(EOnlineServices::Epic, 7) == FAccountId(EOnlineServices::Steam, 7));
	EXPECT_EQ(GetTypeHash(FAccountId(EOnlineServices::Epic, 7)), GetTypeHash(FAccountId(EOnlineServices::Epic, 7)));

	TMap<FAccountId, int32> ByAccount;
	ByAccount.Add(FAccountId(EOnlineServices::Epic, 7), 1);
	ByAccount.Add(FAccountId(EOnlineServices::Steam, 7), 2);
	EXPECT_EQ(ByAccount.Num(), 2);
	EXPECT_EQ(ByAccount.FindRef(FAccountId(EOnlineServices::Steam, 7)), 2);
}
