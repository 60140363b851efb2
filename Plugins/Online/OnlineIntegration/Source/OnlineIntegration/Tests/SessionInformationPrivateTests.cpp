/*
 * Checks how a session information object takes on backend links, applies session snapshots and
 * updates, and announces the changes to its listeners. Adopting the main link with its session
 * object fills in the settings, the player limit and the host; later updates change members and
 * settings step by step, and a refresh looks the session up again to replace local values. A
 * simulated online service lets the tests hold, fail or complete calls inside the call itself, so
 * much of the checking depends on when frames are run. The user's game session reference is what
 * keeps the information alive.
 */
#include "OnlineIntegrationTestSupport/SessionInformationTest.h"

#include "CommonSessionSubsystem.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineSessionBackendLink.h"
#include "SessionInformationPrivate.h"
#include "SessionMemberInformation.h"

#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"

using namespace UE::Online;

namespace
{
	// Builds a settings map from short name and value pairs, with public visibility and id 0 for
	// every entry, so the tests spell out just the data.
	FCustomSessionSettingsMap Settings(std::initializer_list<TPair<const char*, FSchemaVariant>> Values)
	{
		FCustomSessionSettingsMap Out;
		for (const TPair<const char*, FSchemaVariant>& Value : Values)
		{
			Out.Add(FName(Value.Key), FCustomSessionSetting{Value.Value, ESchemaAttributeVisibility::Public, 0});
		}
		return Out;
	}
}

class SessionInformationPrivate : public FSessionInformationTest
{
protected:
	void SetUp() override
	{
		Host = StartPlayer(true, "Host");
		// Later tests rely on these values: Map and Mode are the settings they remove and change,
		// and 8 is the limit that a refresh has to restore.
		SessionId = HostSession(Host, Settings({{"Map", "Arena"}, {"Mode", int64(2)}}), 8);
	}

	FPlayer Host;
	FOnlineSessionId SessionId;
};

TEST_F(SessionInformationPrivate, AdoptingTheMainSessionPlacesItsOwnerAsHostAndAppliesTheSnapshot)
{
	USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Sessions(Host));
	// The user's reference keeps the new object from being collected while the test holds it by
	// raw pointer.
	Host.User->SetGameSession(Information);
	FFieldNotificationProbe Probe(Information);
	UOnlineSessionBackendLink* Link = Sessions(Host)->CreateSessionBackendLink(SessionId);
	// Adopting a main session needs both the link and this session object; the object is the
	// snapshot from which settings, limit and owner are read.
	const TSharedPtr<const ISession> Session = SessionsOf(Host)->GetSessionById(FGetSessionById::Params{SessionId}).GetOkValue().Session;

	// Adopted twice on purpose: the second call has to find the link already there, or Backends
	// would hold it twice and be announced again.
	Information->AddSessionBackend(Link, true, Session);
	Information->AddSessionBackend(Link, true, Session);

	ASSERT_EQ(Information->GetBackends().Num(), 1);
	EXPECT_EQ(Probe.Count("Backends"), 1) << "the second adoption of the same link changes nothing";
	EXPECT_EQ(Link->GetOnlineSession(), Information);
	EXPECT_EQ(Information->GetSessionBackend(), Link);
	EXPECT_EQ(Information->GetSessionBackendLink(BackendOf(Host)), Link);
	EXPECT_EQ(Information->GetNumMaxConnections(), 8);
	FCustomOnlineSessionSetting Map;
	ASSERT_TRUE(Information->GetCustomSetting(FName("Map"), Map));
	EXPECT_EQ(Map.Name, FName("Map"));
	EXPECT_EQ(Map.Data.GetString(), "Arena");

	// The owner is the host player itself, known to the registry: placed at once, once.
	ASSERT_EQ(Information->GetMembers().Num(), 1);
	USessionMemberInformation* HostMember = Information->GetMembers()[0];
	EXPECT_EQ(Information->GetHost(), HostMember);
	EXPECT_EQ(HostMember->GetOnlineUserInfo(), Host.User->GetOnlineUserInfo());
	EXPECT_EQ(Information->FindMember(AccountOf(Host)), HostMember);
	EXPECT_TRUE(Host.User->IsSessionHost());

	// The handle takes its session id and backend from the main link, so it is valid only once a
	// main session has been adopted.
	const FCommonSession Handle = Information->GetSessionHandle();
	EXPECT_EQ(Handle.GetSessionId(), SessionId);
	EXPECT_EQ(Handle.GetBackend(), BackendOf(Host));

	// The recent-players timer is set once, on the game instance, whatever the snapshots.
	Information->UpdateFromOnlineSession(Session.ToSharedRef(), Link);
	EXPECT_EQ(Host.Process->GetGameInstance()->GetTimerManager().GetNumTimers(), 1);
}

