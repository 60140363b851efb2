/*
 * Checks how a local user takes in login reports and what follows from them: the state of its
 * backend links, login tags, the friends query queue, the title file that can disable crossplay,
 * presence writes and account id text. Each test starts a host with an Epic and a Steam backend
 * over a simulated cloud. Reports reach the user either through the host's sign-in and sign-out or
 * by a direct call to OnLoginStatusChanged, which allows statuses and names that a normal sign-in
 * would not produce. Answers mostly arrive in later frames, so tests run the simulation before
 * they look at results, and they clear the call log first to count just the calls of the step
 * under test.
 */
#include "LocalUserInfoPrivate.h"

#include "CommonUserSubsystem.h"
#include "GameplayTagContainerViewModel.h"
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "Misc/CoreDelegates.h"
#include "NativeGameplayTags.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfoPrivate.h"

using namespace UE::Online;

UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Login_Epic, "Test.Login.Epic");

namespace
{
	// Gives the Epic backend one login tag. Steam gets none, so the tag on a user's online info
	// shows the Epic login alone.
	const char* const EpicLoginTags = "[EpicBackend OnlineBackend]\n+LoginTags=(TagName=\"Test.Login.Epic\")\n";

	// The status is a raw byte so that tests can pass values without an enumerator, such as 200.
	// An empty display name adds no attribute at all, which differs from an attribute holding an
	// empty string.
	TSharedRef<FAccountInfo> MakeAccountInfo(const FAccountId& AccountId, uint8 Status, const FString& DisplayName = FString())
	{
		TSharedRef<FAccountInfo> Info = MakeShared<FAccountInfo>();
		Info->AccountId = AccountId;
		Info->PlatformUserId = FPlatformUserId::CreateFromInternalId(0);
		Info->LoginStatus = static_cast<ELoginStatus>(Status);
		if (!DisplayName.IsEmpty())
		{
			Info->Attributes.Add(AccountAttributeData::DisplayName, FSchemaVariant(DisplayName));
		}
		return Info;
	}

	// Records every login-state broadcast with what the link showed at that moment.
	struct FLoginStateRecorder
	{
		// Reported is the status in the account info, LinkStatus what the user answered during the
		// broadcast. Keeping both shows whether the link was updated before listeners were told.
		struct FEntry
		{
			UOnlineIntegrationBackend* Backend;
			ELoginStatus Reported;
			ECommonUserLoginStatus LinkStatus;
			FString Nickname;
		};

		explicit FLoginStateRecorder(ULocalUserInfo* User)
		{
			// The lambda captures this, so the recorder has to stay alive and in place while the
			// user can still broadcast.
			User->AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate::CreateLambda(
				[this](ULocalUserInfo* Sender, const TSharedRef<FAccountInfo>& Info, UOnlineIntegrationBackend* Backend)
				{
					// A user may have no link for the backend; the entry then carries an empty
					// nickname.
					const UOnlineUserBackendLink* Link = Sender->GetUserBackend(Backend);
					Entries.Add({Backend, Info->LoginStatus, Sender->GetLoginStatusForBackend(Backend), Link ? Link->GetNickname() : FString()});
				}));
		}
		TArray<FEntry> Entries;
	};
}

// A host with an Epic and a Steam backend; Epic's title file disables crossplay.
class LocalUserInfo : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		// The order of the providers matters: Epic comes first and so becomes the platform
		// backend, with Steam at index 1.
		StartHost(FBackendConfig::ForProviders({"Epic", "Steam"}), EpicLoginTags).Enter();
		// Steam has no such file at the start, so after sign-in a disabled crossplay flag can come
		// from Epic's file alone.
		Cloud.SetTitleFile("Epic", "GlobalConfig.ini", FString("[Crossplay]\nbDisableCrossplay=true\n"));
	}

	// The user subsystem's local user of the index and platform user.
	ULocalUserInfoPrivate* MakeLocalUser(int32 LocalPlayerIndex = 0, int32 PlatformUser = 0)
	{
		return Host().InitializeUser(LocalPlayerIndex, PlatformUser);
	}

	// An AccountPortal account for the platform user, signed in through the user subsystem's queue.
	FAccountId Login(const char* Provider, const char* AccountName, int32 PlatformUser = 0)
	{
		AddAccount(Provider, AccountName, PlatformUser);
		return Host().SignIn(PlatformUser, Provider);
	}
};

