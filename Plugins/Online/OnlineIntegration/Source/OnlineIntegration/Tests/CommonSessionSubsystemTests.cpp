/*
 * Exercises the session subsystem against simulated online services: how session ids map to
 * backend links, how sessions and their attributes are read, and what happens when a backend,
 * interface or session is absent. Each test sets up providers and a host process, then asks the
 * subsystem of that process. Later tests cover the helpers around it, which pass travel options to
 * listeners, write them as URL text and find a world's session definition from its URL.
 */
#include "CommonSessionSubsystem.h"

#include "CommonSessionStatics.h"
#include "OnlineIntegrationStatePrivate.h"
#include "SessionDefinition.h"

#include "ChimewellSubsystem.h"
#include "CommonSessionTags.h"
#include "Engine/World.h"
#include "GameplayEvent.h"
#include "OnlineIntegrationLog.h"

#include "LocalUserInfoPrivate.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "SessionDelegates.h"
#include "SessionInformationPrivate.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"

using namespace UE::Online;

namespace
{
	class FCommonSessionSubsystemTest : public FSessionTest
	{
	protected:
		UCommonSessionSubsystem* Sessions() const { return GetSubsystem<UCommonSessionSubsystem>(); }
	};
}

TEST_F(FCommonSessionSubsystemTest, CreatedLinkIsOnTheBackendOfItsIdAndRegistered)
{
	StartHost(FBackendConfig::ForProviders({"Epic", "Steam"})).Enter();
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Steam, 7);

	// Two backends are configured, so landing on Steam shows that the services part of the id
	// picks the backend, not the order of the providers.
	UOnlineSessionBackendLink* Link = Sessions()->CreateSessionBackendLink(Id);
	ASSERT_NE(Link, nullptr);
	EXPECT_TRUE(Link->IsA(UOnlineSessionBackendLinkPrivate::StaticClass()));
	EXPECT_EQ(Link->GetOnlineBackend(), Backend("Steam"));
	EXPECT_EQ(Link->GetSessionId(), Id);
	EXPECT_EQ(Link->GetOuter(), Sessions());
	// A new link carries no session information yet, which is why GetOnlineSessionInfo below finds
	// none although the link itself is registered.
	EXPECT_EQ(Link->GetOnlineSession(), nullptr);
	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), Link);
	EXPECT_EQ(Sessions()->FindOrCreateSessionBackendLink(Id), Link);
	EXPECT_EQ(Sessions()->GetOnlineSessionInfo(Id), nullptr);
	// The id 7 is printed as eight bytes in hex with the lowest byte first: 07, then seven zero
	// bytes.
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(Link).ToStdString(), "Steam://0700000000000000");

	// Made for an invalid id too, but registered under nothing.
	UOnlineSessionBackendLink* Unregistered = Sessions()->CreateSessionBackendLink(FOnlineSessionId(EOnlineServices::Epic, 0));
	ASSERT_NE(Unregistered, nullptr);
	EXPECT_EQ(Unregistered->GetOnlineBackend(), Backend("Epic"));
	// The link just made exists, yet looking up the invalid id finds nothing. Registering it would
	// let every later lookup with an invalid Epic id reach this link. The Steam link registered
	// earlier is unaffected.
	EXPECT_EQ(Sessions()->FindSessionBackendLink(FOnlineSessionId(EOnlineServices::Epic, 0)), nullptr);
	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), Link);
}

// An id can be added to the id registry for services that have no backend here. Callers of both
// creating functions must therefore be ready for null.
TEST_F(FCommonSessionSubsystemTest, IdOfServicesWithoutABackendGetsNoLink)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Xbox, 7);
	EXPECT_EQ(Sessions()->CreateSessionBackendLink(Id), nullptr);
	EXPECT_EQ(Sessions()->FindOrCreateSessionBackendLink(Id), nullptr);
}

// The registry does not keep a link alive by itself. Once the strong pointers to the link and its
// session information are gone, the id is free for a new link.
TEST_F(FCommonSessionSubsystemTest, LinkGoneWithItsSessionInformationIsMadeAfresh)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 3);
	TStrongObjectPtr<USessionInformationPrivate> Information(NewObject<USessionInformationPrivate>(Sessions()));
	UOnlineSessionBackendLinkPrivate* Link = Cast<UOnlineSessionBackendLinkPrivate>(Sessions()->CreateSessionBackendLink(Id));
	ASSERT_NE(Link, nullptr);
	Link->SetOnlineSession(Information.Get());
	// The link and the information are held separately, so that the lookup below is made while
	// both surely exist and the test decides when each is let go.
	TStrongObjectPtr<UOnlineSessionBackendLinkPrivate> HeldLink(Link);
	EXPECT_EQ(Sessions()->GetOnlineSessionInfo(Id), Information.Get());

	// From here the raw Link pointer must not be used. The lookup is expected to come back empty
	// only after the tick that follows both resets.
	HeldLink.Reset();
	Information.Reset();
	Simulation.Tick();

	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), nullptr);
	UOnlineSessionBackendLink* Fresh = Sessions()->FindOrCreateSessionBackendLink(Id);
	ASSERT_NE(Fresh, nullptr);
	// The missing session information shows that this is a new link. Comparing addresses would
	// prove nothing, since a new object may reuse the memory of the old one.
	EXPECT_EQ(Fresh->GetOnlineSession(), nullptr);
	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), Fresh);
}

