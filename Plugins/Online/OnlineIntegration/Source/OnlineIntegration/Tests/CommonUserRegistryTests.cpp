/*
 * Exercises the registry that maps online accounts to backend links and online users, and the
 * queries that fill those links with names and avatars. A fixture signs in one local user, and
 * tests then resolve other accounts on that user's behalf. Scripted extensions hold promises, so a
 * test decides when an answer arrives, and the simulated services can delay, fail or hold calls.
 * Much of the checking concerns timing: who waits, who joins a running request, and how waiting
 * callers are released at shutdown.
 */
#include "CommonUserSubsystem.h"

#include "CoreTestSupport/ScopedTempDirectory.h"
#include "CoreTestSupport/TestImages.h"
#include "Engine/Texture2D.h"
#include "Misc/FileHelper.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfoPrivate.h"
#include "OnlineUserRegistryExtension.h"

#include <functional>

using namespace UE::Online;

// A registry extension the test scripts: it records what it is told and answers as set up.
class UTestRegistryExtension : public UObject, public IOnlineUserRegistryExtension
{
	DECLARE_UCLASS(UTestRegistryExtension, UObject)
public:
	TOptional<TFuture<UOnlineUserInfo*>> ResolveOnlineUser(ULocalUserInfo* LocalUser, UOnlineUserBackendLink* Link) override
	{
		++TimesAsked;
		// An unset optional means that this extension has no opinion, and the registry goes on to
		// the next one. That differs from a set optional holding an empty future, which a later
		// test covers.
		if (!Answer)
		{
			return TOptional<TFuture<UOnlineUserInfo*>>();
		}
		return TOptional<TFuture<UOnlineUserInfo*>>(Answer(Link));
	}
	void UserBackendLinkInitialized(UOnlineUserBackendLink* Link) override
	{
		// Repeated announcements are kept as repeated entries, so a link announced twice would
		// show up in the comparison.
		Initialized.Add(Link);
	}

	// Unset: no answer.
	std::function<TFuture<UOnlineUserInfo*>(UOnlineUserBackendLink*)> Answer;
	// Counts silent calls as well, which lets a test see that an extension was passed over and not
	// skipped.
	int32 TimesAsked = 0;
	TArray<UOnlineUserBackendLink*> Initialized;
};

IMPLEMENT_UCLASS(UTestRegistryExtension, "/Script/OnlineIntegrationTests", CLASS_None)
{
}

namespace
{
	const FName LogCommonUserName("LogCommonUser");

	TArray<uint8> Jpeg()
	{
		return GetOrangeJpeg();
	}
}

// alice (platform user 0) is signed in on Epic; bob and carol are other Epic accounts.
class CommonUserSubsystemRegistry : public FOnlineIntegrationTest
{
protected:
	// Accounts are added before the sign-in, which needs alice to be tied to platform user 0. The
	// picture URL given to bob is read back by the user info test.
	void SetUp() override
	{
		AddAccount("Epic", "alice", 0);
		AddAccount("Epic", "bob").DisplayPictureURL("https://pictures/bob");
		AddAccount("Epic", "carol");
		StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
		User = Host().InitializeUser(0);
		Host().SignIn(0, "Epic");
	}

	// Extensions are asked in the order in which they are registered, so the order of calls to
	// this helper matters to tests with several of them.
	UTestRegistryExtension* AddExtension()
	{
		UTestRegistryExtension* Extension = NewObject<UTestRegistryExtension>();
		Users()->RegisterExtension(Extension);
		return Extension;
	}

	// A link the game made itself: not registered for its account.
	UOnlineUserBackendLinkPrivate* GameLink(const FAccountId& Account)
	{
		UOnlineUserBackendLinkPrivate* Link = Host().MakeLink(Backend("Epic"));
		Link->SetAccountId(Account);
		return Link;
	}

	// The local user on whose behalf accounts are resolved and queried. It belongs to the running
	// host and has to be fetched again after that process is stopped and restarted.
	ULocalUserInfo* User = nullptr;
};

