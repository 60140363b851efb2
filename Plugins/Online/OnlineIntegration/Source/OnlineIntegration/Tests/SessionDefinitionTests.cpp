#include "SessionDefinition.h"

#include "CoreTestSupport/ScopedTempDirectory.h"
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
		const FCustomSessionSetting Setting = Case.Wrapper.ToCustomSessionSetting();
		EXPECT_EQ(Setting.Data, Case.Expected);
		EXPECT_EQ(Setting.Visibility, ESchemaAttributeVisibility::Public);
		EXPECT_EQ(Setting.ID, 0);
	}
}

namespace
{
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
	ASSERT_TRUE(FAssetRegistry::Get().SetContentDirectory(Content.GetPath()));
	USessionDefinition* Definition = TSoftObjectPtr<USessionDefinition>(FSoftObjectPath("/Game/Sessions/Profiled.Profiled")).LoadSynchronous();
	ASSERT_NE(Definition, nullptr);

	EXPECT_EQ(Definition->GetDefaultCustomSettings().FindChecked(FName("Mode")).ToSchemaVariant(), FSchemaVariant(FString("Coop")));
	EXPECT_EQ(Definition->GetPerBackendDefaultCustomSettings().FindChecked(FName("Steam")).CustomSettings.FindChecked(FName("Region")).ToSchemaVariant(), FSchemaVariant(int64(3)));
	ASSERT_EQ(Definition->GetSessionSettingsProfiles().Num(), 2);

	// The first profile of a name wins.
	FSessionSettingsProfile Profile;
	ASSERT_TRUE(Definition->GetProfile(FName("Open"), Profile));
	EXPECT_EQ(Profile.DefaultJoinPolicy, ECommonSessionJoinPolicy::Public);
	EXPECT_FALSE(Profile.bConsoleInviteOnly);
	EXPECT_EQ(Profile.PerBackendSessionSettings.FindChecked(FName("Steam")).JoinPolicy, ECommonSessionJoinPolicy::FriendsOnly);
	// A per-backend entry that names no join policy is invite-only.
	EXPECT_EQ(Profile.PerBackendSessionSettings.FindChecked(FName("Epic")).JoinPolicy, ECommonSessionJoinPolicy::InviteOnly);

	FSessionSettingsProfile Untouched;
	Untouched.Name = FName("Kept");
	EXPECT_FALSE(Definition->GetProfile(FName("Closed"), Untouched));
	EXPECT_EQ(Untouched.Name, FName("Kept"));

	ASSERT_EQ(Definition->GetRequiredPrivileges().Num(), 1);
	const FPrivilegeReference& Privilege = Definition->GetRequiredPrivileges()[0];
	EXPECT_EQ(Privilege.BackendName, FName("Epic"));
	EXPECT_EQ(Privilege.Privilege, ECommonUserPrivilege::CanUseCrossPlay);
	EXPECT_EQ(Privilege.FailureReasonDescriptions.FindChecked(ECommonUserPrivilegeResult::AgeRestricted).ToString(), "Too young");
	FAssetRegistry::Get().UnloadAll();
}