TEST_F(LocalUserInfo, LoginRecordsTheAccountStartsTheSignInWorkAndBroadcastsLast)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	ASSERT_NE(User, nullptr);
	UOnlineUserBackendLink* EpicLink = User->GetUserBackend(Backend("Epic"));
	// The probe and the recorder are attached before the sign-in, so they see its first change and
	// its first broadcast.
	FFieldNotificationProbe LinkProbe(EpicLink);
	FLoginStateRecorder Recorder(User);
	AddAccount("Epic", "alice", 0).DisplayName("Alice");
	// Drops the calls made while the user was set up, so that the log below starts with the
	// sign-in.
	Cloud.ClearCallLog();

	const FAccountId Alice = Host().SignIn(0, "Epic");
	Simulation.RunFrames(2);

	ASSERT_TRUE(Alice.IsValid());
	EXPECT_EQ(EpicLink->GetAccountId(), Alice);
	EXPECT_EQ(EpicLink->GetLoginStatus(), ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(LinkProbe.Count("LoginStatus"), 1);
	EXPECT_EQ(EpicLink->GetNickname(), FString("Alice"));
	EXPECT_TRUE(User->GetOnlineUserInfo()->GetTagContainer()->HasTagExact(TAG_Test_Login_Epic));
	EXPECT_EQ(User->GetBackendsToQueryFriendsQueue(), (TArray<TObjectPtr<UOnlineIntegrationBackend>>{Backend("Epic")}));
	EXPECT_EQ(Users()->FindBackendLink(Alice), EpicLink);
	// The user info is asked for before the title file is read.
	const TArray<FName> SignInCalls{FName("QueryUserAvatar"), FName("QueryUserInfo"), FName("ReadFile")};
	// Other calls to Epic are filtered out and the log order is kept, so the comparison checks
	// both the order and that each of the three calls was made once.
	TArray<FName> Calls;
	for (const FOnlineCallRecord& Record : Cloud.FindCalls("Epic"))
	{
		if (SignInCalls.Contains(Record.Call))
		{
			Calls.Add(Record.Call);
		}
	}
	EXPECT_EQ(Calls, SignInCalls);
	EXPECT_TRUE(User->IsCrossplayDisabledByTitleFile());
	// Nothing happened on the other backend.
	EXPECT_EQ(User->GetLoginStatusForBackend(Backend("Steam")), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_EQ(Cloud.CountCalls("Steam", "ReadFile"), 0);

	// The broadcast comes after the link shows the new state.
	ASSERT_EQ(Recorder.Entries.Num(), 1);
	EXPECT_EQ(Recorder.Entries[0].Backend, Backend("Epic"));
	EXPECT_EQ(Recorder.Entries[0].LinkStatus, ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(Recorder.Entries[0].Nickname, FString("Alice"));
}

TEST_F(LocalUserInfo, RepeatedLoggedInReportOnlyBroadcasts)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	const FAccountId Alice = Login("Epic", "alice");
	Simulation.RunFrames(2);
	FFieldNotificationProbe LinkProbe(User->GetUserBackend(Backend("Epic")));
	FFieldNotificationProbe TagProbe(User->GetOnlineUserInfo()->GetTagContainer());
	FLoginStateRecorder Recorder(User);
	Cloud.ClearCallLog();

	// The link is already logged in, so this report must change nothing, even though it carries
	// another display name. No link or tag notification and no cloud call may follow, just the
	// broadcast.
	User->OnLoginStatusChanged(MakeAccountInfo(Alice, 3, "Someone Else"), Backend("Epic"));
	Simulation.RunFrames(2);

	EXPECT_EQ(LinkProbe.Total(), 0);
	EXPECT_EQ(TagProbe.Total(), 0);
	EXPECT_EQ(Cloud.GetCallLog().Num(), 0);
	// The backend is still queued from the first login and must not be added a second time.
	EXPECT_EQ(User->GetBackendsToQueryFriendsQueue().Num(), 1);
	EXPECT_EQ(Recorder.Entries.Num(), 1);
}

TEST_F(LocalUserInfo, LogoutDropsTheLoginTagsAndStartsNoSignInWork)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	ASSERT_TRUE(Login("Epic", "alice").IsValid());
	Simulation.RunFrames(2);
	FLoginStateRecorder Recorder(User);
	Cloud.ClearCallLog();

	ASSERT_TRUE(Host().SignOut(0, "Epic"));
	Simulation.RunFrames(2);

	EXPECT_EQ(User->GetLoginStatusForBackend(Backend("Epic")), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_FALSE(User->GetOnlineUserInfo()->GetTagContainer()->HasTagExact(TAG_Test_Login_Epic));
	// Signing out leaves the queue alone, so the entry from the earlier login is still there.
	EXPECT_EQ(User->GetBackendsToQueryFriendsQueue().Num(), 1);
	EXPECT_EQ(Cloud.CountCalls("Epic", "ReadFile"), 0);
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserInfo"), 0);
	ASSERT_EQ(Recorder.Entries.Num(), 1);
	EXPECT_EQ(Recorder.Entries[0].Reported, ELoginStatus::NotLoggedIn);
	// Going from logged in to not logged in is an ordinary sign-out. The same report for a user
	// who was not logged in counts as a failed login, as the first case of the next test shows.
	EXPECT_FALSE(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Warning, "ULocalUserInfoPrivate::OnLoginStatusChanged - Login failed"));

	// Signing in again finds the backend still waiting for its friends query: it waits once.
	ASSERT_TRUE(Host().SignIn(0, "Epic").IsValid());
	Simulation.RunFrames(2);
	EXPECT_EQ(User->GetBackendsToQueryFriendsQueue(), (TArray<TObjectPtr<UOnlineIntegrationBackend>>{Backend("Epic")}));
}