TEST_F(CommonUserSubsystemRegistry, MakesEachAccountsLinkOnceAndAnnouncesItOnce)
{
	UTestRegistryExtension* Extension = AddExtension();
	// Registering the same extension again must change nothing; a second registration would make
	// the link below be announced to it twice.
	Users()->RegisterExtension(Extension);
	Users()->RegisterExtension(nullptr);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "RegisterExtension called without an object implementing IOnlineUserRegistryExtension"));

	const FAccountId Bob = AccountId("Epic", "bob");
	UOnlineUserBackendLink* Link = Users()->GetOrCreateBackendLink(Bob);
	ASSERT_NE(Link, nullptr);
	EXPECT_EQ(Users()->GetOrCreateBackendLink(Bob), Link);
	// One entry covers both rules at once: the repeated registration adds no second announcement,
	// and neither does the second GetOrCreateBackendLink.
	EXPECT_EQ(Extension->Initialized, TArray<UOnlineUserBackendLink*>{Link});
	EXPECT_EQ(Link->GetOuter(), Users());
	EXPECT_EQ(Link->GetOnlineBackend(), Backend("Epic"));
	EXPECT_EQ(Link->GetAccountId(), Bob);
	EXPECT_EQ(Users()->FindBackendLink(Bob), Link);
	// Known but not yet resolved: no online user.
	EXPECT_EQ(Users()->GetOnlineUser(Bob), nullptr);

	// No backend serves Xbox ids.
	const FAccountId XboxAccount(EOnlineServices::Xbox, 77);
	EXPECT_EQ(Users()->GetOrCreateBackendLink(XboxAccount), nullptr);
	// An account that nobody serves completes at once with null, so a caller never waits for an
	// answer that cannot come.
	TFuture<UOnlineUserInfo*> Unserved = Users()->ResolveOnlineUser(User, XboxAccount);
	ASSERT_TRUE(Unserved.IsReady());
	EXPECT_EQ(Unserved.Get(), nullptr);
	EXPECT_FALSE(Users()->ConvertAccountIdToNetId(Bob).IsValid());
}

// An account signed in on this machine is matched to its local user before anything else. No
// extension is asked, and no new link is announced.
TEST_F(CommonUserSubsystemRegistry, ResolvesASignedInLocalAccountToTheLocalUser)
{
	UTestRegistryExtension* Extension = AddExtension();
	TFuture<UOnlineUserInfo*> Resolved = Users()->ResolveOnlineUser(User, AccountId("Epic", "alice"));
	ASSERT_TRUE(Resolved.IsReady());
	EXPECT_EQ(Resolved.Get(), User->GetOnlineUserInfo());
	EXPECT_TRUE(Extension->Initialized.IsEmpty());
	EXPECT_EQ(Extension->TimesAsked, 0);
}

// When all extensions stay silent, the registry makes the online user itself and needs no wait.
// The link and the user then refer to each other.
TEST_F(CommonUserSubsystemRegistry, WithoutAnAnswerANewOnlineUserHoldsTheLink)
{
	UTestRegistryExtension* Silent = AddExtension();
	const FAccountId Bob = AccountId("Epic", "bob");
	TFuture<UOnlineUserInfo*> Resolved = Users()->ResolveOnlineUser(User, Bob);
	ASSERT_TRUE(Resolved.IsReady());
	UOnlineUserInfo* OnlineUser = Resolved.Get();
	ASSERT_NE(OnlineUser, nullptr);
	UOnlineUserBackendLink* Link = Users()->FindBackendLink(Bob);
	EXPECT_EQ(OnlineUser->GetUserBackendLinks(), TArray<UOnlineUserBackendLink*>{Link});
	EXPECT_EQ(OnlineUser->GetPrimaryBackendLink(), Link);
	EXPECT_EQ(Link->GetOnlineUser(), OnlineUser);
	EXPECT_EQ(OnlineUser->GetOuter(), Users());
	EXPECT_EQ(Users()->GetOnlineUser(Bob), OnlineUser);
	EXPECT_EQ(Silent->TimesAsked, 1);

	TFuture<UOnlineUserInfo*> Again = Users()->ResolveOnlineUser(User, Bob);
	ASSERT_TRUE(Again.IsReady());
	EXPECT_EQ(Again.Get(), OnlineUser);
	// The second resolve finds the mapping left by the first, so the count stays at 1 and the
	// extension has no second chance to decide.
	EXPECT_EQ(Silent->TimesAsked, 1);
}

