/*
 * Checks how a session definition turns its settings into the parameters for creating or updating
 * an online session. The first tests cover the setting wrapper and loading a definition from asset
 * text; the rest share a fixture with one host signed in to three backends. Creation parameters
 * are built in layers, where a later source overwrites the same key of an earlier one, and update
 * parameters take the profile part alone. The last test covers travel arguments and the engine's
 * net driver list, which is global state.
 */
#include "SessionDefinition.h"

#include "CommonSessionCreationSettings.h"
#include "CoreTestSupport/ScopedTempDirectory.h"
#include "CommonSessionSubsystem.h"
#include "Engine/Engine.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"
#include "Misc/ProcessContext.h"
#include "UObject/AssetRegistry.h"
#include "UObject/SoftObjectPtr.h"

#include <gtest/gtest.h>

using namespace UE::Online;

TEST(SessionDefinition, WrapperGivesTheVariantOfItsTypeOnly)
{
	FSessionCustomSettingWrapper NoneWithText;
	// Only the field the type selects counts: a None wrapper with a string is empty.
	ASSERT_TRUE(TPropertyTypeTraits<FSessionCustomSettingWrapper>::ImportText(FString("(Type=None,StringValue=\"abc\",BoolValue=true)"), NoneWithText));

	struct FCase
	{
		const char* Name;
		FSessionCustomSettingWrapper Wrapper;
		FSchemaVariant Expected;
	};
	// The last two rows expect the same empty variant, once from a default wrapper and once from
	// one whose text filled in values but kept the type None.
	const FCase Cases[] = {
		{"bool", FSessionCustomSettingWrapper::MakeBool(true), FSchemaVariant(true)},
		{"int64", FSessionCustomSettingWrapper::MakeInt64(-5), FSchemaVariant(int64(-5))},
		{"double", FSessionCustomSettingWrapper::MakeDouble(2.5), FSchemaVariant(2.5)},
		{"string", FSessionCustomSettingWrapper::MakeString(FString("abc")), FSchemaVariant(FString("abc"))},
		{"none", FSessionCustomSettingWrapper(), FSchemaVariant()},
		{"none with a string", NoneWithText, FSchemaVariant()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.Wrapper.ToSchemaVariant(), Case.Expected);
		// The session setting must carry the same variant as the direct conversion, with public
		// visibility and id 0 whatever the type, including None.
		const FCustomSessionSetting Setting = Case.Wrapper.ToCustomSessionSetting();
		EXPECT_EQ(Setting.Data, Case.Expected);
		EXPECT_EQ(Setting.Visibility, ESchemaAttributeVisibility::Public);
		EXPECT_EQ(Setting.ID, 0);
	}
}

namespace
{
	// The first line names the class, and a leading + appends one element to an array or map
	// property. Two profiles share the name Open but differ in join policy, so the test can tell
	// which one a look-up by name returns. The Epic entry of the first profile leaves JoinPolicy
	// out on purpose, to show its default.
	const char* const ProfiledDefinitionText = R"(Class=/Script/OnlineIntegration.SessionDefinition
HostingBackend=Epic
+DefaultCustomSettings=(Mode,(Type=String,StringValue="Coop"))
+PerBackendDefaultCustomSettings=(Steam,(CustomSettings=((Region,(Type=Int64,Int64Value=3)))))
+SessionSettingsProfiles=(Name=Open,DefaultJoinPolicy=Public,bConsoleInviteOnly=false,DefaultCustomSettings=((Open,(Type=Bool,BoolValue=true))),PerBackendSessionSettings=((Steam,(JoinPolicy=FriendsOnly)),(Epic,(CustomSettings=((Open,(Type=Bool,BoolValue=false)))))))
+SessionSettingsProfiles=(Name=Open,DefaultJoinPolicy=FriendsOnly)
+RequiredPrivileges=(BackendName=Epic,Privilege=CanUseCrossPlay,FailureReasonDescriptions=((AgeRestricted,"Too young")))
)";
}

