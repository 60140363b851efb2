/*
 * Checks how ini text turns into field values on reflected objects. A test loads text into the
 * config cache of the current process, then builds an object or fetches a class default and
 * compares its fields with that text. The text has to be loaded first, because values are applied
 * while the object is being created; an object that already exists picks up later text through
 * LoadConfig. The classes differ in where their values come from: a class section, a subclass
 * section on top of it, another ini, or a section per object.
 */
#include "ObjectTestTypes.h"

#include "Misc/ConfigCacheIni.h"

#include <vector>

// The defaults differ from the values in SettingsIni, so a field that was never read fails its
// check instead of passing by chance.
class UTestSettings : public UObject
{
	DECLARE_UCLASS(UTestSettings, UObject)
public:
	// Shows whether a configured list replaces the constructor's entries or joins them: after
	// SettingsIni is read, FromConstructor must be gone.
	UTestSettings() { BackendIds.Add(FName("FromConstructor")); }

	bool bEnabled = false;
	int32 Port = 7777;
	float Timeout = -1.f;
	FString Title;
	FName Backend;
	TArray<FName> BackendIds;
	TSet<FString> Regions;
	TArray<FTestPoint> Points;
	FTestShape Shape;
	ETestColor Color = ETestColor::Red;
	TSoftObjectPtr<UObject> Asset;
	TArray<TSoftObjectPtr<UObject>> Assets;
	TMap<FString, FString> TravelArguments;
	// Registered without CPF_Config, so NotConfigured=5 in SettingsIni must leave it at 1.
	int32 NotConfigured = 1;
	// A std::vector instead of a TArray makes this a property whose type has no reader for text,
	// which must give a warning rather than a value.
	std::vector<int32> Unreadable;
	int32 PortInPostInit = 0;

protected:
	// Keeps the value Port had when this hook ran: 9000 if SettingsIni was applied by then, 7777
	// if only the constructor had run.
	void PostInitProperties() override { PortInPostInit = Port; }
};

// The section name is the package plus the class name without its U, here
// [/Script/CoreUObjectTests.TestSettings]. With no Builder.Config call, the values are expected in
// the ini that LoadEngine fills.
IMPLEMENT_UCLASS(UTestSettings, "/Script/CoreUObjectTests", CLASS_Config)
{
	Builder.Property("bEnabled", &UTestSettings::bEnabled, CPF_Config);
	Builder.Property("Port", &UTestSettings::Port, CPF_Config);
	Builder.Property("Timeout", &UTestSettings::Timeout, CPF_Config);
	Builder.Property("Title", &UTestSettings::Title, CPF_Config);
	Builder.Property("Backend", &UTestSettings::Backend, CPF_Config);
	Builder.Property("BackendIds", &UTestSettings::BackendIds, CPF_Config);
	Builder.Property("Regions", &UTestSettings::Regions, CPF_Config);
	Builder.Property("Points", &UTestSettings::Points, CPF_Config);
	Builder.Property("Shape", &UTestSettings::Shape, CPF_Config);
	Builder.Property("Color", &UTestSettings::Color, CPF_Config);
	Builder.Property("Asset", &UTestSettings::Asset, CPF_Config);
	Builder.Property("Assets", &UTestSettings::Assets, CPF_Config);
	Builder.Property("TravelArguments", &UTestSettings::TravelArguments, CPF_Config);
	Builder.Property("NotConfigured", &UTestSettings::NotConfigured);
	Builder.Property("Unreadable", &UTestSettings::Unreadable, CPF_Config);
}

class UTestDerivedSettings : public UTestSettings
{
	DECLARE_UCLASS(UTestDerivedSettings, UTestSettings)
public:
	FString Extra = "default";
};

// Has no CLASS_Config of its own, yet its section must be read, so config behaviour has to come
// down from UTestSettings.
IMPLEMENT_UCLASS(UTestDerivedSettings, "/Script/CoreUObjectTests", CLASS_None)
{
	Builder.Property("Extra", &UTestDerivedSettings::Extra, CPF_Config);
}