TEST_F(CommonUserSubsystemRegistry, AResolveAnExtensionNeverAnswersEndsWithNobodyAtShutdown)
{
	UTestRegistryExtension* Extension = AddExtension();
	TPromise<UOnlineUserInfo*> NeverAnswered;
	// A promise hands out its future only once, so this answer serves a single request. The
	// promise is captured by reference and has to outlive the host.
	Extension->Answer = [&](UOnlineUserBackendLink*) { return NeverAnswered.GetFuture(); };
	TFuture<UOnlineUserInfo*> Waiting = Users()->ResolveOnlineUser(User, AccountId("Epic", "bob"));
	ASSERT_FALSE(Waiting.IsReady());

	// A promise destroyed without a value counts as broken. The unchanged count after shutdown
	// shows that the waiting caller was given null on purpose and was not merely dropped.
	const int64 BrokenBefore = FPromiseDiagnostics::GetBrokenPromiseCount();
	StopProcess(Host());
	ASSERT_TRUE(Waiting.IsReady());
	EXPECT_EQ(Waiting.Get(), nullptr);
	EXPECT_EQ(FPromiseDiagnostics::GetBrokenPromiseCount(), BrokenBefore);
	// The late answer finds nobody waiting.
	NeverAnswered.SetValue(nullptr);
}

// Asking stops at the first extension that returns a future. The test then compares a registered
// link, where later callers get a provisional user, with an unregistered one, where later callers
// share the running request.
TEST_F(CommonUserSubsystemRegistry, FirstExtensionThatAnswersDecidesForEveryWaiter)
{
	UTestRegistryExtension* Silent = AddExtension();
	UTestRegistryExtension* Deciding = AddExtension();
	UTestRegistryExtension* Last = AddExtension();
	// Each request gets its own promise, held by pointer so that it stays in place when the array
	// grows. Index 0 belongs to bob and index 1 to carol.
	TArray<std::shared_ptr<TPromise<UOnlineUserInfo*>>> Answers;
	Deciding->Answer = [&](UOnlineUserBackendLink*)
	{
		Answers.Add(std::make_shared<TPromise<UOnlineUserInfo*>>());
		return Answers.Last()->GetFuture();
	};

	// Through the registry's own link: the caller waits, later callers get the provisional user.
	const FAccountId Bob = AccountId("Epic", "bob");
	TFuture<UOnlineUserInfo*> Waiting = Users()->ResolveOnlineUser(User, Bob);
	EXPECT_FALSE(Waiting.IsReady());
	EXPECT_EQ(Silent->TimesAsked, 1);
	EXPECT_EQ(Deciding->TimesAsked, 1);
	EXPECT_EQ(Last->TimesAsked, 0);
	// The registry makes this user while the extension is still deciding, so the account can be
	// looked up before the first caller has its answer.
	UOnlineUserInfo* Provisional = Users()->GetOnlineUser(Bob);
	ASSERT_NE(Provisional, nullptr);
	TFuture<UOnlineUserInfo*> Known = Users()->ResolveOnlineUser(User, Bob);
	ASSERT_TRUE(Known.IsReady());
	EXPECT_EQ(Known.Get(), Provisional);

	// Through a link of the game's, not registered for the account: callers join the first.
	const FAccountId Carol = AccountId("Epic", "carol");
	UOnlineUserBackendLinkPrivate* CarolLink = GameLink(Carol);
	TArray<int32> Order;
	TFuture<UOnlineUserInfo*> First = Users()->ResolveOnlineUser(User, CarolLink);
	TFuture<UOnlineUserInfo*> Second = Users()->ResolveOnlineUser(User, CarolLink);
	// One request for bob and one for carol make two; the second resolve through the same link for
	// carol did not ask again.
	EXPECT_EQ(Deciding->TimesAsked, 2);
	// The continuations record their numbers so that the order of completion can be checked:
	// callers are released in the order in which they joined.
	TFuture<void> FirstDone = First.Next([&](UOnlineUserInfo*) { Order.Add(1); });
	TFuture<void> SecondDone = Second.Next([&](UOnlineUserInfo*) { Order.Add(2); });

	UOnlineUserInfo* Decided = Users()->GetOnlineUser(Bob);
	ASSERT_EQ(Answers.Num(), 2);
	// Carol is answered before bob although she was asked about later. Bob's caller must go on
	// waiting, because each request completes on its own.
	Answers[1]->SetValue(Decided);
	EXPECT_EQ(Order, (TArray<int32>{1, 2}));
	EXPECT_FALSE(Waiting.IsReady());
	// A null answer is passed to the waiting caller as it is; the provisional user is not put in
	// its place.
	Answers[0]->SetValue(nullptr);
	ASSERT_TRUE(Waiting.IsReady());
	EXPECT_EQ(Waiting.Get(), nullptr);
	// The registry keeps the provisional mapping; the extension did not re-link anything.
	EXPECT_EQ(Users()->GetOnlineUser(Bob), Provisional);
}