TEST(SessionDefinition, AssetCarriesProfilesPerBackendSettingsAndPrivileges)
{
	FProcessContext Process(FString("Host"));
	FProcessScope Scope(Process);
	FScopedTempDirectory Content;
	Content.WriteFile(FString("Sessions/Profiled.asset"), FString(ProfiledDefinitionText));
	// The content directory has to be set before the soft path is loaded, because
	// /Game/Sessions/Profiled is resolved to Sessions/Profiled.asset below it.
	ASSERT_TRUE(FAssetRegistry::Get().SetContentDirectory(Content.GetPath()));
	USessionDefinition* Definition = TSoftObjectPtr<USessionDefinition>(FSoftObjectPath("/Game/Sessions/Profiled.Profiled")).LoadSynchronous();
	ASSERT_NE(Definition, nullptr);

	EXPECT_EQ(Definition->GetDefaultCustomSettings().FindChecked(FName("Mode")).ToSchemaVariant(), FSchemaVariant(FString("Coop")));
	EXPECT_EQ(Definition->GetPerBackendDefaultCustomSettings().FindChecked(FName("Steam")).CustomSettings.FindChecked(FName("Region")).ToSchemaVariant(), FSchemaVariant(int64(3)));
	// Both profiles named Open are kept in the array; the duplicate is not merged or dropped on
	// load.
	ASSERT_EQ(Definition->GetSessionSettingsProfiles().Num(), 2);

	// The first profile of a name wins.
	FSessionSettingsProfile Profile;
	ASSERT_TRUE(Definition->GetProfile(FName("Open"), Profile));
	EXPECT_EQ(Profile.DefaultJoinPolicy, ECommonSessionJoinPolicy::Public);
	EXPECT_FALSE(Profile.bConsoleInviteOnly);
	EXPECT_EQ(Profile.PerBackendSessionSettings.FindChecked(FName("Steam")).JoinPolicy, ECommonSessionJoinPolicy::FriendsOnly);
	// A per-backend entry that names no join policy is invite-only.
	EXPECT_EQ(Profile.PerBackendSessionSettings.FindChecked(FName("Epic")).JoinPolicy, ECommonSessionJoinPolicy::InviteOnly);

	// The name is filled in beforehand to prove that a failed look-up leaves the caller's profile
	// as it was, rather than resetting it.
	FSessionSettingsProfile Untouched;
	Untouched.Name = FName("Kept");
	EXPECT_FALSE(Definition->GetProfile(FName("Closed"), Untouched));
	EXPECT_EQ(Untouched.Name, FName("Kept"));

	ASSERT_EQ(Definition->GetRequiredPrivileges().Num(), 1);
	const FPrivilegeReference& Privilege = Definition->GetRequiredPrivileges()[0];
	EXPECT_EQ(Privilege.BackendName, FName("Epic"));
	EXPECT_EQ(Privilege.Privilege, ECommonUserPrivilege::CanUseCrossPlay);
	EXPECT_EQ(Privilege.FailureReasonDescriptions.FindChecked(ECommonUserPrivilegeResult::AgeRestricted).ToString(), "Too young");
	// Unloads the asset while the process scope and the temporary directory still exist; both end
	// with the test body.
	FAssetRegistry::Get().UnloadAll();
}

namespace
{
	class FSessionDefinitionTest : public FSessionTest
	{
	protected:
		void SetUp() override
		{
			// The player signs in to all three providers, so account ids can be looked up for
			// whichever backend a test creates its session on.
			Host = &StartHost(FBackendConfig::ForProviders({"Epic", "Steam", "Xbox"}));
			User = SignInPlayer(*Host, "host", {"Epic", "Steam", "Xbox"});
			// Only Steam's group is changed. Tests on Steam therefore expect a CrossplayGroup of
			// 3, while Epic keeps its own value and yields 1.
			ReflectedPropertyOf<EOnlineCrossplayGroup>(Backend("Steam"), "CrossplayGroup") = EOnlineCrossplayGroup::OCG_CROSSPLAY_GROUP_THREE;
		}

		// A missing key gives an empty variant, so a comparison with a real value fails as an
		// ordinary expectation instead of dereferencing null.
		static FSchemaVariant SettingOf(const FCreateSession::Params& Params, const char* Key)
		{
			const FCustomSessionSetting* Setting = Params.CustomSettings.Find(FName(Key));
			return Setting ? Setting->Data : FSchemaVariant();
		}