class UTestGameSettings : public UObject
{
	DECLARE_UCLASS(UTestGameSettings, UObject)
public:
	float SessionTimeout = -1.f;
};

IMPLEMENT_UCLASS(UTestGameSettings, "/Script/CoreUObjectTests", CLASS_Config)
{
	// Ties the class to the text loaded under GGameIni; a section of the same name under
	// GEngineIni must have no effect on it.
	Builder.Config("Game");
	Builder.Property("SessionTimeout", &UTestGameSettings::SessionTimeout, CPF_Config);
}

// One section per object, named after it.
class UTestBackend : public UObject
{
	DECLARE_UCLASS(UTestBackend, UObject)
public:
	FName ServiceProviderName;
	TArray<FName> LoginTags;
	int32 Priority = 0;
	// Not registered as a property, so config cannot fill it. It stays empty unless
	// OverridePerObjectConfigSection runs.
	FString SectionAsked;
};

// With both flags the class section supplies the base values and a section named after object and
// class, such as [Steam TestBackend], goes on top.
IMPLEMENT_UCLASS(UTestBackend, "/Script/CoreUObjectTests", CLASS_Config | CLASS_PerObjectConfig)
{
	Builder.Property("ServiceProviderName", &UTestBackend::ServiceProviderName, CPF_Config);
	Builder.Property("LoginTags", &UTestBackend::LoginTags, CPF_Config);
	Builder.Property("Priority", &UTestBackend::Priority, CPF_Config);
}

class UTestRenamedBackend : public UTestBackend
{
	DECLARE_UCLASS(UTestRenamedBackend, UTestBackend)
public:
	// SectionName arrives holding the usual name and is replaced in place, so it has to be saved
	// before it is overwritten. For an object called Steam, "Steam TestRenamedBackend" goes in and
	// "Steam TestOnline" comes out.
	void OverridePerObjectConfigSection(FString& SectionName) override
	{
		SectionAsked = SectionName;
		SectionName = FString::Printf("%s TestOnline", *GetName());
	}
};

// Registers nothing itself: the properties and the per-object reading must both be inherited from
// UTestBackend.
IMPLEMENT_UCLASS(UTestRenamedBackend, "/Script/CoreUObjectTests", CLASS_Hidden)
{
}

namespace
{
	struct FObjectConfigTest : FObjectLayerTest
	{
		// Repeated calls go to the same ini of whichever process is current, so a test that needs
		// empty config must load nothing or switch process.
		static void LoadEngine(const char* Text) { FConfigCacheIni::Get().LoadFromText(GEngineIni, Text, "DefaultEngine.ini"); }
	};

	using UObjectConfig = FObjectConfigTest;
	using UObjectPerObjectConfig = FObjectConfigTest;