TEST_F(LocalUserInfo, ReportedStatusesMapOntoTheLink)
{
	struct FCase
	{
		const char* Name;
		uint8 Reported;
		ECommonUserLoginStatus Expected;
		bool bLoginFailed;
		bool bSignInWork;
	};
	const FCase Cases[] = {
		{"not logged in again", 0, ECommonUserLoginStatus::NotLoggedIn, true, false},
		{"local profile", 1, ECommonUserLoginStatus::UsingLocalProfile, false, false},
		{"reduced functionality", 2, ECommonUserLoginStatus::LoggedInReducedFunctionality, false, false},
		{"logged in", 3, ECommonUserLoginStatus::LoggedIn, false, true},
		{"value 4", 4, ECommonUserLoginStatus::NotLoggedIn, true, false},
		{"value 200", 200, ECommonUserLoginStatus::NotLoggedIn, true, false},
	};
	const FAccountId Alice = Cloud.AddAccount("Epic", "alice").GetId();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new user for each case starts out not logged in, so no case inherits a link state, tag
		// or queue entry from the one before.
		ULocalUserInfoPrivate* User = Host().MakeDetachedLocalUser();
		FLoginStateRecorder Recorder(User);
		Log.Clear();
		Cloud.ClearCallLog();

		// No frames run after this call, so the checks below see what the report does at once. For
		// "logged in" that already includes the started ReadFile call.
		User->OnLoginStatusChanged(MakeAccountInfo(Alice, Case.Reported, "Alice"), Backend("Epic"));

		const UOnlineUserBackendLink* Link = User->GetUserBackend(Backend("Epic"));
		EXPECT_EQ(Link->GetLoginStatus(), Case.Expected);
		// The account and the nickname are recorded even for a failed sign-in.
		EXPECT_EQ(Link->GetAccountId(), Alice);
		EXPECT_EQ(Link->GetNickname(), FString("Alice"));
		// A failed login is a link that ends up not logged in without having been logged in
		// before. Statuses 4 and 200 fall into this case as well as 0.
		EXPECT_EQ(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Warning, "ULocalUserInfoPrivate::OnLoginStatusChanged - Login failed"), Case.bLoginFailed);
		EXPECT_EQ(User->GetBackendsToQueryFriendsQueue().Num(), Case.bSignInWork ? 1 : 0);
		EXPECT_EQ(Cloud.CountCalls("Epic", "ReadFile"), Case.bSignInWork ? 1 : 0);
		EXPECT_EQ(User->GetOnlineUserInfo()->GetTagContainer()->HasTagExact(TAG_Test_Login_Epic), Case.bSignInWork);
		EXPECT_EQ(Recorder.Entries.Num(), 1);
	}
}