		FTestProcess* Host = nullptr;
		ULocalUserInfo* User = nullptr;
	};
}

TEST_F(FSessionDefinitionTest, CreationWithoutAProfileCarriesTheDefinitionsSettingsAndTheCrossplayGroup)
{
	// The definition sets CrossplayGroup to 9 so that the test can see the value being
	// overwritten, and it has no profile, so the name Any below matches nothing.
	USessionDefinition* Definition = MakeSessionDefinition(*Host, {{"DefaultCustomSettings", "((Mode,(Type=String,StringValue=\"Coop\")),(CrossplayGroup,(Type=Int64,Int64Value=9)))"}});
	// The unset optional means there is no main session to point at, so no session id setting is
	// added and the count stays at two: Mode and CrossplayGroup.
	const FCreateSession::Params Params = USessionDefinition::MakeSessionCreationParams(Definition, FName("Any"), User, 8, TOptional<FString>(), Backend("Steam"));

	EXPECT_EQ(Params.SessionName, FName("GameSession"));
	EXPECT_EQ(Params.SchemaName, FName("GameSession"));
	EXPECT_EQ(Params.LocalAccountId, AccountOf(User, *Host, "Steam"));
	EXPECT_TRUE(Params.bPresenceEnabled);
	EXPECT_TRUE(Params.bAllowNewMembers);
	EXPECT_EQ(Params.NumMaxConnections, 8u);
	// With no matching profile the join policy falls back to public, unlike a matching profile
	// that names no policy, which gives invite-only.
	EXPECT_EQ(Params.JoinPolicy, ESessionJoinPolicy::Public);
	EXPECT_EQ(Params.CustomSettings.Num(), 2);
	EXPECT_EQ(SettingOf(Params, "Mode"), FSchemaVariant(FString("Coop")));
	// The backend's group replaces the definition's value of the key.
	EXPECT_EQ(SettingOf(Params, "CrossplayGroup"), FSchemaVariant(int64(3)));
	for (const TPair<FName, FCustomSessionSetting>& Setting : Params.CustomSettings)
	{
		EXPECT_EQ(Setting.Value.Visibility, ESchemaAttributeVisibility::Public);
		EXPECT_EQ(Setting.Value.ID, 0);
	}
}