	// For a single value the last line wins, so Port goes from 8000 to 9000. For a list, + adds
	// and - removes: Steam, EOS and Null without EOS leave Steam and Null.
	const char* SettingsIni = R"ini(
[/Script/CoreUObjectTests.TestSettings]
bEnabled=True
.Port=8000
.Port=9000
Timeout=2.5
Title="Hello, world"
Backend=Steam
+BackendIds=Steam
+BackendIds=EOS
+BackendIds=Null
-BackendIds=EOS
+Regions=eu
+Regions=us
+Points=(X=1,Y=1)
+Points=(X=2,Y=2)
Shape=(Label="Main",Origin=(X=1,Y=2),Tags=(a,"b,c"))
Color=Blue
Asset=/Game/Sessions/Default.Default
+Assets=/Game/Sessions/Default
+Assets=SessionDefinition'/Game/Other/Second.Second'
+Assets=None
+TravelArguments=(listen,"")
+TravelArguments=(port,7777)
NotConfigured=5
)ini";

	// Shared by the class default and a new object so that both are held to the same values; the
	// callers' SCOPED_TRACE tells which of them failed.
	void ExpectConfiguredSettings(const UTestSettings& Settings)
	{
		EXPECT_TRUE(Settings.bEnabled);
		EXPECT_EQ(Settings.Port, 9000);
		EXPECT_EQ(Settings.Timeout, 2.5f);
		EXPECT_TRUE(Settings.Title.Equals("Hello, world"));
		EXPECT_EQ(Settings.Backend, FName("Steam"));
		EXPECT_EQ(Settings.BackendIds, TArray<FName>({FName("Steam"), FName("Null")}));
		EXPECT_EQ(Settings.Regions.Num(), 2);
		EXPECT_TRUE(Settings.Regions.Contains("us"));
		EXPECT_TRUE(Settings.Points == TArray<FTestPoint>({{1, 1}, {2, 2}}));
		EXPECT_TRUE(Settings.Shape.Label.Equals("Main"));
		EXPECT_TRUE(Settings.Shape.Origin == FTestPoint({1, 2}));
		// The quotes protect the comma, so (a,"b,c") gives two tags and not three.
		EXPECT_EQ(Settings.Shape.Tags, TArray<FString>({FString("a"), FString("b,c")}));
		EXPECT_EQ(Settings.Color, ETestColor::Blue);
		EXPECT_EQ(Settings.Asset.ToString(), "/Game/Sessions/Default.Default");
		// The lines below index into the array, so a wrong size has to stop here. ASSERT returns
		// from this helper only; the calling test goes on.
		ASSERT_EQ(Settings.Assets.Num(), 3);
		// The text gives just /Game/Sessions/Default; the object name is filled in from the last
		// part of the path.
		EXPECT_EQ(Settings.Assets[0].ToString(), "/Game/Sessions/Default.Default");
		// The class name and quotes around the path are dropped when it is read.
		EXPECT_EQ(Settings.Assets[1].ToString(), "/Game/Other/Second.Second");
		// None gives a null entry but still takes its place in the array, which is why the count
		// is 3.
		EXPECT_TRUE(Settings.Assets[2].IsNull());
		EXPECT_EQ(Settings.TravelArguments.Num(), 2);
		EXPECT_TRUE(Settings.TravelArguments.FindRef("port").Equals("7777"));
		// An entry with an empty value must still be added, so the key is checked rather than the
		// value.
		EXPECT_TRUE(Settings.TravelArguments.Contains("listen"));
		EXPECT_EQ(Settings.NotConfigured, 1);
	}
}

TEST_F(UObjectConfig, ClassSectionConfiguresDefaultsAndNewObjects)
{
	LoadEngine(SettingsIni);
	{
		SCOPED_TRACE("class default object");
		ExpectConfiguredSettings(*GetDefault<UTestSettings>());
	}
	{
		SCOPED_TRACE("new object");
		UTestSettings* Settings = NewObject<UTestSettings>();
		ExpectConfiguredSettings(*Settings);
		// Config is in place before PostInitProperties runs.
		EXPECT_EQ(Settings->PortInPostInit, 9000);
	}
}

TEST_F(UObjectConfig, WithoutASectionObjectsKeepTheirConstructorValues)
{
	UTestSettings* Settings = NewObject<UTestSettings>();
	EXPECT_EQ(Settings->Port, 7777);
	// No section supplied a list, so nothing replaced the constructor's entry.
	EXPECT_EQ(Settings->BackendIds, TArray<FName>({FName("FromConstructor")}));
	{
		// Configuration belongs to its process.
		FProcessContext Other("Other");
		FProcessScope OtherScope(Other);
		// The config cache follows the current process, so inside this scope the text goes to
		// Other alone.
		LoadEngine(SettingsIni);
		EXPECT_EQ(NewObject<UTestSettings>()->Port, 9000);
	}
	// Builds a fresh object back in the first process; a shared cache would give 9000 here.
	EXPECT_EQ(NewObject<UTestSettings>()->Port, 7777);
}

