/*
 * Checks the travel URL built from a map, a session definition and two sets of options by
 * comparing whole strings, so order and separators count as much as content. A fixture helper
 * builds the basic settings, and the test then adds or removes what each step needs.
 */
#include "CommonSessionCreationSettings.h"

#include "OnlineIntegrationTestSupport/SessionTest.h"
#include "SessionDefinition.h"

namespace
{
	class FCommonSessionCreationSettingsTest : public FSessionTest
	{
	protected:
		FCommonSessionCreationSettings SettingsFor(USessionDefinition* Definition) const
		{
			FCommonSessionCreationSettings Settings;
			Settings.SessionDefinition = Definition;
			Settings.MapID = FTopLevelAssetPath(FName("/Game/Maps/Arena"), FName("Arena"));
			return Settings;
		}
	};
}

TEST_F(FCommonSessionCreationSettingsTest, TravelURLIsTheMapThenEachMapOfOptionsThenTheDefinition)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	USessionDefinition* Plain = MakeSessionDefinition(Host, {{"HostingBackend", "Epic"}}, "Plain");
	EXPECT_EQ(SettingsFor(Plain).GetMapName(), FString("/Game/Maps/Arena"));
	EXPECT_EQ(SettingsFor(Plain).ConstructTravelURL({}), FString("/Game/Maps/Arena?SessionDefinition=Plain"));

	// This definition adds its own travel argument and a net driver class. Its URL gains ?listen,
	// which Plain, having neither, does not get.
	USessionDefinition* Hosted = MakeSessionDefinition(Host,
		{{"HostingBackend", "Epic"}, {"DefaultTravelArguments", "((game,/Game/Modes/Coop))"}, {"NetDriverClassName", "/Script/Test.TestNetDriver"}}, "Coop");
	FCommonSessionCreationSettings Settings = SettingsFor(Hosted);
	Settings.ExtraArgs.Add(FString("game"), FString("/Game/Modes/Other"));
	// An entry with an empty key is dropped together with its value, so "skipped" appears nowhere
	// in the URL.
	Settings.ExtraArgs.Add(FString(), FString("skipped"));
	// A key in several maps is written once for each, in order.
	EXPECT_EQ(Settings.ConstructTravelURL({{FString("bots"), FString("2")}, {FString("game"), FString("/Game/Modes/Last")}}),
		FString("/Game/Maps/Arena?game=/Game/Modes/Coop?listen?game=/Game/Modes/Other?bots=2?game=/Game/Modes/Last?SessionDefinition=Coop"));

	// Without a definition only the map and the maps of options.
	Settings.SessionDefinition = nullptr;
	EXPECT_EQ(Settings.ConstructTravelURL({}), FString("/Game/Maps/Arena?game=/Game/Modes/Other"));
}