TEST_F(FSessionDefinitionTest, LaterSourcesOfASettingWin)
{
	// The key letters show how many layers touch a setting. On Steam the order is definition
	// defaults, backend defaults, profile, then the profile's backend entry: A stays 1, B goes 1
	// to 2, C goes 1, 2, 3, and D goes 1, 2, 3, 4.
	USessionDefinition* Definition = MakeSessionDefinition(*Host, {
		{"DefaultCustomSettings", "((A,(Type=Int64,Int64Value=1)),(B,(Type=Int64,Int64Value=1)),(C,(Type=Int64,Int64Value=1)),(D,(Type=Int64,Int64Value=1)))"},
		{"PerBackendDefaultCustomSettings", "((Steam,(CustomSettings=((B,(Type=Int64,Int64Value=2)),(CrossplayGroup,(Type=Int64,Int64Value=7)),(C,(Type=Int64,Int64Value=2)),(D,(Type=Int64,Int64Value=2))))),(Epic,(CustomSettings=((A,(Type=Int64,Int64Value=9))))))"},
		{"SessionSettingsProfiles", "((Name=Ranked,DefaultJoinPolicy=FriendsOnly,DefaultCustomSettings=((C,(Type=Int64,Int64Value=3)),(D,(Type=Int64,Int64Value=3))),PerBackendSessionSettings=((Steam,(JoinPolicy=Public,CustomSettings=((D,(Type=Int64,Int64Value=4))))))))"},
	});
	const FCreateSession::Params OnSteam = USessionDefinition::MakeSessionCreationParams(Definition, FName("Ranked"), User, 4, TOptional<FString>(), Backend("Steam"));
	EXPECT_EQ(SettingOf(OnSteam, "A"), FSchemaVariant(int64(1)));
	EXPECT_EQ(SettingOf(OnSteam, "B"), FSchemaVariant(int64(2)));
	// The definition's per-backend value 7 beats the group 3 read from the backend, while a plain
	// default loses to it. The backend's group is thus applied between those two layers.
	EXPECT_EQ(SettingOf(OnSteam, "CrossplayGroup"), FSchemaVariant(int64(7)));
	EXPECT_EQ(SettingOf(OnSteam, "C"), FSchemaVariant(int64(3)));
	EXPECT_EQ(SettingOf(OnSteam, "D"), FSchemaVariant(int64(4)));
	EXPECT_EQ(OnSteam.JoinPolicy, ESessionJoinPolicy::Public);

	// Elsewhere only the backend's own entries apply.
	const FCreateSession::Params OnEpic = USessionDefinition::MakeSessionCreationParams(Definition, FName("Ranked"), User, 4, TOptional<FString>(), Backend("Epic"));
	// On Epic, A goes from 1 to 9 through Epic's backend defaults and B keeps the plain default 1.
	// D stops at the profile's 3, because the value 4 belongs to Steam's entry.
	EXPECT_EQ(SettingOf(OnEpic, "A"), FSchemaVariant(int64(9)));
	EXPECT_EQ(SettingOf(OnEpic, "B"), FSchemaVariant(int64(1)));
	EXPECT_EQ(SettingOf(OnEpic, "CrossplayGroup"), FSchemaVariant(int64(1)));
	EXPECT_EQ(SettingOf(OnEpic, "D"), FSchemaVariant(int64(3)));
	// The profile has no Epic entry, so its own default policy applies; on Steam the entry's
	// public policy replaced it.
	EXPECT_EQ(OnEpic.JoinPolicy, ESessionJoinPolicy::FriendsOnly);
}

TEST_F(FSessionDefinitionTest, JoinPolicyComesFromTheProfileAndItsBackendEntry)
{
	USessionDefinition* Definition = MakeSessionDefinition(*Host, {{"SessionSettingsProfiles", "((Name=Open,DefaultJoinPolicy=Public,PerBackendSessionSettings=((Steam,()))))"}});
	// A value past invite-only, which no asset text can give, is passed on as invite-only.
	FSessionSettingsProfile Odd;
	Odd.Name = FName("Odd");
	Odd.DefaultJoinPolicy = static_cast<ECommonSessionJoinPolicy>(5);
	// Added through reflection after the text was parsed, next to the profile Open, so both can be
	// looked up by name in the same definition.
	ReflectedPropertyOf<TArray<FSessionSettingsProfile>>(Definition, "SessionSettingsProfiles").Add(Odd);

	struct FCase
	{
		const char* Profile;
		const char* Provider;
		ESessionJoinPolicy Expected;
	};
	const FCase Cases[] = {
		{"Open", "Epic", ESessionJoinPolicy::Public},
		// An entry for the backend that names no join policy makes it invite-only.
		{"Open", "Steam", ESessionJoinPolicy::InviteOnly},
		{"Odd", "Epic", ESessionJoinPolicy::InviteOnly},
		{"Missing", "Steam", ESessionJoinPolicy::Public},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString::Printf("%s on %s", Case.Profile, Case.Provider).ToStdString());
		EXPECT_EQ(USessionDefinition::MakeSessionCreationParams(Definition, FName(Case.Profile), User, 4, TOptional<FString>(), Backend(Case.Provider)).JoinPolicy, Case.Expected);
		// Creation and update agree on the policy when the profile exists. When it is missing they
		// differ: creation needs some value and uses public, while the update leaves the policy
		// unset so that the running session keeps its own.
		const FUpdateSessionSettings::Params Update = Definition->MakeSessionSettingsUpdateParams(FName(Case.Provider), FName(Case.Profile));
		if (FString(Case.Profile) == FString("Missing"))
		{
			EXPECT_FALSE(Update.Mutations.JoinPolicy.IsSet());
		}
		else
		{
			ASSERT_TRUE(Update.Mutations.JoinPolicy.IsSet());
			EXPECT_EQ(*Update.Mutations.JoinPolicy, Case.Expected);
		}
	}
}