TEST_F(LocalUserInfo, EmptyDisplayNameKeepsTheNickname)
{
	ULocalUserInfoPrivate* User = Host().MakeDetachedLocalUser();
	const FAccountId Alice = Cloud.AddAccount("Epic", "alice").GetId();
	User->OnLoginStatusChanged(MakeAccountInfo(Alice, 3, "Alice"), Backend("Epic"));
	// This report has no display name attribute. It also takes the link out of the logged-in
	// state, because a repeated logged-in report would just broadcast and the next step would
	// prove nothing.
	User->OnLoginStatusChanged(MakeAccountInfo(Alice, 0), Backend("Epic"));
	TSharedRef<FAccountInfo> EmptyName = MakeAccountInfo(Alice, 3);
	// Here the attribute is present but empty, the second way in which a report can come without a
	// name.
	EmptyName->Attributes.Add(AccountAttributeData::DisplayName, FSchemaVariant(FString()));
	User->OnLoginStatusChanged(EmptyName, Backend("Epic"));
	EXPECT_EQ(User->GetUserBackend(Backend("Epic"))->GetNickname(), FString("Alice"));
}

TEST_F(LocalUserInfo, ReportForABackendWithoutALinkOnlyBroadcasts)
{
	// A user without links: the online user holds none.
	ULocalUserInfoPrivate* User = Host().Keep(NewObject<ULocalUserInfoPrivate>(Users()));
	FLoginStateRecorder Recorder(User);
	Cloud.ClearCallLog();
	User->OnLoginStatusChanged(MakeAccountInfo(Cloud.AddAccount("Epic", "alice").GetId(), 3), Backend("Epic"));
	EXPECT_EQ(Recorder.Entries.Num(), 1);
	EXPECT_EQ(Cloud.GetCallLog().Num(), 0);
	// A missing link reads as not logged in, although the report said logged in.
	EXPECT_EQ(User->GetLoginStatusForBackend(Backend("Epic")), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_TRUE(User->GetBackendsToQueryFriendsQueue().IsEmpty());
}

TEST_F(LocalUserInfo, LastTitleFileWithTheKeyDecidesCrossplay)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	Login("Epic", "alice");
	Login("Steam", "alice");
	Simulation.RunFrames(2);
	// Set after both sign-ins have finished, so Steam's false does not take part until the step
	// that reads it.
	Cloud.SetTitleFile("Steam", "GlobalConfig.ini", FString("[Crossplay]\nbDisableCrossplay=false\n"));

	struct FStep
	{
		const char* Name;
		const char* Provider;
		// Unset keeps the provider's current file, an empty string removes the file, and other
		// text replaces it.
		TOptional<FString> Contents;
		bool bExpected;
	};
	// Builds a file that says true, then a zero byte, then false. Reading past the zero byte would
	// let the later line win and give false.
	TArray<uint8> WithZero;
	for (char C : FString("[Crossplay]\nbDisableCrossplay=true\n"))
	{
		WithZero.Add(static_cast<uint8>(C));
	}
	WithZero.Add(0);
	for (char C : FString("bDisableCrossplay=false\n"))
	{
		WithZero.Add(static_cast<uint8>(C));
	}
	// The steps that leave the value start from true, so that leaving it and resetting it to the
	// default differ.
	const FStep Steps[] = {
		{"epic says disabled", "Epic", {}, true},
		{"a file without the key leaves it", "Epic", FString("[Other]\nbDisableCrossplay=false\n"), true},
		{"an unreadable file leaves it", "Epic", FString(), true},
		{"steam read last says enabled", "Steam", {}, false},
	};
	// The steps share one user and run in order, each starting from the value the last one left.
	// The flag is true up to the Steam step, which turns it to false.
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		if (Step.Contents.IsSet())
		{
			if (Step.Contents->IsEmpty())
			{
				Cloud.RemoveTitleFile(Step.Provider, "GlobalConfig.ini");
			}
			else
			{
				Cloud.SetTitleFile(Step.Provider, "GlobalConfig.ini", *Step.Contents);
			}
		}
		User->ReadGlobalConfigTitleFile(Backend(Step.Provider));
		Simulation.RunFrames(2);
		EXPECT_EQ(User->IsCrossplayDisabledByTitleFile(), Step.bExpected);
	}

	// Only the bytes before a zero byte count.
	Cloud.SetTitleFile("Epic", "GlobalConfig.ini", WithZero);
	// The flag is false after the last step, so true below can come from this read alone.
	User->ReadGlobalConfigTitleFile(Backend("Epic"));
	Simulation.RunFrames(2);
	EXPECT_TRUE(User->IsCrossplayDisabledByTitleFile());
}