TEST_F(SessionInformationPrivate, MirrorLinksAreAdoptedWithoutASnapshot)
{
	USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Sessions(Host));
	Host.User->SetGameSession(Information);
	UOnlineSessionBackendLink* Link = Sessions(Host)->CreateSessionBackendLink(SessionId);
	Information->AddSessionBackend(Link, false, nullptr);
	EXPECT_EQ(Information->GetBackends().Num(), 1);
	EXPECT_EQ(Link->GetOnlineSession(), Information);
	// GetSessionBackend names the main link alone. A mirror is listed in the backends but supplies
	// no host, members, handle or timer.
	EXPECT_EQ(Information->GetSessionBackend(), nullptr);
	EXPECT_TRUE(Information->GetMembers().IsEmpty());
	EXPECT_FALSE(Information->GetSessionHandle().IsValid());
	EXPECT_EQ(Host.Process->GetGameInstance()->GetTimerManager().GetNumTimers(), 0);

	// A main session without its session object is refused, with a line.
	Information->AddSessionBackend(Link, true, nullptr);
	EXPECT_EQ(Information->GetSessionBackend(), nullptr);
	EXPECT_TRUE(Log.Contains(FName("LogCommonSession"), ELogVerbosity::Error, "AddSessionBackend: the main session needs its session object and a link with a backend"));
}

TEST_F(SessionInformationPrivate, UpdatesPlaceJoinedMembersRemoveLeftOnesAndKeepTheOwner)
{
	USessionInformationPrivate* Information = AdoptSession(Host, SessionId);
	USessionMemberInformation* HostMember = Information->GetHost();
	// The account has to exist in the simulated service before an update can name it as a joined
	// member.
	Cloud.AddAccount(FName("Epic"), "Guest");
	FFieldNotificationProbe Probe(Information);

	FSessionUpdate Joined;
	Joined.AddedSessionMembers.Add(AccountId("Epic", "Guest"));
	Joined.OwnerAccountId = AccountId("Epic", "Guest");
	Information->HandleSessionUpdated(Joined, BackendOf(Host));
	// The guest is looked for after a few frames, unlike the host, who is placed inside the
	// adopting call.
	Simulation.RunFrames(5);
	ASSERT_EQ(Information->GetMembers().Num(), 2);
	USessionMemberInformation* Guest = Information->FindMember(AccountId("Epic", "Guest"));
	ASSERT_NE(Guest, nullptr);
	EXPECT_EQ(Information->FindMemberIndex(AccountId("Epic", "Guest")), 1);
	EXPECT_EQ(Information->GetHost(), HostMember) << "an owner change is not applied";
	// The update carries no settings changes, so neither settings field may be announced although
	// the members changed.
	EXPECT_EQ(Probe.Count("CustomSettings"), 0);
	EXPECT_EQ(Probe.Count("NumMaxConnections"), 0);

	// A left account that no member has still announces Members, and removes nothing.
	Probe.Reset();
	FSessionUpdate Left;
	// This id belongs to no member. It is put first to show that an unknown account does not stop
	// the guest after it from being removed.
	Left.RemovedSessionMembers.Add(FAccountId(EOnlineServices::Epic, 0xFFFFF));
	Left.RemovedSessionMembers.Add(AccountId("Epic", "Guest"));
	Information->HandleSessionUpdated(Left, BackendOf(Host));
	// One announcement comes from each removed account, the unknown one and the guest, which makes
	// two.
	EXPECT_EQ(Probe.Count("Members"), 2);
	ASSERT_EQ(Information->GetMembers().Num(), 1);
	EXPECT_EQ(Information->GetMembers()[0], HostMember);
	EXPECT_EQ(Information->FindMemberIndex(AccountId("Epic", "Guest")), INDEX_NONE);
}