TEST_F(FCommonSessionSubsystemTest, LinkNotifiesItsFieldsOnlyOnAChange)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	// Made with NewObject because a link from CreateSessionBackendLink already has its backend,
	// and the probe has to be attached before Initialize sets that field to count its
	// notification.
	TStrongObjectPtr<UOnlineSessionBackendLinkPrivate> Link(NewObject<UOnlineSessionBackendLinkPrivate>(Sessions()));
	TStrongObjectPtr<USessionInformationPrivate> Information(NewObject<USessionInformationPrivate>(Sessions()));
	FFieldNotificationProbe Probe(Link.Get());

	Link->Initialize(Backend("Epic"), FOnlineSessionId(), Sessions());
	Link->SetOnlineSession(Information.Get());
	// Setting the same information again must stay silent, so the count for OnlineSession remains
	// 1 after two calls.
	Link->SetOnlineSession(Information.Get());
	EXPECT_EQ(Probe.Count("OnlineBackend"), 1);
	EXPECT_EQ(Probe.Count("OnlineSession"), 1);
}

TEST_F(FCommonSessionSubsystemTest, SessionsOfABackendWithoutASessionsInterfaceAreMissing)
{
	// Clearing the Sessions bit from All leaves Steam with a backend but no sessions interface,
	// which is a different situation from having no backend at all.
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Sessions);
	StartHost(FBackendConfig::ForProviders({"Epic", "Steam"})).Enter();

	// A null backend is answered with null; no other configured backend steps in for it.
	EXPECT_EQ(Sessions()->GetSessionsInterface(nullptr), nullptr);
	EXPECT_EQ(Sessions()->GetSessionsInterface(Backend("Steam")), nullptr);
	EXPECT_NE(Sessions()->GetSessionsInterface(Backend("Epic")), nullptr);

	// The cast gives both list elements the same pointer type. A bare nullptr has its own type,
	// and the element type of the list could not be deduced.
	for (UOnlineIntegrationBackend* Missing : {static_cast<UOnlineIntegrationBackend*>(nullptr), Backend("Steam")})
	{
		const TOnlineResult<FGetSessionByName> Result = Sessions()->GetSessionByName({FName("GameSession")}, Missing);
		ASSERT_TRUE(Result.IsError());
		EXPECT_EQ(Result.GetErrorValue().GetErrorId().ToStdString(), "Common.MissingInterface");
	}
	// GetSession returns a pointer and has no room for an error, so a missing interface shows only
	// as null, whereas GetSessionByName reports it by error id.
	EXPECT_EQ(Sessions()->GetSession(FCommonSession(Backend("Steam"), FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Steam, 1))), nullptr);
}

// Hosts a real session first, then reaches it in two ways, by its local name and by a handle of
// backend and id. Both must lead to the session of the hosting account.
TEST_F(FCommonSessionSubsystemTest, SessionByNameAndByHandleComeFromTheServices)
{
	FTestProcess& HostProcess = StartHost(FBackendConfig::ForProviders({"Epic"}));
	ULocalUserInfo* User = SignInPlayer(HostProcess, "host", {"Epic"});
	const FAccountId Host = AccountOf(User, HostProcess, "Epic");
	const FOnlineSessionId Id = HostGameSession(HostProcess, User, "Epic");
	ASSERT_TRUE(Id.IsValid());

	const TOnlineResult<FGetSessionByName> ByName = Sessions()->GetSessionByName({FName("GameSession")}, Backend("Epic"));
	ASSERT_TRUE(ByName.IsOk());
	EXPECT_EQ(ByName.GetOkValue().Session->GetSessionId(), Id);
	// The interface is present here, so an unknown name is an error about the session itself and
	// not about the setup.
	EXPECT_TRUE(Sessions()->GetSessionByName({FName("Other")}, Backend("Epic")).IsError());

	const FCommonSession Handle(Backend("Epic"), Id);
	EXPECT_TRUE(UCommonSessionSubsystem::IsValidSession(Handle));
	const TSharedPtr<const ISession> Session = Sessions()->GetSession(Handle);
	ASSERT_NE(Session, nullptr);
	EXPECT_EQ(Session->GetOwnerAccountId(), Host);

	// A handle without a backend is valid, but has no session to read.
	EXPECT_TRUE(UCommonSessionSubsystem::IsValidSession(FCommonSession(nullptr, Id)));
	EXPECT_EQ(Sessions()->GetSession(FCommonSession(nullptr, Id)), nullptr);
	// Validity hangs on the id: a default handle has none, while the handle above with an id but
	// no backend passes. A caller still has to check the result of GetSession.
	EXPECT_FALSE(UCommonSessionSubsystem::IsValidSession(FCommonSession()));
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(nullptr).ToStdString(), "");
}