TEST_F(LocalUserInfo, TitleFileReadInsideTheCallOrAfterTheUserWentAway)
{
	// The answer arrives during the call itself, so the flag is checked without running any
	// frames.
	Cloud.SetCallTiming("Epic", EOnlineCallTiming::InCall);
	ULocalUserInfoPrivate* User = MakeLocalUser();
	Login("Epic", "alice");
	EXPECT_TRUE(User->IsCrossplayDisabledByTitleFile());

	Cloud.SetCallTiming("Epic", EOnlineCallTiming::NextTick);
	// Kept in memory once gone, so that the late answer could still reach it.
	ULocalUserInfoPrivate* Gone = Host().Keep(MakeLocalUser(1, 1));
	Login("Epic", "bob", 1);
	Simulation.RunFrames(2);
	// The flag must be true before the file changes to false; otherwise an ignored answer and a
	// delivered one would look the same.
	ASSERT_TRUE(Gone->IsCrossplayDisabledByTitleFile());
	Cloud.SetTitleFile("Epic", "GlobalConfig.ini", FString("[Crossplay]\nbDisableCrossplay=false\n"));
	Cloud.ClearCallLog();
	Gone->ReadGlobalConfigTitleFile(Backend("Epic"));
	// The read has started but its answer is due in a later tick, so the user goes away between
	// the two.
	Gone->MarkAsGarbage();
	Simulation.RunFrames(2);
	// Shows that the read was really made, so the unchanged flags below are not due to a call that
	// never left.
	EXPECT_EQ(Cloud.CountCalls("Epic", "ReadFile"), 1);
	// The answer reached neither the user that went away nor the other one.
	EXPECT_TRUE(Gone->IsCrossplayDisabledByTitleFile());
	EXPECT_TRUE(User->IsCrossplayDisabledByTitleFile());
	EXPECT_TRUE(GetObjectsOfClass<ULocalUserInfoPrivate>().Contains(User));
}

TEST_F(LocalUserInfo, PresenceWritesGoToLoggedInBackendsOnly)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	Login("Epic", "alice");
	Simulation.RunFrames(2);
	Cloud.ClearCallLog();

	User->SetPresenceValue("LastGameSessionUpdateTimestampUTC", "1700000000");
	// An empty value still stores its key. Both pairs travel in one update, which is why the three
	// setters make three calls in total.
	User->SetPresenceValues({{"ConsoleInviteOnly", ""}, {"Mode", "Duel"}});
	User->SetPresenceString("In the lobby");
	Simulation.RunFrames(2);

	EXPECT_EQ(Cloud.CountCalls("Epic", "PartialUpdatePresence"), 3);
	EXPECT_EQ(Cloud.CountCalls("Steam", "PartialUpdatePresence"), 0);
	TOptional<FUserPresence> Presence = Cloud.GetPresence("Epic", "alice");
	ASSERT_TRUE(Presence.IsSet());
	EXPECT_EQ(Presence->Properties.FindRef("LastGameSessionUpdateTimestampUTC"), FString("1700000000"));
	EXPECT_TRUE(Presence->Properties.Contains("ConsoleInviteOnly"));
	EXPECT_EQ(Presence->RichPresenceString, FString("In the lobby"));

	// Removes the one key; Mode, written earlier in the same update, has to survive it.
	User->ClearPresenceProperty("ConsoleInviteOnly");
	User->SetPresenceJoinability(EUserPresenceJoinability::FriendsOnly);
	Simulation.RunFrames(2);
	Presence = Cloud.GetPresence("Epic", "alice");
	EXPECT_FALSE(Presence->Properties.Contains("ConsoleInviteOnly"));
	EXPECT_EQ(Presence->Properties.FindRef("Mode"), FString("Duel"));
	EXPECT_EQ(Presence->Joinability, EUserPresenceJoinability::FriendsOnly);
}

