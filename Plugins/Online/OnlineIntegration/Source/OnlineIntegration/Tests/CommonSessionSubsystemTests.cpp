#include "CommonSessionSubsystem.h"

#include "ChimewellSubsystem.h"
#include "CommonSessionTags.h"
#include "Engine/World.h"
#include "GameplayEvent.h"
#include "OnlineIntegrationLog.h"

#include "MVVMTestProbe.h"
#include "OnlineSessionBackendLinkPrivate.h"
#include "SessionInformationPrivate.h"
#include "SessionTestSupport.h"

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
	StartProcess(BackendConfig({"Epic", "Steam"}));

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
	Cloud.AddProvider("Epic");
	FGameProcess& HostProcess = StartGame("Host", {"Epic"});
	ULocalUserInfo* User = SignIn(HostProcess, "host", {"Epic"});
	const FAccountId Host = AccountOf(User, HostProcess, "Epic");
	const FOnlineSessionId Id = HostSession(HostProcess, User, "Epic");
	ASSERT_TRUE(Id.IsValid());

	const TOnlineResult<FGetSessionByName> ByName = Sessions()->GetSessionByName({FName("GameSession")}, Backend("Epic"));
	ASSERT_TRUE(ByName.IsOk());
	EXPECT_EQ(ByName.GetOkValue().Session->GetSessionId(), Id);
	EXPECT_TRUE(Sessions()->GetSessionByName({FName("Other")}, Backend("Epic")).IsError());

	const FCommonSession Handle(Backend("Epic"), Id);
	EXPECT_TRUE(UCommonSessionSubsystem::IsValidSession(Handle));
	const TSharedPtr<const ISession> Session = Sessions()->GetSession(Handle);
	ASSERT_NE(Session, nullptr);
	EXPECT_EQ(Session->GetOwnerAccountId(), Host);

	// A handle without a backend is valid, but has no session to read.
	EXPECT_TRUE(UCommonSessionSubsystem::IsValidSession(FCommonSession(nullptr, Id)));
	EXPECT_EQ(Sessions()->GetSession(FCommonSession(nullptr, Id)), nullptr);
	EXPECT_FALSE(UCommonSessionSubsystem::IsValidSession(FCommonSession()));
	EXPECT_EQ(UCommonSessionSubsystem::ToString_OnlineSessionBackendLink(nullptr).ToStdString(), "");
}

// Services ----------------------------------------------------------------------------------------

TEST_F(FCommonSessionSubsystemTest, TravelFailureOfTheOwnWorldIsLoggedAndDispatched)
{
	StartWithBackends({"Epic"});
	TArray<FGameplayEvent> Events;
	GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&Events](const FGameplayEvent& Event) { Events.Add(Event); }));
	UWorld* World = GetGameInstance()->GetWorld();
	ASSERT_NE(World, nullptr);

	struct FCase
	{
		int32 Type;
		const char* Name;
		const char* Payload;
	};
	const FCase Cases[] = {
		{0, "NoLevel", "Success"},
		{3, "PackageMissing", "3"},
		{11, "ClientTravelFailure", "b"},
		{12, "Unknown ETravelFailure error occurred.", "c"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Events.Reset();
		Log.Clear();
		GEngine->BroadcastTravelFailure(World, static_cast<ETravelFailure::Type>(Case.Type), FString("lost"));
		EXPECT_TRUE(Log.Contains(LogCommonSession.GetCategoryName(), ELogVerbosity::Warning,
			FString::Printf("TravelLocalSessionFailure(World: %s, FailureType: %s, ReasonString: lost)", *World->GetPathName(), Case.Name)));
		ASSERT_EQ(Events.Num(), 1);
		EXPECT_EQ(Events[0].GameplayTag, FCommonSessionTags::TravelSessionFailure.GetTag());
		EXPECT_TRUE(Events[0].InvolvedObjects.IsEmpty());
		EXPECT_EQ(Events[0].Payload.GetValue<FString>().ToStdString(), Case.Payload);
	}

	// Another world's failure is not this game's.
	Events.Reset();
	Log.Clear();
	GEngine->BroadcastTravelFailure(nullptr, ETravelFailure::TravelFailure, FString("elsewhere"));
	EXPECT_TRUE(Events.IsEmpty());
	EXPECT_FALSE(Log.Contains(FString("elsewhere")));
}

TEST_F(FCommonSessionSubsystemTest, FailedServerTravelReachesTheSubsystem)
{
	StartWithBackends({"Epic"});
	int32 Dispatched = 0;
	GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&Dispatched](const FGameplayEvent& Event) { Dispatched += Event.GameplayTag == FCommonSessionTags::TravelSessionFailure.GetTag(); }));
	GEngine->FailNextTravel(ETravelFailure::ServerTravelFailure, FString("no map"));
	ASSERT_TRUE(GetGameInstance()->GetWorld()->ServerTravel(FString("/Game/Maps/Arena")));
	Simulation.RunFrames(2);
	EXPECT_EQ(Dispatched, 1);
	EXPECT_TRUE(Log.Contains(FString::Printf("TravelLocalSessionFailure(World: %s, FailureType: ServerTravelFailure, ReasonString: no map)", *GetGameInstance()->GetWorld()->GetPathName())));
}