// A finished request must be forgotten before its callers are released. Otherwise a caller that
// resolves again from its own continuation would join the request that is just ending.
TEST_F(CommonUserSubsystemRegistry, WaiterThatResolvesAgainStartsAFreshResolve)
{
	UTestRegistryExtension* Deciding = AddExtension();
	TArray<std::shared_ptr<TPromise<UOnlineUserInfo*>>> Answers;
	Deciding->Answer = [&](UOnlineUserBackendLink*)
	{
		Answers.Add(std::make_shared<TPromise<UOnlineUserInfo*>>());
		return Answers.Last()->GetFuture();
	};
	UOnlineUserBackendLinkPrivate* CarolLink = GameLink(AccountId("Epic", "carol"));

	// Declared outside the continuation because it is assigned in there, while the first answer is
	// being delivered.
	TFuture<UOnlineUserInfo*> Again;
	TFuture<void> FirstDone = Users()->ResolveOnlineUser(User, CarolLink).Next([&](UOnlineUserInfo*)
	{
		Again = Users()->ResolveOnlineUser(User, CarolLink);
	});
	TFuture<UOnlineUserInfo*> Second = Users()->ResolveOnlineUser(User, CarolLink);
	UOnlineUserInfo* Answer = NewObject<UOnlineUserInfoPrivate>(Users());
	// Nothing links this user to an account, so the strong pointer keeps it alive until the last
	// answer that uses it.
	TStrongObjectPtr<UOnlineUserInfo> KeepAnswer(Answer);
	Answers[0]->SetValue(Answer);

	ASSERT_TRUE(Second.IsReady());
	// The second caller had joined before the answer came, so it gets that answer and is not moved
	// to the new request.
	EXPECT_EQ(Second.Get(), Answer);
	// The resolve made from inside the answer asked again and waits for its own answer.
	ASSERT_TRUE(Again.IsValid());
	EXPECT_FALSE(Again.IsReady());
	ASSERT_EQ(Answers.Num(), 2);
	Answers[1]->SetValue(Answer);
	ASSERT_TRUE(Again.IsReady());
	EXPECT_EQ(Again.Get(), Answer);

	// An answer that is already there completes the resolve at once.
	Deciding->Answer = [&](UOnlineUserBackendLink*) { return MakeFulfilledFuture<UOnlineUserInfo*>(Answer); };
	TFuture<UOnlineUserInfo*> Immediate = Users()->ResolveOnlineUser(User, GameLink(AccountId("Epic", "bob")));
	ASSERT_TRUE(Immediate.IsReady());
	EXPECT_EQ(Immediate.Get(), Answer);
	// An answer without a future counts as none.
	Deciding->Answer = [&](UOnlineUserBackendLink*) { return TFuture<UOnlineUserInfo*>(); };
	// The account 999 is new to the registry and the link is the game's own, so nothing known can
	// answer first. The empty future is logged, and a user is made as if the extension had been
	// silent.
	TFuture<UOnlineUserInfo*> Broken = Users()->ResolveOnlineUser(User, GameLink(FOnlineIdRegistryRegistry::Get().FindOrAddAccountId(EOnlineServices::Epic, 999)));
	ASSERT_TRUE(Broken.IsReady());
	EXPECT_NE(Broken.Get(), nullptr);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "ResolveOnlineUser - registry extension " + Deciding->GetName() + " answered without a future"));
}