TEST_F(SessionInformationPrivate, UpdateSettingsChangesAreAnnouncedRemovedAddedUpdatedThenOnce)
{
	USessionInformationPrivate* Information = AdoptSession(Host, SessionId);
	FFieldNotificationProbe Probe(Information);
	TArray<FString> Order;
	// The handle of this listener is kept because it is removed later in the test; the other two
	// stay registered to the end.
	const FDelegateHandle Added = Information->AddOnSessionAttributesAddedDelegate(FOnSessionAttributesAdded::FDelegate::CreateLambda([&](const TArray<FCustomOnlineSessionSetting>& Settings)
	{
		for (const FCustomOnlineSessionSetting& Setting : Settings)
		{
			Order.Add("added " + Setting.Name.ToString());
		}
	}));
	Information->AddOnSessionAttributesRemovedDelegate(FOnSessionAttributesRemoved::FDelegate::CreateLambda([&](const TArray<FName>& Names)
	{
		for (const FName& Name : Names)
		{
			Order.Add("removed " + Name.ToString());
		}
	}));
	Information->AddOnSessionAttributesUpdatedDelegate(FOnSessionAttributesUpdated::FDelegate::CreateLambda([&](const TArray<FCustomOnlineSessionSetting>& Settings)
	{
		for (const FCustomOnlineSessionSetting& Setting : Settings)
		{
			Order.Add("updated " + Setting.Name.ToString() + "=" + Setting.Data.ToLogString());
		}
	}));

	FSessionUpdate Update;
	FSessionSettingsChanges& Changes = Update.SessionSettingsChanges.Emplace();
	// The changes are filled in as added, changed, removed, while the announcements are expected
	// as removed, added, updated, so the order cannot come from how the update was built.
	Changes.AddedCustomSettings = Settings({{"Ranked", true}});
	Changes.ChangedCustomSettings = Settings({{"Mode", int64(3)}});
	Changes.RemovedCustomSettings.Add(FName("Map"));
	Changes.NumMaxConnections = 12;
	Information->HandleSessionUpdated(Update, BackendOf(Host));

	EXPECT_EQ(Order, (TArray<FString>{"removed Map", "added Ranked", "updated Mode=Int64:3"}));
	// Three kinds of settings change in one update lead to a single field announcement, sent for
	// the update as a whole.
	EXPECT_EQ(Probe.Count("CustomSettings"), 1);
	EXPECT_EQ(Information->GetNumMaxConnections(), 12);
	EXPECT_EQ(Probe.Count("NumMaxConnections"), 1);

	// The same changes again change nothing and announce nothing; a removed listener hears nothing.
	Order.Reset();
	Probe.Reset();
	Information->RemoveOnSessionAttributesAddedDelegate(Added);
	// An empty handle matches no listener, so removing it must leave the others registered.
	Information->RemoveOnSessionAttributesAddedDelegate(FDelegateHandle());
	// Update still holds Mode=3 and a limit of 12, which are now the current values and so count
	// as no change. Extra is the one real difference, and its listener was just removed, so Order
	// stays empty.
	Update.SessionSettingsChanges->RemovedCustomSettings.Reset();
	Update.SessionSettingsChanges->AddedCustomSettings = Settings({{"Extra", int64(1)}});
	Information->HandleSessionUpdated(Update, BackendOf(Host));
	EXPECT_TRUE(Order.IsEmpty());
	EXPECT_EQ(Probe.Count("CustomSettings"), 1) << "the new setting is still announced as a field change";
	EXPECT_EQ(Probe.Count("NumMaxConnections"), 0);
}

TEST_F(SessionInformationPrivate, RefreshQueuesTheInformationAndAppliesTheSessionItLooksUp)
{
	USessionInformationPrivate* Information = AdoptSession(Host, SessionId);
	// A local change the services never saw: the refresh's snapshot puts the services' value back.
	FSessionUpdate Local;
	Local.SessionSettingsChanges.Emplace().NumMaxConnections = 99;
	Information->HandleSessionUpdated(Local, BackendOf(Host));
	ASSERT_EQ(Information->GetNumMaxConnections(), 99);

	FFieldNotificationProbe Probe(Information);
	// Holding the look-up keeps the refresh open, so the queue entry and the unchanged limit can
	// be seen before any answer arrives.
	Cloud.HoldCalls(FName("Epic"), FName("FindSessions"));
	Information->RefreshCachedData(FDateTime());
	EXPECT_EQ(Probe.Count("LastUpdateTimestampUtc"), 0) << "the stored time again";
	EXPECT_TRUE(Sessions(Host)->GetSessionDataUpdateQueue().Contains(Information));
	const TArray<FOnlineCallRecord> Finds = Cloud.FindCalls(FName("Epic"), FName("FindSessions"));
	ASSERT_EQ(Finds.Num(), 1);
	// The refresh looks up one known session, so it must not ask for more than one result.
	EXPECT_TRUE(Finds[0].GetParams().Contains("MaxResults=1")) << *Finds[0].GetParams();
	EXPECT_EQ(Information->GetNumMaxConnections(), 99) << "nothing before the look-up completes";

	Cloud.StopHolding();
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 1);
	Simulation.RunFrames(2);
	EXPECT_EQ(Information->GetNumMaxConnections(), 8);

	// A failed look-up changes nothing; a new time is stored and announced.
	Information->HandleSessionUpdated(Local, BackendOf(Host));
	Cloud.FailCalls(FName("Epic"), FName("FindSessions"), Errors::NotFound());
	const FDateTime Later(2026, 12, 19);
	Information->RefreshCachedData(Later);
	Simulation.RunFrames(2);
	EXPECT_EQ(Information->GetLastUpdateTimestampUtc(), Later);
	// The timestamp is stored by the refresh itself and does not depend on the look-up, which
	// failed here.
	EXPECT_EQ(Probe.Count("LastUpdateTimestampUtc"), 1);
	EXPECT_EQ(Information->GetNumMaxConnections(), 99);

	// A look-up that completes inside the call is applied before the refresh returns.
	Cloud.ClearFailures();
	Cloud.SetCallTiming(FName("Epic"), FName("FindSessions"), EOnlineCallTiming::InCall);
	// No frames are run after this call, so the value 8 below can come only from a look-up applied
	// inside it.
	Information->RefreshCachedData(Later);
	EXPECT_EQ(Information->GetNumMaxConnections(), 8);
}