TEST_F(FCommonSessionSubsystemTest, DestroySessionWithoutASessionOrInterfaceCompletesAtOnce)
{
	Cloud.AddProvider("Epic");
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Sessions);
	FGameProcess& Host = StartGame("Host", {"Epic", "Steam"});
	ULocalUserInfo* User = SignIn(Host, "host", {"Epic", "Steam"});
	Cloud.ClearCallLog();

	TFuture<TOnlineResult<FLeaveSession>> NoSession = Sessions()->DestroySession(User, FName("GameSession"), Backend("Epic"));
	ASSERT_TRUE(NoSession.IsReady());
	EXPECT_TRUE(NoSession.Get().IsOk());

	TFuture<TOnlineResult<FLeaveSession>> NoInterface = Sessions()->DestroySession(User, FName("GameSession"), Backend("Steam"));
	ASSERT_TRUE(NoInterface.IsReady());
	ASSERT_TRUE(NoInterface.Get().IsError());
	EXPECT_EQ(NoInterface.Get().GetErrorValue().GetErrorId().ToStdString(), "Common.NotConfigured");

	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("RemoveSessionMember")), 0);
	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("LeaveSession")), 0);
}

TEST_F(FCommonSessionSubsystemTest, MemberAndHostLeaveThroughTheServices)
{
	Cloud.AddProvider("Epic");
	FGameProcess& Host = StartGame("Host", {"Epic"});
	FGameProcess& Member = StartGame("Member", {"Epic"});
	ULocalUserInfo* HostUser = SignIn(Host, "host", {"Epic"});
	ULocalUserInfo* MemberUser = SignIn(Member, "member", {"Epic"});
	const FOnlineSessionId SessionId = HostSession(Host, HostUser, "Epic");
	ASSERT_TRUE(JoinSession(Host, SessionId, Member, MemberUser, "Epic"));
	const uint64 SessionKey = Cloud.GetSessions("Epic")[0];
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", SessionKey), TArray<FString>({FString("host-Epic"), FString("member-Epic")}));

	// The member leaves: its membership goes, the session stays.
	Enter(Member);
	TFuture<TOnlineResult<FLeaveSession>> MemberLeft = SubsystemOf<UCommonSessionSubsystem>(Member)->DestroySession(MemberUser, FName("GameSession"), BackendOf(Member, "Epic"));
	EXPECT_FALSE(MemberLeft.IsReady());
	Simulation.RunUntil([&MemberLeft] { return MemberLeft.IsReady(); }, 10);
	ASSERT_TRUE(MemberLeft.IsReady());
	EXPECT_TRUE(MemberLeft.Get().IsOk());
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", SessionKey), TArray<FString>({FString("host-Epic")}));
	TArray<FString> MemberCalls;
	for (const FOnlineCallRecord& Call : Cloud.FindCalls(FName("Epic"), NAME_None, FString("Member")))
	{
		if (Call.Call == FName("RemoveSessionMember") || Call.Call == FName("LeaveSession"))
		{
			MemberCalls.Add(Call.Call.ToString() + " " + Call.Params);
		}
	}
	EXPECT_EQ(MemberCalls, TArray<FString>({FString("RemoveSessionMember LocalAccountId=Epic:Account:2 SessionName=GameSession"),
		FString("LeaveSession LocalAccountId=Epic:Account:2 SessionName=GameSession bDestroySession=1")}));

	// The host's removal is refused, and the leave still goes ahead and ends the session.
	Cloud.FailCalls(FName("Epic"), FName("RemoveSessionMember"), Errors::AccessDenied(), 1, FString("Host"));
	Enter(Host);
	TFuture<TOnlineResult<FLeaveSession>> HostLeft = SubsystemOf<UCommonSessionSubsystem>(Host)->DestroySession(HostUser, FName("GameSession"), BackendOf(Host, "Epic"));
	Simulation.RunUntil([&HostLeft] { return HostLeft.IsReady(); }, 10);
	ASSERT_TRUE(HostLeft.IsReady());
	EXPECT_TRUE(HostLeft.Get().IsOk());
	EXPECT_TRUE(Cloud.GetSessions("Epic").IsEmpty());
}

