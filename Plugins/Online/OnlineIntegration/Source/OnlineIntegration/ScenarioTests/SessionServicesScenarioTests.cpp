#include "ChimewellSubsystem.h"
#include "CommonSessionSubsystem.h"
#include "CommonSessionTags.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameplayEvent.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationTestSupport/SessionTest.h"

using namespace UE::Online;

// The session subsystem's services between a host and a member process that see each other
// only through the online services.
using SessionServicesScenario = FSessionTest;

TEST_F(SessionServicesScenario, TravelFailureOfTheOwnWorldIsLoggedAndDispatched)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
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

TEST_F(SessionServicesScenario, FailedServerTravelReachesTheSubsystem)
{
	StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
	int32 Dispatched = 0;
	GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&Dispatched](const FGameplayEvent& Event) { Dispatched += Event.GameplayTag == FCommonSessionTags::TravelSessionFailure.GetTag(); }));
	GEngine->FailNextTravel(ETravelFailure::ServerTravelFailure, FString("no map"));
	ASSERT_TRUE(GetGameInstance()->GetWorld()->ServerTravel(FString("/Game/Maps/Arena")));
	Simulation.RunFrames(2);
	EXPECT_EQ(Dispatched, 1);
	EXPECT_TRUE(Log.Contains(FString::Printf("TravelLocalSessionFailure(World: %s, FailureType: ServerTravelFailure, ReasonString: no map)", *GetGameInstance()->GetWorld()->GetPathName())));
}

TEST_F(SessionServicesScenario, MemberAndHostLeaveThroughTheServices)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}));
	FTestProcess& Member = StartClient(FBackendConfig::ForProviders({"Epic"}));
	ULocalUserInfo* HostUser = SignInPlayer(Host, "host", {"Epic"});
	ULocalUserInfo* MemberUser = SignInPlayer(Member, "member", {"Epic"});
	const FOnlineSessionId SessionId = HostGameSession(Host, HostUser, "Epic");
	ASSERT_TRUE(JoinGameSession(Host, SessionId, Member, MemberUser, "Epic"));
	const uint64 SessionKey = Cloud.GetSessions("Epic")[0];
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", SessionKey), TArray<FString>({FString("host-Epic"), FString("member-Epic")}));

	// The member leaves: its membership goes, the session stays.
	Member.Enter();
	TFuture<TOnlineResult<FLeaveSession>> MemberLeft = Member.GetSubsystem<UCommonSessionSubsystem>()->DestroySession(MemberUser, FName("GameSession"), Member.Backend("Epic"));
	EXPECT_FALSE(MemberLeft.IsReady());
	Simulation.RunUntil([&MemberLeft] { return MemberLeft.IsReady(); }, 10);
	ASSERT_TRUE(MemberLeft.IsReady());
	EXPECT_TRUE(MemberLeft.Get().IsOk());
	EXPECT_EQ(Cloud.GetSessionMembers("Epic", SessionKey), TArray<FString>({FString("host-Epic")}));
	TArray<FString> MemberCalls;
	for (const FOnlineCallRecord& Call : Cloud.FindCalls(FName("Epic"), NAME_None, FString("Client1")))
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
	Host.Enter();
	TFuture<TOnlineResult<FLeaveSession>> HostLeft = Host.GetSubsystem<UCommonSessionSubsystem>()->DestroySession(HostUser, FName("GameSession"), Host.Backend("Epic"));
	Simulation.RunUntil([&HostLeft] { return HostLeft.IsReady(); }, 10);
	ASSERT_TRUE(HostLeft.IsReady());
	EXPECT_TRUE(HostLeft.Get().IsOk());
	EXPECT_TRUE(Cloud.GetSessions("Epic").IsEmpty());
}

TEST_F(SessionServicesScenario, SessionUpdatesOfTheHostAreReportedPerChange)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic"}));
	FTestProcess& Member = StartClient(FBackendConfig::ForProviders({"Epic"}));
	ULocalUserInfo* HostUser = SignInPlayer(Host, "host", {"Epic"});
	ULocalUserInfo* MemberUser = SignInPlayer(Member, "member", {"Epic"});
	const FOnlineSessionId SessionId = HostGameSession(Host, HostUser, "Epic");
	LogCommonSession.SetVerbosity(ELogVerbosity::Verbose);
	Log.Clear();

	ASSERT_TRUE(JoinGameSession(Host, SessionId, Member, MemberUser, "Epic"));
	Simulation.RunFrames(2);
	// Both processes know the session, and each is told.
	EXPECT_EQ(Log.Count(FString("Session update received")), 2);
	EXPECT_EQ(Log.Count(FString("1 members added")), 2);
	EXPECT_EQ(Log.Count(FString("Updated owner")), 0);
	LogCommonSession.SetVerbosity(LogCommonSession.GetDefaultVerbosity());
}

TEST_F(SessionServicesScenario, PresenceTimestampGoesToEveryBackendTheLocalPlayerIsLoggedInTo)
{
	FTestProcess& Host = StartHost(FBackendConfig::ForProviders({"Epic", "Steam", "PSN"}));
	SignInPlayer(Host, "host", {"Epic", "Steam"});
	Cloud.ClearCallLog();

	ASSERT_TRUE(Host.GetSubsystem<UCommonSessionSubsystem>()->CallFunctionByName(FName("UpdatePresence")));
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