TEST_F(FSessionDefinitionTest, MirrorSessionCarriesTheMainSessionsId)
{
	USessionDefinition* Definition = MakeSessionDefinition(*Host, {{"HostingBackend", "Epic"}});
	// The id of a really hosted session is used, because its text form starts with the services'
	// name and the setting key is derived from that name.
	const FString MainId = UCommonSessionSubsystem::OnlineSessionIdToString(HostGameSession(*Host, User, "Epic"));
	ASSERT_TRUE(MainId.StartsWith(FString("Epic://")));

	struct FCase
	{
		const char* Provider;
		const char* MainIdText;
		const char* Key;
	};
	// The key follows the services named in the id text, not the backend being created on: an Epic
	// id on Steam is stored under SessionId-Epic. Whatever the key, the text itself is stored
	// unchanged, even if it does not parse.
	const FCase Cases[] = {
		{"Steam", *MainId, "SessionId-Epic"},
		// Xbox services read the main session from their own join-info key.
		{"Xbox", *MainId, "CUSTOMJOININFO"},
		// Text that does not parse names the Null services.
		{"Steam", "not an id", "SessionId-Null"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Provider);
		const FCreateSession::Params Params = USessionDefinition::MakeSessionCreationParams(Definition, NAME_None, User, 4, TOptional<FString>(FString(Case.MainIdText)), Backend(Case.Provider));
		// No profile is asked for and the definition has no custom settings, so the two entries
		// are the main session's id and the crossplay group.
		EXPECT_EQ(Params.CustomSettings.Num(), 2);
		EXPECT_EQ(SettingOf(Params, Case.Key), FSchemaVariant(FString(Case.MainIdText)));
	}
}

TEST_F(FSessionDefinitionTest, CreationSettingsWinOverEverything)
{
	USessionDefinition* Definition = MakeSessionDefinition(*Host, {{"SessionSettingsProfiles", "((Name=Ranked,DefaultCustomSettings=((Mode,(Type=String,StringValue=\"Profile\")))))"}});
	FCommonSessionCreationSettings Settings;
	Settings.SessionDefinition = Definition;
	Settings.SessionProfile = FName("Ranked");
	Settings.Host = User;
	Settings.MaxPlayerCount = 6;
	Settings.CustomSessionSettings.Emplace(FName("Mode"), FSchemaVariant(FString("Game")));
	// This is the same key that the main session id passed below is stored under, so the test
	// shows that the game's own settings are applied after the id.
	Settings.CustomSessionSettings.Emplace(FName("SessionId-Epic"), FSchemaVariant(FString("Epic://replaced")));

	const FCreateSession::Params Params = USessionDefinition::MakeSessionCreationParams(Settings, TOptional<FString>(FString("Epic://0100000000000000")), Backend("Steam"));
	EXPECT_EQ(Params.NumMaxConnections, 6u);
	// The profile Ranked exists but names no join policy, so the default of the profile,
	// invite-only, applies rather than the public fallback for a missing profile.
	EXPECT_EQ(Params.JoinPolicy, ESessionJoinPolicy::InviteOnly);
	EXPECT_EQ(Params.LocalAccountId, AccountOf(User, *Host, "Steam"));
	EXPECT_EQ(SettingOf(Params, "Mode"), FSchemaVariant(FString("Game")));
	EXPECT_EQ(SettingOf(Params, "SessionId-Epic"), FSchemaVariant(FString("Epic://replaced")));
}