TEST_F(FCommonSessionSubsystemTest, SessionUpdatesOfTheHostAreReportedPerChange)
{
	Cloud.AddProvider("Epic");
	FGameProcess& Host = StartGame("Host", {"Epic"});
	FGameProcess& Member = StartGame("Member", {"Epic"});
	ULocalUserInfo* HostUser = SignIn(Host, "host", {"Epic"});
	ULocalUserInfo* MemberUser = SignIn(Member, "member", {"Epic"});
	const FOnlineSessionId SessionId = HostSession(Host, HostUser, "Epic");
	LogCommonSession.SetVerbosity(ELogVerbosity::Verbose);
	Log.Clear();

	ASSERT_TRUE(JoinSession(Host, SessionId, Member, MemberUser, "Epic"));
	Simulation.RunFrames(2);
	// Both processes know the session, and each is told.
	EXPECT_EQ(Log.Count(FString("Session update received")), 2);
	EXPECT_EQ(Log.Count(FString("1 members added")), 2);
	EXPECT_EQ(Log.Count(FString("Updated owner")), 0);
	LogCommonSession.SetVerbosity(LogCommonSession.GetDefaultVerbosity());
}

TEST_F(FCommonSessionSubsystemTest, PresenceTimestampGoesToEveryBackendTheLocalPlayerIsLoggedInTo)
{
	for (const char* Provider : {"Epic", "Steam", "PSN"})
	{
		Cloud.AddProvider(Provider);
	}
	FGameProcess& Host = StartGame("Host", {"Epic", "Steam", "PSN"});
	SignIn(Host, "host", {"Epic", "Steam"});
	Cloud.ClearCallLog();

	ASSERT_TRUE(Sessions()->CallFunctionByName(FName("UpdatePresence")));
	Simulation.RunFrames(2);

	EXPECT_EQ(Cloud.CountCalls(NAME_None, FName("PartialUpdatePresence")), 2);
	const FString Expected = FString::Printf("%lld", static_cast<long long>(FDateTime::UtcNow().ToUnixTimestamp()));
	for (const char* Provider : {"Epic", "Steam"})
	{
		SCOPED_TRACE(Provider);
		const TOptional<FUserPresence> Presence = Cloud.GetPresence(Provider, FString::Printf("host-%s", Provider));
		ASSERT_TRUE(Presence.IsSet());
		const FString* Timestamp = Presence->Properties.Find(FString("LastGameSessionUpdateTimestampUTC"));
		ASSERT_NE(Timestamp, nullptr);
		// Whole seconds: the frames run since the update are far below one.
		EXPECT_EQ(*Timestamp, Expected);
	}
}

TEST_F(FCommonSessionSubsystemTest, AttributeGettersAnswerTheTypesDefaultUnlessTheSettingHoldsIt)
{
	Cloud.AddProvider("Epic");
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Sessions);
	FGameProcess& Host = StartGame("Host", {"Epic", "Steam"});
	ULocalUserInfo* User = SignIn(Host, "host", {"Epic"});
	FCustomSessionSettingsMap Settings;
	Settings.Add(FName("Map"), FCustomSessionSetting{FSchemaVariant(FString("Arena"))});
	Settings.Add(FName("Round"), FCustomSessionSetting{FSchemaVariant(int64(3))});
	Settings.Add(FName("Speed"), FCustomSessionSetting{FSchemaVariant(1.5)});
	Settings.Add(FName("Ranked"), FCustomSessionSetting{FSchemaVariant(true)});
	const FCommonSession Session(Backend("Epic"), HostSession(Host, User, "Epic", Settings));
	ASSERT_TRUE(Session.IsValid());

	EXPECT_EQ(Sessions()->GetStringAttributeFromSession(Session, FName("Map")).ToStdString(), "Arena");
	EXPECT_EQ(Sessions()->GetIntAttributeFromSession(Session, FName("Round")), 3);
	EXPECT_EQ(Sessions()->GetDoubleAttributeFromSession(Session, FName("Speed")), 1.5);
	EXPECT_TRUE(Sessions()->GetBoolAttributeFromSession(Session, FName("Ranked")));

	// A key the session does not carry, or a setting of another type.
	EXPECT_FALSE(Sessions()->GetBoolAttributeFromSession(Session, FName("Missing")));
	EXPECT_EQ(Sessions()->GetStringAttributeFromSession(Session, FName("Round")).ToStdString(), "");
	EXPECT_EQ(Sessions()->GetIntAttributeFromSession(Session, FName("Map")), 0);
	EXPECT_EQ(Sessions()->GetDoubleAttributeFromSession(Session, FName("Ranked")), 0.0);
	EXPECT_FALSE(Sessions()->GetBoolAttributeFromSession(Session, FName("Speed")));

	// No sessions interface, no backend, no such session.
	EXPECT_EQ(Sessions()->GetStringAttributeFromSession(FCommonSession(Backend("Steam"), Session.GetSessionId()), FName("Map")).ToStdString(), "");
	EXPECT_EQ(Sessions()->GetIntAttributeFromSession(FCommonSession(nullptr, Session.GetSessionId()), FName("Round")), 0);
	EXPECT_FALSE(Sessions()->GetBoolAttributeFromSession(FCommonSession(Backend("Epic"), FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 99)), FName("Ranked")));
}