TEST_F(LocalUserInfo, ExternalScreensOpenForThePrimaryAccount)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	const FAccountId Alice = Login("Epic", "alice");
	Cloud.ClearCallLog();
	// The two calls are expected in the log without running a frame, in the order in which they
	// were asked for.
	User->ShowExternalFriendsUI();
	User->ShowExternalInviteUI();
	const TArray<FOnlineCallRecord> Calls = Cloud.FindCalls("Epic");
	ASSERT_EQ(Calls.Num(), 2);
	EXPECT_EQ(Calls[0].Call, FName("ShowFriendsUI"));
	EXPECT_EQ(Calls[1].Call, FName("ShowInviteUI"));
	EXPECT_TRUE(Calls[1].GetParams().Contains(ToLogString(Alice)));
}

TEST_F(LocalUserInfo, ConstructionQueriesPrivilegesAndListensForReactivation)
{
	// Cleared before the user is made, because the constructor itself writes the line that is
	// counted below.
	Log.Clear();
	ULocalUserInfoPrivate* User = MakeLocalUser();
	EXPECT_EQ(Log.Count("Query UGC Privileges from ULocalUserInfo Constructor.."), 1);
	EXPECT_TRUE(Log.Contains(FName("LogCommonUser"), ELogVerbosity::Log, "Query UGC Privileges from ULocalUserInfo Constructor.."));
	EXPECT_TRUE(FCoreDelegates::ApplicationHasReactivatedDelegate->IsBoundToObject(User));
	// Reactivation refreshes the user's privilege caches, once.
	const int32 PollsBefore = Log.Count("Polling Privileges in Update UGC Privileges");
	// The test compares with the count taken just before, since construction may already have
	// polled.
	FCoreDelegates::ApplicationHasReactivatedDelegate->Broadcast();
	EXPECT_EQ(Log.Count("Polling Privileges in Update UGC Privileges"), PollsBefore + 1);

	ASSERT_NE(User->GetOnlineUserInfo(), nullptr);
	EXPECT_EQ(User->GetOnlineUserInfo()->GetFName(), FName("OnlineUserInfo"));
	EXPECT_EQ(User->GetOnlineUserInfo()->GetClass(), UOnlineUserInfoPrivate::StaticClass());
	EXPECT_EQ(User->GetSubsystem(), Users());
	EXPECT_EQ(User->NumBackends(), 2);
	EXPECT_EQ(User->GetPlatformBackend(), User->GetUserBackend(Backend("Epic")));
	EXPECT_EQ(User->GetUserBackendEpic(), User->GetUserBackend(Backend("Epic")));
	// The provider name is matched without regard to case, and Steam sits at index 1 as the second
	// configured backend.
	EXPECT_EQ(User->GetUserBackendByProvider(FName("STEAM")), User->GetBackendByIndex(1));
	EXPECT_FALSE(User->IsSessionHost());
	// The class default has no such side effects.
	EXPECT_FALSE(FCoreDelegates::ApplicationHasReactivatedDelegate->IsBoundToObject(GetDefault<ULocalUserInfoPrivate>()));
}