TEST_F(UObjectConfig, SubclassSectionOverridesTheBaseSection)
{
	LoadEngine(R"ini(
[/Script/CoreUObjectTests.TestSettings]
Port=1
Title=Base
+BackendIds=FromBase
Extra=IgnoredHere
[/Script/CoreUObjectTests.TestDerivedSettings]
Port=2
+BackendIds=FromDerived
)ini");
	UTestDerivedSettings* Derived = NewObject<UTestDerivedSettings>();
	EXPECT_EQ(Derived->Port, 2);
	EXPECT_TRUE(Derived->Title.Equals("Base"));
	// Sections are applied from base to derived, and a list from the later one replaces the
	// earlier list instead of adding to it.
	EXPECT_EQ(Derived->BackendIds, TArray<FName>({FName("FromDerived")}));
	// The base class has no such property, so its section cannot set it.
	EXPECT_TRUE(Derived->Extra.Equals("default"));
	// The derived section must not leak back into plain UTestSettings objects.
	EXPECT_EQ(NewObject<UTestSettings>()->Port, 1);
	EXPECT_EQ(GetDefault<UTestDerivedSettings>()->Port, 2);
}

TEST_F(UObjectConfig, ReadsTheClassesConfigFile)
{
	FConfigCacheIni::Get().LoadFromText(GGameIni, "[/Script/CoreUObjectTests.TestGameSettings]\nSessionTimeout=30\n", "DefaultGame.ini");
	// The same section in the wrong ini has a different number, so reading it by mistake shows up
	// as 99.
	LoadEngine("[/Script/CoreUObjectTests.TestGameSettings]\nSessionTimeout=99\n");
	EXPECT_EQ(NewObject<UTestGameSettings>()->SessionTimeout, 30.f);
}