// Services ----------------------------------------------------------------------------------------

TEST_F(FCommonSessionSubsystemTest, DestroySessionWithoutASessionOrInterfaceCompletesAtOnce)
{
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Sessions);
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic", "Steam"}));
	ULocalUserInfo* User = SignInPlayer(Host, "host", {"Epic", "Steam"});
	// Drops the calls made while signing in, so that the zero counts at the end speak only of the
	// two DestroySession calls.
	Cloud.ClearCallLog();

	// Having nothing to leave counts as success. The future is ready without a tick, because no
	// call to the services is needed.
	TFuture<TOnlineResult<FLeaveSession>> NoSession = Sessions()->DestroySession(User, FName("GameSession"), Backend("Epic"));
	ASSERT_TRUE(NoSession.IsReady());
	EXPECT_TRUE(NoSession.Get().IsOk());

	TFuture<TOnlineResult<FLeaveSession>> NoInterface = Sessions()->DestroySession(User, FName("GameSession"), Backend("Steam"));
	ASSERT_TRUE(NoInterface.IsReady());
	ASSERT_TRUE(NoInterface.Get().IsError());
	// The missing interface is reported as NotConfigured here, while GetSessionByName answers
	// MissingInterface for the same situation. Code that compares error ids has to tell them
	// apart.
	EXPECT_EQ(NoInterface.Get().GetErrorValue().GetErrorId().ToStdString(), "Common.NotConfigured");

	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("RemoveSessionMember")), 0);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("LeaveSession")), 0);
}

TEST_F(FCommonSessionSubsystemTest, AttributeGettersAnswerTheTypesDefaultUnlessTheSettingHoldsIt)
{
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Sessions);
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic", "Steam"}));
	ULocalUserInfo* User = SignInPlayer(Host, "host", {"Epic"});
	FCustomSessionSettingsMap Settings;
	Settings.Add(FName("Map"), FCustomSessionSetting{FSchemaVariant(FString("Arena"))});
	// The cast makes the literal a 64-bit integer setting, the type that
	// GetIntAttributeFromSession is expected to find.
	Settings.Add(FName("Round"), FCustomSessionSetting{FSchemaVariant(int64(3))});
	Settings.Add(FName("Speed"), FCustomSessionSetting{FSchemaVariant(1.5)});
	Settings.Add(FName("Ranked"), FCustomSessionSetting{FSchemaVariant(true)});
	const FCommonSession Session(Backend("Epic"), HostGameSession(Host, User, "Epic", Settings));
	ASSERT_TRUE(Session.IsValid());

	EXPECT_EQ(Sessions()->GetStringAttributeFromSession(Session, FName("Map")).ToStdString(), "Arena");
	EXPECT_EQ(Sessions()->GetIntAttributeFromSession(Session, FName("Round")), 3);
	EXPECT_EQ(Sessions()->GetDoubleAttributeFromSession(Session, FName("Speed")), 1.5);
	EXPECT_TRUE(Sessions()->GetBoolAttributeFromSession(Session, FName("Ranked")));

	// A key the session does not carry, or a setting of another type.
	EXPECT_FALSE(Sessions()->GetBoolAttributeFromSession(Session, FName("Missing")));
	// Values are not converted between types: the integer 3 does not read as the text "3", true
	// does not read as 1.0, and 1.5 does not read as true.
	EXPECT_EQ(Sessions()->GetStringAttributeFromSession(Session, FName("Round")).ToStdString(), "");
	EXPECT_EQ(Sessions()->GetIntAttributeFromSession(Session, FName("Map")), 0);
	EXPECT_EQ(Sessions()->GetDoubleAttributeFromSession(Session, FName("Ranked")), 0.0);
	EXPECT_FALSE(Sessions()->GetBoolAttributeFromSession(Session, FName("Speed")));

	// No sessions interface, no backend, no such session.
	EXPECT_EQ(Sessions()->GetStringAttributeFromSession(FCommonSession(Backend("Steam"), Session.GetSessionId()), FName("Map")).ToStdString(), "");
	EXPECT_EQ(Sessions()->GetIntAttributeFromSession(FCommonSession(nullptr, Session.GetSessionId()), FName("Round")), 0);
	// The id 99 is known to the id registry, but no session was hosted under it, so the failure
	// comes from the session lookup.
	EXPECT_FALSE(Sessions()->GetBoolAttributeFromSession(FCommonSession(Backend("Epic"), FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 99)), FName("Ranked")));
}