TEST_F(LocalUserInfo, LookUpsAnswerEmptyWithoutAnOnlineUser)
{
	ULocalUserInfoPrivate* User = MakeLocalUser();
	// The object still exists in memory but counts as gone, so each look-up has to check that it
	// is valid and not just that the pointer is set.
	User->GetOnlineUserInfo()->MarkAsGarbage();
	Cloud.ClearCallLog();
	EXPECT_EQ(User->GetUserBackend(Backend("Epic")), nullptr);
	EXPECT_EQ(User->GetPlatformBackend(), nullptr);
	EXPECT_EQ(User->NumBackends(), 0);
	EXPECT_TRUE(User->GetUserBackends().IsEmpty());
	EXPECT_TRUE(User->GetUserNetIdBundles().IsEmpty());
	EXPECT_EQ(User->GetLoginStatusForBackend(Backend("Epic")), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_EQ(User->GetOnlineUserInfoPrivate(), nullptr);
	// With no links to go through, the write and the invite screen do nothing and reach no
	// service.
	User->SetPresenceValue("Key", "Value");
	User->ShowExternalInviteUI();
	EXPECT_EQ(Cloud.GetCallLog().Num(), 0);
}

// Adds nothing to the host set-up; it groups the account id and bundle tests under a name of their
// own.
class LocalUserNetIdBundle : public LocalUserInfo
{
};

TEST_F(LocalUserNetIdBundle, AccountIdTextIsTheServicesByteAndTheReplicationBytes)
{
	// Account number 0xFF0A replicates as the bytes 0A FF.
	const FAccountId Account = Cloud.AddAccount("Epic", "alice", 0xFF0A).GetId();
	// The first two digits, 01, are the services byte for Epic. The account number follows with
	// its low byte first, so 0xFF0A becomes 0AFF.
	EXPECT_EQ(FLocalUserNetIdBundle::AccountIdToHexString(Account), FString("010AFF"));
	EXPECT_EQ(FLocalUserNetIdBundle::HexStringToAccountId("010AFF"), Account);
	// Reading accepts lower-case digits, while writing gives upper-case ones.
	EXPECT_EQ(FLocalUserNetIdBundle::HexStringToAccountId("010aff"), Account);
	const FAccountId SteamAccount = Cloud.AddAccount("Steam", "bob").GetId();
	EXPECT_EQ(FLocalUserNetIdBundle::HexStringToAccountId(FLocalUserNetIdBundle::AccountIdToHexString(SteamAccount)), SteamAccount);
	// An invalid id becomes empty text, which the next test reads back as no id without a warning.
	EXPECT_EQ(FLocalUserNetIdBundle::AccountIdToHexString(FAccountId()), FString());
}

TEST_F(LocalUserNetIdBundle, StoredTextThatNamesNoAccountReadsAsNoId)
{
	Cloud.AddProvider("Null");
	Cloud.AddAccount("Epic", "alice", 0xFF0A);
	// This account makes a wrong reading visible. Padded on the left, 010AF would become 00 10 AF,
	// which is services byte 00 and account 0xAF10, a valid id.
	Cloud.AddAccount("Null", "carol", 0xAF10);
	struct FCase
	{
		const char* Text;
		bool bWarns;
	};
	// Missing or bad digits warn, and so do the first bytes FE, FF and 20. Well-formed text that
	// matches no account, such as 01FFFF, gives no id silently, as do empty text and INVALID in
	// either case.
	const FCase Cases[] = {
		{"", false},
		{"INVALID", false},
		{"invalid", false},
		// A digit short would otherwise read as Null account 0xAF10.
		{"010AF", true},
		{"10AFF", true},
		{"01", true},
		{"010AFG", true},
		{"01 0AFF", true},
		{"FE0AFF", true},
		{"FF0AFF", true},
		{"200AFF", true},
		{"050AFF", false},
		{"0A0AFF", false},
		{"010AFF00", false},
		{"0100", false},
		{"01FFFF", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		Log.Clear();
		EXPECT_FALSE(FLocalUserNetIdBundle::HexStringToAccountId(Case.Text).IsValid());
		// The log is cleared for each case, so a line of any category counts as the warning.
		EXPECT_EQ(Log.GetLines().Num() > 0, Case.bWarns);
	}
}

TEST_F(LocalUserNetIdBundle, BundlesSkipLinksWithoutANickname)
{
	ULocalUserInfoPrivate* User = Host().MakeDetachedLocalUser();
	const FAccountId Alice = Cloud.AddAccount("Epic", "alice", 0xFF0A).GetId();
	User->OnLoginStatusChanged(MakeAccountInfo(Alice, 3, "Alice"), Backend("Epic"));
	// Bob's report is logged in but has no display name, so his link keeps an empty nickname and
	// gets no bundle.
	User->OnLoginStatusChanged(MakeAccountInfo(Cloud.AddAccount("Steam", "bob").GetId(), 3), Backend("Steam"));

	const TArray<FLocalUserNetIdBundle> Bundles = User->GetUserNetIdBundles();
	// Stops the test here if the count is wrong, because the lines below index the first bundle.
	ASSERT_EQ(Bundles.Num(), 1);
	EXPECT_EQ(Bundles[0].AssociatedAccountIdString, FString("010AFF"));
	EXPECT_EQ(Bundles[0].DisplayName, FString("Alice"));
	EXPECT_EQ(Bundles[0].BackendName, FString("Epic"));
}