TEST_F(UObjectConfig, MalformedValueWarnsAndLeavesTheFieldAlone)
{
	LoadEngine(R"ini(
[/Script/CoreUObjectTests.TestSettings]
Port=abc
Timeout=3
Color=Purple
Shape=(Label="Unterminated)
+Points=(X=1,Y=1)
+Points=(X=oops)
+Unreadable=1
)ini");
	// Starts after loading and before the object is created, so the count at the end covers only
	// messages from applying the values.
	FLogCapture Capture;
	UTestSettings* Settings = NewObject<UTestSettings>();
	EXPECT_EQ(Settings->Port, 7777);
	EXPECT_EQ(Settings->Timeout, 3.f);
	EXPECT_EQ(Settings->Color, ETestColor::Red);
	// The quote in Shape never closes, so the whole value is refused and Label is not left half
	// read.
	EXPECT_TRUE(Settings->Shape.Label.IsEmpty());
	// A list is read entry by entry: (X=oops) is dropped and (X=1,Y=1) stays.
	EXPECT_TRUE(Settings->Points == TArray<FTestPoint>({{1, 1}}));
	const FName LogUObjectName("LogUObject");
	EXPECT_TRUE(Capture.Contains(LogUObjectName, ELogVerbosity::Warning, "Config Engine [/Script/CoreUObjectTests.TestSettings]: invalid value \"abc\" for Port"));
	EXPECT_TRUE(Capture.Contains(LogUObjectName, ELogVerbosity::Warning, "Config Engine [/Script/CoreUObjectTests.TestSettings]: invalid value \"Purple\" for Color"));
	EXPECT_TRUE(Capture.Contains(LogUObjectName, ELogVerbosity::Warning, "Config Engine [/Script/CoreUObjectTests.TestSettings]: invalid value \"(Label=\"Unterminated)\" for Shape"));
	EXPECT_TRUE(Capture.Contains(LogUObjectName, ELogVerbosity::Warning, "Config Engine [/Script/CoreUObjectTests.TestSettings]: invalid value \"(X=oops)\" for Points"));
	EXPECT_TRUE(Capture.Contains(LogUObjectName, ELogVerbosity::Warning, "Config Engine [/Script/CoreUObjectTests.TestSettings]: Unreadable of TestSettings has a type that cannot be read from text"));
	// Four bad values and one unreadable type, each reported once; the valid Timeout and the good
	// point add no line.
	EXPECT_EQ(Capture.GetLines().Num(), 5);
}

TEST_F(UObjectConfig, LoadConfigReadsTheSectionAgain)
{
	LoadEngine("[/Script/CoreUObjectTests.TestSettings]\nPort=1\n+BackendIds=A\n");
	UTestSettings* Settings = NewObject<UTestSettings>();
	EXPECT_EQ(Settings->Port, 1);
	LoadEngine("[/Script/CoreUObjectTests.TestSettings]\nPort=2\n+BackendIds=B\n");
	// Without this call the object would keep Port 1, since changing the cached text does not
	// reach objects already built.
	Settings->LoadConfig();
	EXPECT_EQ(Settings->Port, 2);
	// A configured list replaces the field in the tests above, so A next to B means the second
	// text was merged into the cached section and did not take its place.
	EXPECT_EQ(Settings->BackendIds, TArray<FName>({FName("A"), FName("B")}));
}

TEST_F(UObjectPerObjectConfig, ReadsTheSectionNamedAfterTheObject)
{
	LoadEngine(R"ini(
[/Script/CoreUObjectTests.TestBackend]
Priority=3
ServiceProviderName=FromClassSection
[Steam TestBackend]
ServiceProviderName=Steam
+LoginTags=Platform
[EOS TestBackend]
ServiceProviderName=EOS
)ini");
	TStrongObjectPtr<UTestBackend> Steam(NewObject<UTestBackend>(nullptr, nullptr, FName("Steam")));
	UTestBackend* Eos = NewObject<UTestBackend>(nullptr, nullptr, FName("EOS"));
	// Gets a generated name that matches no section, so only the class section applies to it.
	UTestBackend* Unnamed = NewObject<UTestBackend>();
	EXPECT_EQ(Steam->ServiceProviderName, FName("Steam"));
	EXPECT_EQ(Steam->LoginTags, TArray<FName>({FName("Platform")}));
	EXPECT_EQ(Eos->ServiceProviderName, FName("EOS"));
	EXPECT_EQ(Unnamed->ServiceProviderName, FName("FromClassSection"));
	// The class section stands in for the class defaults that objects start from.
	EXPECT_EQ(Steam->Priority, 3);
	// The class default object reads the class section only.
	EXPECT_EQ(GetDefault<UTestBackend>()->ServiceProviderName, FName("FromClassSection"));
}

TEST_F(UObjectPerObjectConfig, ClassMayRenameTheSection)
{
	// Both names have a section, so an ignored override would show as NotThisOne.
	LoadEngine(R"ini(
[Steam TestRenamedBackend]
ServiceProviderName=NotThisOne
[Steam TestOnline]
ServiceProviderName=Steam
Priority=oops
)ini");
	FLogCapture Capture;
	TStrongObjectPtr<UTestBackend> Outer(NewObject<UTestBackend>());
	// The template argument only sets the returned pointer type; the class argument decides what
	// is built.
	UTestBackend* Backend = NewObject<UTestBackend>(Outer.Get(), UTestRenamedBackend::StaticClass(), FName("Steam"));
	EXPECT_TRUE(Backend->SectionAsked.Equals("Steam TestRenamedBackend"));
	EXPECT_EQ(Backend->ServiceProviderName, FName("Steam"));
	EXPECT_EQ(Backend->Priority, 0);
	// The message must name the section actually read, not the one first asked for.
	EXPECT_TRUE(Capture.Contains(FName("LogUObject"), ELogVerbosity::Warning, "Config Engine [Steam TestOnline]: invalid value \"oops\" for Priority"));
	// Defaults do not ask for a per-object section.
	EXPECT_TRUE(GetDefault<UTestRenamedBackend>()->SectionAsked.IsEmpty());
}