TEST_F(FSessionDefinitionTest, SettingsUpdateAppliesTheProfileOnly)
{
	USessionDefinition* Definition = MakeSessionDefinition(*Host, {
		{"DefaultCustomSettings", "((Mode,(Type=String,StringValue=\"Coop\")))"},
		{"SessionSettingsProfiles", "((Name=Ranked,DefaultJoinPolicy=FriendsOnly,DefaultCustomSettings=((A,(Type=Bool,BoolValue=true)),(B,(Type=Bool,BoolValue=true))),PerBackendSessionSettings=((Epic,(JoinPolicy=Public,CustomSettings=((B,(Type=Bool,BoolValue=false))))))))"},
	});
	const FSessionSettingsUpdate Update = Definition->MakeSessionSettingsUpdateParams(FName("Epic"), FName("Ranked")).Mutations;
	// Mode is absent because it comes from the definition's defaults, which an update leaves out.
	// A comes from the profile as it is, and B goes from true to false through the profile's Epic
	// entry.
	EXPECT_EQ(Update.UpdatedCustomSettings.Num(), 2);
	EXPECT_EQ(Update.UpdatedCustomSettings.FindChecked(FName("A")).Data, FSchemaVariant(true));
	EXPECT_EQ(Update.UpdatedCustomSettings.FindChecked(FName("B")).Data, FSchemaVariant(false));
	EXPECT_EQ(Update.JoinPolicy, TOptional<ESessionJoinPolicy>(ESessionJoinPolicy::Public));
	// Unset fields mean no change, so an update must not fill in values that a profile does not
	// describe, such as the player limit.
	EXPECT_FALSE(Update.SchemaName.IsSet());
	EXPECT_FALSE(Update.NumMaxConnections.IsSet());
	EXPECT_FALSE(Update.bAllowNewMembers.IsSet());
	EXPECT_TRUE(Update.RemovedCustomSettings.IsEmpty());

	// An unknown profile gives an empty update rather than one that resets the session to
	// defaults.
	const FSessionSettingsUpdate None = Definition->MakeSessionSettingsUpdateParams(FName("Epic"), FName("Casual")).Mutations;
	EXPECT_TRUE(None.UpdatedCustomSettings.IsEmpty());
	EXPECT_FALSE(None.JoinPolicy.IsSet());
}

TEST_F(FSessionDefinitionTest, NetDriverClassMakesTheHostListenAndReplacesTheEnginesDrivers)
{
	// Two drivers are configured, so the checks can tell replacing the whole list from changing
	// just the game driver's entry.
	const TArray<FNetDriverDefinition> Configured = {FNetDriverDefinition(NAME_GameNetDriver, FName("/Script/Engine.IpNetDriver"), FName("/Script/Engine.IpNetDriver")),
		FNetDriverDefinition(FName("BeaconNetDriver"), FName("/Script/Engine.IpNetDriver"), NAME_None)};
	GEngine->NetDriverDefinitions = Configured;

	USessionDefinition* Plain = MakeSessionDefinition(*Host, {{"DefaultTravelArguments", "((game,Duel))"}});
	EXPECT_EQ(Plain->GetTravelArguments(), (TMap<FString, FString>{{FString("game"), FString("Duel")}}));
	// Without a driver class name the engine's list stays as configured, and the travel arguments
	// gain no listen key.
	Plain->ConfigureNetDriverBeforeTravel(FCommonSessionCreationSettings());
	EXPECT_EQ(GEngine->NetDriverDefinitions, Configured);

	// The definition already has a listen argument with the value yes. It is overwritten with an
	// empty value, which keeps the count at two.
	USessionDefinition* Listening = MakeSessionDefinition(*Host, {{"DefaultTravelArguments", "((game,Duel),(listen,yes))"}, {"NetDriverClassName", "/Script/Sockets.SocketNetDriver"}});
	const TMap<FString, FString> Arguments = Listening->GetTravelArguments();
	EXPECT_EQ(Arguments.Num(), 2);
	EXPECT_EQ(Arguments.FindRef(FString("game")).ToStdString(), "Duel");
	ASSERT_NE(Arguments.Find(FString("listen")), nullptr);
	EXPECT_TRUE(Arguments.FindRef(FString("listen")).IsEmpty());
	Listening->ConfigureNetDriverBeforeTravel(FCommonSessionCreationSettings());
	// The beacon driver is gone as well: the list is replaced as a whole by a single game driver,
	// which has no fallback class.
	EXPECT_EQ(GEngine->NetDriverDefinitions, TArray<FNetDriverDefinition>({FNetDriverDefinition(NAME_GameNetDriver, FName("/Script/Sockets.SocketNetDriver"), NAME_None, -1)}));
}
