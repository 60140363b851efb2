#include "CommonSessionSubsystem.h"

#include "MVVMTestProbe.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "SessionInformationPrivate.h"

using namespace UE::Online;

namespace
{
	class FCommonSessionSubsystemTest : public FOnlineIntegrationTest
	{
	protected:
		void StartWithBackends(std::initializer_list<const char*> Providers)
		{
			StartHost(FBackendConfig::ForProviders(Providers)).Enter();
		}

		UCommonSessionSubsystem* Sessions() const { return GetSubsystem<UCommonSessionSubsystem>(); }

		// A session that the account hosts on the provider under the game-session name.
		FOnlineSessionId HostSession(const char* Provider, const FAccountId& Host)
		{
			ISessionsPtr SessionsInterface = Backend(Provider)->GetServices()->GetSessionsInterface();
			FCreateSession::Params Params;
			Params.LocalAccountId = Host;
			Params.SessionName = FName("GameSession");
			Params.NumMaxConnections = 4;
			TOnlineAsyncOpHandle<FCreateSession> Handle = SessionsInterface->CreateSession(std::move(Params));
			Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
			TOnlineResult<FGetSessionByName> Session = SessionsInterface->GetSessionByName({FName("GameSession")});
			return Session.IsOk() ? Session.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
		}
	};
}

TEST_F(FCommonSessionSubsystemTest, CreatedLinkIsOnTheBackendOfItsIdAndRegistered)
{
	StartWithBackends({"Epic", "Steam"});
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Steam, 7);

	UOnlineSessionBackendLink* Link = Sessions()->CreateSessionBackendLink(Id);
	ASSERT_NE(Link, nullptr);
	EXPECT_TRUE(Link->IsA(UOnlineSessionBackendLinkPrivate::StaticClass()));
	EXPECT_EQ(Link->GetOnlineBackend(), Backend("Steam"));
	EXPECT_EQ(Link->GetSessionId(), Id);
	EXPECT_EQ(Link->GetOuter(), Sessions());
	EXPECT_EQ(Link->GetOnlineSession(), nullptr);
	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), Link);
	EXPECT_EQ(Sessions()->FindOrCreateSessionBackendLink(Id), Link);
	EXPECT_EQ(Sessions()->GetOnlineSessionInfo(Id), nullptr);
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(Link).ToStdString(), "Steam://0700000000000000");

	// Made for an invalid id too, but registered under nothing.
	UOnlineSessionBackendLink* Unregistered = Sessions()->CreateSessionBackendLink(FOnlineSessionId(EOnlineServices::Epic, 0));
	ASSERT_NE(Unregistered, nullptr);
	EXPECT_EQ(Unregistered->GetOnlineBackend(), Backend("Epic"));
	EXPECT_EQ(Sessions()->FindSessionBackendLink(FOnlineSessionId(EOnlineServices::Epic, 0)), nullptr);
	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), Link);
}

TEST_F(FCommonSessionSubsystemTest, IdOfServicesWithoutABackendGetsNoLink)
{
	StartWithBackends({"Epic"});
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Xbox, 7);
	EXPECT_EQ(Sessions()->CreateSessionBackendLink(Id), nullptr);
	EXPECT_EQ(Sessions()->FindOrCreateSessionBackendLink(Id), nullptr);
}

TEST_F(FCommonSessionSubsystemTest, LinkGoneWithItsSessionInformationIsMadeAfresh)
{
	StartWithBackends({"Epic"});
	const FOnlineSessionId Id = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 3);
	TStrongObjectPtr<USessionInformationPrivate> Information(NewObject<USessionInformationPrivate>(Sessions()));
	UOnlineSessionBackendLinkPrivate* Link = Cast<UOnlineSessionBackendLinkPrivate>(Sessions()->CreateSessionBackendLink(Id));
	ASSERT_NE(Link, nullptr);
	Link->SetOnlineSession(Information.Get());
	TStrongObjectPtr<UOnlineSessionBackendLinkPrivate> HeldLink(Link);
	EXPECT_EQ(Sessions()->GetOnlineSessionInfo(Id), Information.Get());

	HeldLink.Reset();
	Information.Reset();
	Simulation.Tick();

	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), nullptr);
	UOnlineSessionBackendLink* Fresh = Sessions()->FindOrCreateSessionBackendLink(Id);
	ASSERT_NE(Fresh, nullptr);
	EXPECT_EQ(Fresh->GetOnlineSession(), nullptr);
	EXPECT_EQ(Sessions()->FindSessionBackendLink(Id), Fresh);
}