// The travel delegate belongs to the process that is entered when it is used. A listener bound in
// the host must not be seen by the client, although both run in the same test program.
TEST_F(FCommonSessionSubsystemTest, TravelListenersOfOneProcessAddOptionsForItsUsersOnly)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}));
	FTestProcess& Client = StartClient(FBackendConfig::ForProviders({"Epic"}));
	Host.Enter();
	ULocalUserInfo* Traveller = nullptr;
	// The listener may change the options in place, because it receives the map by reference. It
	// writes to a local of this test, so the broadcast has to happen before the test returns.
	FSessionDelegates::OnJustAboutToTravel->AddLambda([&Traveller](ULocalUserInfo* User, TMap<FString, FString>& Options)
	{
		Traveller = User;
		Options.Add(FString("team"), FString("red"));
	});
	ULocalUserInfo* User = Host.InitializeUser(0, 0);
	TMap<FString, FString> Options{{FString("listen"), FString()}};
	FSessionDelegates::OnJustAboutToTravel->Broadcast(User, Options);
	EXPECT_EQ(Traveller, User);
	EXPECT_EQ(Options.FindRef(FString("team")).ToStdString(), "red");
	// The listen entry given by the caller is kept beside the listener's team entry, which makes
	// two.
	EXPECT_EQ(Options.Num(), 2);

	// The scope has to stay in a named variable, since the delegate is looked up in the client
	// only while it lives.
	FProcessScope InClient = Client.Scope();
	EXPECT_FALSE(FSessionDelegates::OnJustAboutToTravel->IsBound());
}

TEST(CommonSessionStatics, OptionsBecomeURLTextAppendedToWhatIsThere)
{
	struct FCase
	{
		const char* Start;
		TMap<FString, FString> Options;
		const char* Expected;
	};
	// An empty key drops the entry, an empty value writes the key without an equals sign, and text
	// already there is kept. Values are written unescaped: "a b?c=d" keeps its space, question
	// mark and equals sign.
	const FCase Cases[] = {
		{"", {{FString(), FString("ignored")}}, ""},
		{"", {{FString("listen"), FString()}}, "?listen"},
		{"", {{FString("game"), FString("/Game/Modes/Duel")}}, "?game=/Game/Modes/Duel"},
		{"/Game/Maps/Arena?x", {{FString("a"), FString("b")}, {FString(), FString()}, {FString("c"), FString()}}, "/Game/Maps/Arena?x?a=b?c"},
		{"", {{FString("name"), FString("a b?c=d")}}, "?name=a b?c=d"},
	};
	for (const FCase& Case : Cases)
	{
		FString Text(Case.Start);
		UCommonSessionStatics::CombineOptionsToString(Text, Case.Options);
		EXPECT_EQ(Text, FString(Case.Expected));
	}
}

TEST_F(FCommonSessionSubsystemTest, SessionDefinitionOfAWorldComesFromItsURLWhateverTheLetterCase)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	USessionDefinition* Definition = MakeSessionDefinition(Host, {{"HostingBackend", "Epic"}}, "Arena");
	// The lookup by name only finds definitions that the state holds. The name Unloaded was never
	// added, so its world gets null even though its URL has the option.
	Cast<UOnlineIntegrationStatePrivate>(State())->AddSessionDefinition(Definition);
	const struct
	{
		const char* URL;
		USessionDefinition* Expected;
	} Cases[] = {
		{"/Game/Maps/Arena?listen?SessionDefinition=aRENA", Definition},
		{"/Game/Maps/Arena?SessionDefinition=Arena", Definition},
		{"/Game/Maps/Arena?listen", nullptr},
		{"/Game/Maps/Arena?SessionDefinition=Unloaded", nullptr},
	};
	for (const auto& Case : Cases)
	{
		// The base URL is null and the travel absolute, so the options of each world come from its
		// own text and nothing carries over from the previous case.
		UWorld* World = Host.Keep(UWorld::CreateWorld(EWorldType::Game, GetGameInstance(), FURL(nullptr, Case.URL, TRAVEL_Absolute)));
		EXPECT_EQ(UCommonSessionStatics::GetSessionDefinitionForWorld(World), Case.Expected) << Case.URL;
	}
	EXPECT_EQ(UCommonSessionStatics::GetSessionDefinitionForWorld(nullptr), nullptr);
}