TEST_F(CommonUserSubsystemRegistry, ConnectsLinksUnderTheOnlineUserOfEither)
{
	const FAccountId Bob = AccountId("Epic", "bob");
	UOnlineUserBackendLink* BobLink = Users()->GetOrCreateBackendLink(Bob);
	UOnlineUserBackendLink* CarolLink = Users()->GetOrCreateBackendLink(AccountId("Epic", "carol"));

	// Neither has an online user: refused, nothing changes.
	Users()->RegisterBackendLinkConnection(BobLink, CarolLink);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "RegisterBackendLinkConnection failed because neither backend link has an online user"));
	// The refusal must leave both sides as they were; no online user is made just to join the two
	// links.
	EXPECT_EQ(BobLink->GetOnlineUser(), nullptr);
	Users()->RegisterBackendLinkConnection(nullptr, CarolLink);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "RegisterBackendLinkConnection called without two valid backend links"));

	// The result can be read at once because no extension is registered that could make the caller
	// wait.
	UOnlineUserInfo* BobUser = Users()->ResolveOnlineUser(User, Bob).Get();
	// Only the second link has an online user here, so the call shows that the first one can be
	// the side that is joined to it.
	Users()->RegisterBackendLinkConnection(CarolLink, BobLink);
	EXPECT_EQ(CarolLink->GetOnlineUser(), BobUser);
	// The registry has to follow the link: looking up carol's account now leads to bob's user as
	// well.
	EXPECT_EQ(Users()->GetOnlineUser(AccountId("Epic", "carol")), BobUser);
	EXPECT_EQ(BobUser->NumBackendLinks(), 2);
	// Both live on the platform backend, so the newer one represents the person.
	EXPECT_EQ(BobUser->GetPrimaryBackendLink(), CarolLink);
}

// User info and avatars ---------------------------------------------------------------------------

TEST_F(CommonUserSubsystemRegistry, QueryUserInfoFillsTheLinkWhateverTheProvidersTiming)
{
	for (const EOnlineCallTiming Timing : {EOnlineCallTiming::NextTick, EOnlineCallTiming::InCall})
	{
		SCOPED_TRACE(Timing == EOnlineCallTiming::InCall ? "in the call" : "next tick");
		Cloud.SetCallTiming("Epic", Timing);
		Cloud.FindAccount("Epic", "bob").Avatar(Jpeg());
		UOnlineUserBackendLink* Link = Users()->GetOrCreateBackendLink(AccountId("Epic", "bob"));
		UOnlineUserBackendLinkPrivate* PrivateLink = Cast<UOnlineUserBackendLinkPrivate>(Link);
		// The same link serves both timings, so what the first pass filled in is cleared.
		// Otherwise the second pass would succeed on old values.
		PrivateLink->SetNickname(FString());
		PrivateLink->SetAvatar(FPlayerAvatar());

		// The second round is the point of this loop. A mark for a running query that is set after
		// an answer inside the call would never be cleared, and this round would be refused.
		for (int32 Round = 0; Round < 2; ++Round)
		{
			SCOPED_TRACE(Round);
			const int32 CallsBefore = Cloud.CountCalls("Epic", "QueryUserInfo");
			TFuture<bool> Result = Users()->QueryUserInfo(User, Link);
			// With the answer given inside the call, the result is ready before any tick; with the
			// other timing it must still be open here.
			EXPECT_EQ(Result.IsReady(), Timing == EOnlineCallTiming::InCall);
			Simulation.Tick();
			ASSERT_TRUE(Result.IsReady());
			EXPECT_TRUE(Result.Get());
			// Each round really queried: a provider answering inside the call leaves nothing behind.
			EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserInfo"), CallsBefore + 1);
		}
		EXPECT_EQ(Link->GetNickname(), FString("bob"));
		EXPECT_EQ(Link->GetDisplayPictureURL(), FString("https://pictures/bob"));
		ASSERT_NE(Link->GetAvatar().Texture2D, nullptr);
	}
}

