/*
 * Tests how travel URLs are split into host, port, map and options, how options are looked up, and
 * how a new URL inherits from a base one. The table test parses without a base; the travel test
 * then feeds one parsed URL into the next. The names of the travel failures are checked here too.
 */
#include "EngineTestSupport.h"
#include "Engine/EngineBaseTypes.h"

#include <gtest/gtest.h>

TEST(FURL, ReadsMapsHostsAndOptions)
{
	struct FCase
	{
		const char* Text;
		const char* Host;
		int32 Port;
		const char* Map;
		TArray<FString> Options;
		bool bValid;
	};
	// The rows show the rules by example. A repeated key keeps its last value, so a=1 and a=2
	// leave a=2. A scheme is dropped only at the very start, before any slash. Port 65535 is
	// accepted and 65536 is not, and a bad port makes the whole URL invalid.
	const FCase Cases[] = {
		{"/Game/Maps/Arena", "", FURL::DefaultPort, "/Game/Maps/Arena", {}, true},
		{"/Game/Maps/Arena?listen?SessionDefinition=Main", "", FURL::DefaultPort, "/Game/Maps/Arena", {"listen", "SessionDefinition=Main"}, true},
		{"Arena?game=/Script/Game.ArenaMode", "", FURL::DefaultPort, "Arena", {"game=/Script/Game.ArenaMode"}, true},
		{"127.0.0.1:7778", "127.0.0.1", 7778, "", {}, true},
		{"10.0.0.2:7777/Game/Maps/Arena?Name=Ann", "10.0.0.2", 7777, "/Game/Maps/Arena", {"Name=Ann"}, true},
		{"localhost?a=1?a=2", "localhost", FURL::DefaultPort, "", {"a=2"}, true},
		{"sim://Host.session:9000", "Host.session", 9000, "", {}, true},
		{"Maps/Arena://x", "", FURL::DefaultPort, "Maps/Arena://x", {}, true},
		{"/Maps/a://b", "", FURL::DefaultPort, "/Maps/a://b", {}, true},
		{"sim://Maps/a://b", "", FURL::DefaultPort, "Maps/a://b", {}, true},
		{"127.0.0.1:port", "", FURL::DefaultPort, "", {}, false},
		{"127.0.0.1:+77", "", FURL::DefaultPort, "", {}, false},
		{"127.0.0.1:65536/Game/Maps/Arena", "", FURL::DefaultPort, "", {}, false},
		{"127.0.0.1:99999999999999999999", "", FURL::DefaultPort, "", {}, false},
		{"10.0.0.1:80:7777/Game/Maps/Arena", "", FURL::DefaultPort, "", {}, false},
		{"127.0.0.1:65535", "127.0.0.1", 65535, "", {}, true},
		{"", "", FURL::DefaultPort, "", {}, false},
		{"???", "", FURL::DefaultPort, "", {}, false},
		{"?listen", "", FURL::DefaultPort, "", {"listen"}, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		const FURL URL(nullptr, Case.Text, TRAVEL_Absolute);
		EXPECT_EQ(URL.Valid, Case.bValid);
		// For an invalid URL nothing but the flag is checked; the other columns of such rows are
		// not compared.
		if (!Case.bValid)
		{
			continue;
		}
		EXPECT_EQ(URL.Host, Case.Host);
		EXPECT_EQ(URL.Port, Case.Port);
		EXPECT_EQ(URL.Map, Case.Map);
		EXPECT_EQ(URL.Op, Case.Options);
	}
}

TEST(FURL, OptionLookUpMatchesKeysWithoutRegardToCase)
{
	const FURL URL(nullptr, "/Game/Maps/Arena?Listen?SessionDefinition=Ranked?Empty=", TRAVEL_Absolute);
	EXPECT_TRUE(URL.HasOption("listen"));
	EXPECT_TRUE(URL.HasOption("SessionDefinition"));
	// The whole key has to match; the beginning of SessionDefinition is not enough.
	EXPECT_FALSE(URL.HasOption("Session"));
	EXPECT_STREQ(URL.GetOption("SessionDefinition=", nullptr), "Ranked");
	EXPECT_STREQ(URL.GetOption("sessiondefinition=", nullptr), "Ranked");
	// An option that is present but empty gives an empty string. The default is for a missing key,
	// and a null default comes back as null.
	EXPECT_STREQ(URL.GetOption("Empty=", "default"), "");
	EXPECT_STREQ(URL.GetOption("Missing=", "default"), "default");
	EXPECT_EQ(URL.GetOption("Missing=", nullptr), nullptr);
	EXPECT_EQ(URL.ToString(), "/Game/Maps/Arena?Listen?SessionDefinition=Ranked?Empty=");
}

TEST(FURL, RelativeTravelKeepsServerAndOptionsAbsoluteDoesNot)
{
	const FURL Base(nullptr, "10.0.0.2:7000/Game/Maps/Lobby?Name=Ann?listen", TRAVEL_Absolute);
	const FURL Relative(&Base, "/Game/Maps/Arena?Name=Bob", TRAVEL_Relative);
	EXPECT_EQ(Relative.Host, "10.0.0.2");
	EXPECT_EQ(Relative.Port, 7000);
	EXPECT_EQ(Relative.Map, "/Game/Maps/Arena");
	// The new Name replaces the old one in its place, and listen, which the new URL does not
	// mention, is kept after it.
	EXPECT_EQ(Relative.Op, (TArray<FString>{"Name=Bob", "listen"}));
	EXPECT_EQ(Relative.ToString(), "10.0.0.2:7000/Game/Maps/Arena?Name=Bob?listen");

	const FURL Absolute(&Base, "/Game/Maps/Arena", TRAVEL_Absolute);
	EXPECT_TRUE(Absolute.Host.IsEmpty());
	EXPECT_TRUE(Absolute.Op.IsEmpty());
}

TEST(ETravelFailure, NamesEveryValueAndUnknownNumbers)
{
	// Listed in the numeric order of the enumerators, since the loop uses the value as the index.
	// A new enumerator needs a name here, a higher loop bound and another number for the unknown
	// case below.
	const char* Names[] = {"NoLevel", "LoadMapFailure", "InvalidURL", "PackageMissing", "PackageVersion", "NoDownload", "TravelFailure",
		"CheatCommands", "PendingNetGameCreateFailure", "CloudSaveFailure", "ServerTravelFailure", "ClientTravelFailure"};
	for (int32 Value = 0; Value < 12; ++Value)
	{
		SCOPED_TRACE(Value);
		EXPECT_STREQ(ETravelFailure::ToString(static_cast<ETravelFailure::Type>(Value)), Names[Value]);
	}
	// The first number past the end and a negative one both get the fallback text.
	EXPECT_STREQ(ETravelFailure::ToString(static_cast<ETravelFailure::Type>(12)), "Unknown ETravelFailure error occurred.");
	EXPECT_STREQ(ETravelFailure::ToString(static_cast<ETravelFailure::Type>(-1)), "Unknown ETravelFailure error occurred.");
}