TEST_F(SessionInformationPrivate, HostUserBeforeTheOwnerIsPlacedThenTheOwnersMember)
{
	USessionInformationPrivate* Information = NewObject<USessionInformationPrivate>(Sessions(Host));
	Host.User->SetGameSession(Information);
	// Before any session is adopted there is no member to pick, so the host gets a member object
	// of its own outside the member list.
	Information->SetHostUser(Host.User->GetOnlineUserInfo());
	USessionMemberInformation* Early = Information->GetHost();
	ASSERT_NE(Early, nullptr);
	EXPECT_TRUE(Information->GetMembers().IsEmpty()) << "the early host is not a member";

	const TSharedPtr<const ISession> Session = SessionsOf(Host)->GetSessionById(FGetSessionById::Params{SessionId}).GetOkValue().Session;
	Information->AddSessionBackend(Sessions(Host)->CreateSessionBackendLink(SessionId), true, Session);
	ASSERT_EQ(Information->GetMembers().Num(), 1);
	EXPECT_EQ(Information->GetHost(), Information->GetMembers()[0]);
	// Placing the owner replaces the early object instead of moving it into the list, so a pointer
	// to the early host must not be kept across adoption.
	EXPECT_NE(Information->GetHost(), Early);

	// Once a member holds the user, setting the host user picks that member.
	FFieldNotificationProbe Probe(Information);
	Information->SetHostUser(Host.User->GetOnlineUserInfo());
	EXPECT_EQ(Information->GetHost(), Information->GetMembers()[0]);
	// The member picked is already the host, so setting the same user again announces nothing.
	EXPECT_EQ(Probe.Count("Host"), 0);
	Information->SetHostUser(nullptr);
	EXPECT_TRUE(Log.Contains(FName("LogCommonSession"), ELogVerbosity::Warning, "SetHostUser called without a valid online user"));
}

TEST_F(SessionInformationPrivate, AnInformationNothingHoldsGoesWithItsLinksAndTimer)
{
	USessionInformationPrivate* Information = AdoptSession(Host, SessionId);
	// Weak pointers let the test watch both objects without keeping them alive; the raw pointer
	// must not be used after the user lets go.
	const TWeakObjectPtr<USessionInformation> Weak(Information);
	const TWeakObjectPtr<UOnlineSessionBackendLink> WeakLink(Information->GetSessionBackend());
	ASSERT_EQ(Host.Process->GetGameInstance()->GetTimerManager().GetNumTimers(), 1);

	Host.User->SetGameSession(nullptr);
	Simulation.RunFrames(1);
	EXPECT_FALSE(Weak.IsValid()) << "its links refer back to it weakly";
	EXPECT_FALSE(WeakLink.IsValid());
	// The look-up by id gives null once the link is collected, so the subsystem does not keep
	// links alive either.
	EXPECT_EQ(Sessions(Host)->FindSessionBackendLink(SessionId), nullptr);
	// Time is run on before the timers are counted, which leaves room for the timer to end when it
	// next comes due rather than at once.
	RunSeconds(10.5f);
	EXPECT_EQ(Host.Process->GetGameInstance()->GetTimerManager().GetNumTimers(), 0);
}