TEST_F(CommonUserSubsystemRegistry, QueryUserInfoRunsOncePerAccountAtATime)
{
	UOnlineUserBackendLink* Link = Users()->GetOrCreateBackendLink(AccountId("Epic", "bob"));
	TFuture<bool> Running = Users()->QueryUserInfo(User, Link);
	// Read after the first query has reached the services, so an equal count later shows that the
	// second query was refused before any call was made.
	const int32 Calls = Cloud.CountCalls("Epic", "QueryUserInfo");
	TFuture<bool> Refused = Users()->QueryUserInfo(User, Link);
	ASSERT_TRUE(Refused.IsReady());
	EXPECT_FALSE(Refused.Get());
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserInfo"), Calls);
	Simulation.Tick();
	ASSERT_TRUE(Running.IsReady());
	EXPECT_TRUE(Running.Get());

	// A failed query answers false and does not block the next one.
	Cloud.FailCalls("Epic", "QueryUserInfo", Errors::Unknown(), 1);
	// The failure is set for one call only, so the query after this one goes through without any
	// clearing.
	TFuture<bool> Failed = Users()->QueryUserInfo(User, Link);
	Simulation.Tick();
	ASSERT_TRUE(Failed.IsReady());
	EXPECT_FALSE(Failed.Get());
	TFuture<bool> After = Users()->QueryUserInfo(User, Link);
	Simulation.Tick();
	ASSERT_TRUE(After.IsReady());
	EXPECT_TRUE(After.Get());

	// Reading the fetched record failing is an error line and a false result.
	Cloud.FailCalls("Epic", "GetUserInfo", Errors::Unknown(), 1);
	// The query itself succeeds and only the later read of its record fails. The caller still gets
	// false, since the link could not be filled.
	TFuture<bool> Unread = Users()->QueryUserInfo(User, Link);
	Simulation.Tick();
	ASSERT_TRUE(Unread.IsReady());
	EXPECT_FALSE(Unread.Get());
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, Errors::Unknown().GetLogString()));

	// Without the services' user-info interface: false at once, and nothing is asked.
	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All & ~EOnlineInterfaces::UserInfo);
	// Both counters are taken because a query has two parts, the user info and the avatar; neither
	// may start when the interface is missing.
	const int32 InfoCallsBefore = Cloud.CountCalls("Epic", "QueryUserInfo");
	const int32 AvatarCallsBefore = Cloud.CountCalls("Epic", "QueryUserAvatar");
	TFuture<bool> WithoutInterface = Users()->QueryUserInfo(User, Link);
	ASSERT_TRUE(WithoutInterface.IsReady());
	EXPECT_FALSE(WithoutInterface.Get());
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserInfo"), InfoCallsBefore);
	EXPECT_EQ(Cloud.CountCalls("Epic", "QueryUserAvatar"), AvatarCallsBefore);
	// Once the interface is back, the account is not left marked as queried.
	Cloud.SetInterfaces("Epic", EOnlineInterfaces::All);
	TFuture<bool> Back = Users()->QueryUserInfo(User, Link);
	Simulation.Tick();
	ASSERT_TRUE(Back.IsReady());
	EXPECT_TRUE(Back.Get());

	// Without a local user: false at once.
	EXPECT_FALSE(Users()->QueryUserInfo(nullptr, Link).Get());
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "QueryUserInfo called without a local user and a backend link of the registry"));
}

TEST_F(CommonUserSubsystemRegistry, QueryRunningAtShutdownEndsUnsucceeded)
{
	// Either part may be the one still running when the game ends; the services drop it then.
	for (const char* Held : {"QueryUserAvatar", "QueryUserInfo"})
	{
		SCOPED_TRACE(Held);
		// The fixture's host serves the first pass and is stopped at its end, so the second pass
		// starts another and replaces the User pointer. The cloud accounts live outside the
		// process and need no second setup.
		if (!FindProcess(FString("Host")))
		{
			StartHost(FBackendConfig::ForProviders({"Epic"})).Enter();
			User = Host().InitializeUser(0);
			Host().SignIn(0, "Epic");
		}
		Cloud.HoldCalls("Epic", FName(Held));
		UOnlineUserBackendLink* Link = Users()->GetOrCreateBackendLink(AccountId("Epic", "bob"));
		const int64 BrokenBefore = FPromiseDiagnostics::GetBrokenPromiseCount();
		TFuture<bool> Running = Users()->QueryUserInfo(User, Link);
		// The tick lets the part that is not held finish, so the shutdown meets a query waiting
		// only for the held part.
		Simulation.Tick();
		ASSERT_FALSE(Running.IsReady());

		StopProcess(Host());
		ASSERT_TRUE(Running.IsReady());
		EXPECT_FALSE(Running.Get());
		Cloud.StopHolding();
		// Exactly one call was held, and it is released after the process is gone. Its late answer
		// must do no harm, and the broken promise count is compared only after it.
		EXPECT_EQ(Cloud.ReleaseHeldCalls(), 1);
		EXPECT_EQ(FPromiseDiagnostics::GetBrokenPromiseCount(), BrokenBefore);
	}
}