TEST_F(FCommonSessionSubsystemTest, LinkNotifiesItsFieldsOnlyOnAChange)
{
	StartWithBackends({"Epic"});
	TStrongObjectPtr<UOnlineSessionBackendLinkPrivate> Link(NewObject<UOnlineSessionBackendLinkPrivate>(Sessions()));
	TStrongObjectPtr<USessionInformationPrivate> Information(NewObject<USessionInformationPrivate>(Sessions()));
	FFieldNotificationProbe Probe(Link.Get());

	Link->Initialize(Backend("Epic"), FOnlineSessionId(), Sessions());
	Link->SetOnlineSession(Information.Get());
	Link->SetOnlineSession(Information.Get());
	EXPECT_EQ(Probe.Count("OnlineBackend"), 1);
	EXPECT_EQ(Probe.Count("OnlineSession"), 1);
}

TEST_F(FCommonSessionSubsystemTest, SessionsOfABackendWithoutASessionsInterfaceAreMissing)
{
	Cloud.AddProvider("Epic");
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Sessions);
	StartHost(FBackendConfig::ForProviders({"Epic", "Steam"})).Enter();

	EXPECT_EQ(Sessions()->GetSessionsInterface(nullptr), nullptr);
	EXPECT_EQ(Sessions()->GetSessionsInterface(Backend("Steam")), nullptr);
	EXPECT_NE(Sessions()->GetSessionsInterface(Backend("Epic")), nullptr);

	for (UOnlineIntegrationBackend* Missing : {static_cast<UOnlineIntegrationBackend*>(nullptr), Backend("Steam")})
	{
		const TOnlineResult<FGetSessionByName> Result = Sessions()->GetSessionByName({FName("GameSession")}, Missing);
		ASSERT_TRUE(Result.IsError());
		EXPECT_EQ(Result.GetErrorValue().GetErrorId().ToStdString(), "Common.MissingInterface");
	}
	EXPECT_EQ(Sessions()->GetSession(FCommonSession(Backend("Steam"), FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Steam, 1))), nullptr);
}

TEST_F(FCommonSessionSubsystemTest, SessionByNameAndByHandleComeFromTheServices)
{
	StartWithBackends({"Epic"});
	AddAccount("Epic", FString("host"), 0);
	const FAccountId HostAccount = Host().SignIn(0, "Epic");
	const FOnlineSessionId Id = HostSession("Epic", HostAccount);
	ASSERT_TRUE(Id.IsValid());

	const TOnlineResult<FGetSessionByName> ByName = Sessions()->GetSessionByName({FName("GameSession")}, Backend("Epic"));
	ASSERT_TRUE(ByName.IsOk());
	EXPECT_EQ(ByName.GetOkValue().Session->GetSessionId(), Id);
	EXPECT_TRUE(Sessions()->GetSessionByName({FName("Other")}, Backend("Epic")).IsError());

	const FCommonSession Handle(Backend("Epic"), Id);
	EXPECT_TRUE(UCommonSessionSubsystem::IsValidSession(Handle));
	const TSharedPtr<const ISession> Session = Sessions()->GetSession(Handle);
	ASSERT_NE(Session, nullptr);
	EXPECT_EQ(Session->GetOwnerAccountId(), HostAccount);

	// A handle without a backend is valid, but has no session to read.
	EXPECT_TRUE(UCommonSessionSubsystem::IsValidSession(FCommonSession(nullptr, Id)));
	EXPECT_EQ(Sessions()->GetSession(FCommonSession(nullptr, Id)), nullptr);
	EXPECT_FALSE(UCommonSessionSubsystem::IsValidSession(FCommonSession()));
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(nullptr).ToStdString(), "");
}