// An avatar is an extra: whatever goes wrong with it, the query still succeeds and the nickname
// arrives. Only a picture that decodes may replace the one already on the link.
TEST_F(CommonUserSubsystemRegistry, AvatarProblemsKeepTheAvatarAndTheResult)
{
	FScopedTempDirectory Files;
	const FString JpegFile = Files / "orange.jpg";
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Jpeg(), JpegFile));
	const FString BrokenFile = Files.WriteFile("broken.jpg", "not a picture");

	struct FCase
	{
		const char* Name;
		std::function<void(FOnlineCloudAccount&)> Setup;
		// A picture replaces the avatar; every problem keeps the one the link had.
		bool bExpectNewTexture;
		// Null means that neither of the two avatar error lines may appear. Having no picture at
		// all and a failed avatar query both fall under this.
		const char* Error;
	};
	const FCase Cases[] = {
		{"picture bytes", [&](FOnlineCloudAccount& A) { A.Avatar(Jpeg()); }, true, nullptr},
		{"picture file", [&](FOnlineCloudAccount& A) { A.AvatarFile(JpegFile); }, true, nullptr},
		{"bytes that are no picture", [&](FOnlineCloudAccount& A) { A.Avatar(TArray<uint8>{1, 2, 3}); }, false, "Failed to decompress player avatar image after succesfully querying it from backend."},
		{"file that is no picture", [&](FOnlineCloudAccount& A) { A.AvatarFile(BrokenFile); }, false, "Failed to decompress player avatar image after succesfully querying it from backend."},
		{"missing file and no bytes", [&](FOnlineCloudAccount& A) { A.AvatarFile(Files / "missing.jpg"); }, false, nullptr},
		{"avatar unreadable", [&](FOnlineCloudAccount& A) { A.Avatar(Jpeg()); Cloud.FailCalls("Epic", "GetUserAvatar", Errors::Unknown(), 1); }, false, "Failed to read player avatar after succesfully querying it from backend."},
		{"avatar query failed", [&](FOnlineCloudAccount& A) { A.Avatar(Jpeg()); Cloud.FailCalls("Epic", "QueryUserAvatar", Errors::Unknown(), 1); }, false, nullptr},
	};
	FPlayerAvatar Earlier;
	// The host keeps this texture alive for the whole loop, since each case compares a link's
	// texture with it.
	Earlier.Texture2D = Host().Keep(UTexture2D::CreateTransient(2, 2));
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case has its own account, someone0 to someone6, so no nickname, link or picture
		// from an earlier case can make a later one pass.
		const FString Name = FString::Printf("someone%d", Index++);
		AddAccount("Epic", *Name);
		FOnlineCloudAccount Account = Cloud.FindAccount("Epic", Name);
		Case.Setup(Account);
		UOnlineUserBackendLink* Link = Users()->GetOrCreateBackendLink(AccountId("Epic", *Name));
		// The link starts with a known avatar, so the test can tell one that was kept from one
		// that was cleared or replaced.
		Cast<UOnlineUserBackendLinkPrivate>(Link)->SetAvatar(Earlier);
		// Captures only the lines of this case. Two cases expect the same error text, and a shared
		// log could satisfy the second with the line of the first.
		FLogCapture Capture;
		TFuture<bool> Result = Users()->QueryUserInfo(User, Link);
		Simulation.Tick();
		ASSERT_TRUE(Result.IsReady());
		EXPECT_TRUE(Result.Get());
		EXPECT_EQ(Link->GetNickname(), Name);
		if (Case.bExpectNewTexture)
		{
			EXPECT_NE(Link->GetAvatar().Texture2D, nullptr);
			EXPECT_NE(Link->GetAvatar().Texture2D, Earlier.Texture2D);
		}
		else
		{
			EXPECT_EQ(Link->GetAvatar().Texture2D, Earlier.Texture2D);
		}
		if (Case.Error)
		{
			EXPECT_TRUE(Capture.Contains(LogCommonUserName, ELogVerbosity::Error, Case.Error));
		}
		else
		{
			EXPECT_FALSE(Capture.Contains(LogCommonUserName, ELogVerbosity::Error, "Failed to decompress player avatar image after succesfully querying it from backend."));
			EXPECT_FALSE(Capture.Contains(LogCommonUserName, ELogVerbosity::Error, "Failed to read player avatar after succesfully querying it from backend."));
		}
		// Removes a failure that its case did not use up, so it cannot hit the next account.
		Cloud.ClearFailures();
	}
}
