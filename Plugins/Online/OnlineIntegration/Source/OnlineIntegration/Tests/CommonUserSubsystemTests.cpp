/*
 * Exercises the common user subsystem against a simulated online cloud, from start-up through
 * local users, login keys, game events and queued sign-ins to the privilege conversions. A test
 * usually prepares accounts or providers in Cloud, starts a host, acts through Users() and then
 * checks return values, captured log lines and recorded broadcasts. Cloud events reach the
 * subsystem through RaiseEvent followed by Simulation.Tick, so the checks on them come after the
 * tick. The second fixture builds on the first by holding logins in the cloud, which lets a test
 * look at the authentication queue while a sequence is still under way.
 */
#include "CommonUserSubsystem.h"

#include "CommonSessionSubsystem.h"
#include "CoreTestSupport/ScopedTempDirectory.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"
#include "HAL/IConsoleManager.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestSupport/CommonUserEventRecorder.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"
#include "OnlinePrivilegeObserver.h"
#include "SessionDefinition.h"

using namespace UE::Online;

// A host whose backends are named after their providers ("EpicBackend" for "Epic"), the first of
// them the platform backend.
class CommonUserSubsystem : public FOnlineIntegrationTest
{
protected:
	// Tests that need accounts, or a provider with fewer interfaces, set them up in Cloud before
	// this call. ExtraEngineIni is handed over together with the backend configuration, which is
	// how a test adds platform traits or authentication sequences to the host.
	FTestProcess& StartWithBackends(std::initializer_list<const char*> Providers, const FString& ExtraEngineIni = FString())
	{
		return StartHost(FBackendConfig::ForProviders(Providers), ExtraEngineIni).Enter();
	}

	// Just the index and the creation flag are set. The platform user, controller id, input device
	// and guest flag keep the defaults of the struct, so a test that cares about one of them sets
	// it on the returned copy.
	static FCommonUserInitializeParams UserParams(int32 LocalPlayerIndex, bool bCanCreateNewLocalPlayer = true)
	{
		FCommonUserInitializeParams Params;
		Params.LocalPlayerIndex = LocalPlayerIndex;
		Params.bCanCreateNewLocalPlayer = bCanCreateNewLocalPlayer;
		return Params;
	}

	// The local user of index 0, made for platform user 0.
	ULocalUserInfo* FirstUser()
	{
		return Users()->TryToInitializeUser(UserParams(0));
	}

	// The recorder hears events from this call on, so it has to be made before the action under
	// test. It goes through Host().Keep because the raw pointer held by a test does not protect a
	// UObject from garbage collection.
	UCommonUserEventRecorder* MakeRecorder()
	{
		UCommonUserEventRecorder* Recorder = Host().Keep(NewObject<UCommonUserEventRecorder>());
		Recorder->Listen(Users());
		return Recorder;
	}
};

namespace
{
	const FName LogCommonUserName("LogCommonUser");

	FPlatformUserId PlatformUser(int32 Id)
	{
		return FPlatformUserId::CreateFromInternalId(Id);
	}

	// Devices and platform users are separate id types, but the tests pair them by number: a user
	// made for platform user 3 is expected to get device 3, and device 0 belongs to platform user
	// 0.
	FInputDeviceId Device(int32 Id)
	{
		return FInputDeviceId::CreateFromInternalId(Id);
	}
}

// Start-up ------------------------------------------------------------------------------------

TEST_F(CommonUserSubsystem, StartUpReadsEachBackendsConnectionOnceThroughTheHandler)
{
	Cloud.AddProvider("Epic");
	// Masking out the connectivity flag leaves Steam with its other interfaces. The two providers
	// therefore start from different statuses, which shows in the OldStatus of the log lines
	// checked below: NotConnected for Steam and Connected for Epic.
	Cloud.AddProvider("Steam", EOnlineInterfaces::All & ~EOnlineInterfaces::Connectivity);
	StartWithBackends({"Epic", "Steam"});

	EXPECT_EQ(Users()->GetMaxLocalPlayers(), 4);
	EXPECT_EQ(GetGameInstance()->GetGameViewportClient()->GetMaxSplitscreenPlayers(), 4);
	// Without a connectivity interface the core leaves the backend not connected; the user
	// subsystem's read makes it connected.
	EXPECT_EQ(Backend("Steam")->GetConnectionStatus(), EOnlineBackendConnectionStatus::Connected);
	// An empty ServiceName marks the read made at start-up. A change that arrives as an event
	// carries the name of its service, as the Lobby line further down does.
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning,
		"HandleNetworkConnectionStatusChanged(Context:SteamBackend, ServiceName:, OldStatus:NotConnected, NewStatus:Connected)"));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning,
		"HandleNetworkConnectionStatusChanged(Context:EpicBackend, ServiceName:, OldStatus:Connected, NewStatus:Connected)"));

	// Later changes arrive through the services' event, a repeated status still broadcasting.
	TArray<EOnlineBackendConnectionStatus> Broadcasts;
	// Added after start-up, so the array holds just the two changes raised below and not the reads
	// already made while the host was starting.
	Backend("Epic")->OnConnectionStatusChanged.AddLambda([&](UOnlineIntegrationBackend*, EOnlineBackendConnectionStatus Status) { Broadcasts.Add(Status); });
	Cloud.SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected);
	Simulation.Tick();
	EXPECT_EQ(Backend("Epic")->GetConnectionStatus(), EOnlineBackendConnectionStatus::NotConnected);
	// The status field is left alone and the expected line has NotConnected as both old and new
	// status. The handler therefore must not drop an event because it changes nothing, and the
	// broadcast count goes from one to two.
	FConnectionStatusChanged Repeat;
	Repeat.ServiceName = "Lobby";
	Cloud.RaiseEvent(Host().GetContext(), "Epic", Repeat);
	Simulation.Tick();
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning,
		"HandleNetworkConnectionStatusChanged(Context:EpicBackend, ServiceName:Lobby, OldStatus:NotConnected, NewStatus:NotConnected)"));
	EXPECT_EQ(Broadcasts, (TArray<EOnlineBackendConnectionStatus>{EOnlineBackendConnectionStatus::NotConnected, EOnlineBackendConnectionStatus::NotConnected}));
}

TEST_F(CommonUserSubsystem, RegistersTheFriendRefreshConsoleVariable)
{
	StartWithBackends({"Epic"});
	IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("online.ForceFriendSessionRefreshOnAllBackends");
	ASSERT_NE(Variable, nullptr);
	EXPECT_TRUE(Variable->IsVariableBool());
	EXPECT_FALSE(Variable->GetBool());
	// Compared with Equals and case sensitivity because the == operator of FString ignores case.
	// The space at the end belongs to the registered text and has to stay.
	EXPECT_TRUE(Variable->GetHelp().Equals("Forces the Friend Refresh routine to not skip over Backends with inadequate Online Trait Tags when updating friend sessions ", ESearchCase::CaseSensitive));
}

// Local users -----------------------------------------------------------------------------------

TEST_F(CommonUserSubsystem, TryToInitializeUserRefusesBadRequests)
{
	StartWithBackends({"Epic"});
	// The expected messages below contain "current 1", so the count is settled before the cases
	// run.
	ASSERT_EQ(Users()->GetNumLocalPlayers(), 1);
	ULocalUserInfo* First = FirstUser();
	ASSERT_NE(First, nullptr);

	// Error is null for the row whose message is picked inside the loop.
	struct FCase
	{
		const char* Name;
		FCommonUserInitializeParams Params;
		const char* Error;
	};
	// Index 1 equals the current count of 1, so serving it would take a new player, which the
	// false flag forbids. With the flag on, index 1 would be accepted, while index 2 leaves a gap
	// after player 0 and is refused for its order instead.
	FCommonUserInitializeParams NotNew = UserParams(1, false);
	FCommonUserInitializeParams Negative = UserParams(-1);
	FCommonUserInitializeParams OutOfOrder = UserParams(2);
	FCommonUserInitializeParams Guest = UserParams(0);
	Guest.bCanUseGuestLogin = true;
	// Device 0 belongs to platform user 0, whose local user is player 0.
	FCommonUserInitializeParams TakenDevice = UserParams(1);
	TakenDevice.PrimaryInputDevice = Device(0);
	const FCase Cases[] = {
		{"index past the local players", NotNew, "TryToInitializeUser 1 failed with current 1 and max 4, invalid index"},
		{"negative index", Negative, "TryToInitializeUser -1 failed with current 1 and max 4, invalid index"},
		{"gap in the order", OutOfOrder, "TryToInitializeUser 2 failed with current 1 and max 4, can only create in order up to max players"},
		{"guest player 0", Guest, "TryToInitializeUser failed because player 0 cannot be a guest"},
		{"device of another player", TakenDevice, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The row is recognised by its name, so this string and the one in the table have to
		// change together. The row also stands last because its set-up adds a local user of index
		// 1, which the rows before it must not find.
		if (FString(Case.Name) == "device of another player")
		{
			// Player 1 must exist for the conflict.
			ASSERT_NE(Users()->TryToInitializeUser(UserParams(1)), nullptr);
		}
		// Made anew for each row and after the set-up above, so a message from an earlier row
		// cannot satisfy this one.
		FLogCapture Capture;
		EXPECT_EQ(Users()->TryToInitializeUser(Case.Params), nullptr);
		const char* Expected = Case.Error ? Case.Error : "TryToInitializeUser 1 failed because controller 0 is already assigned to player 0";
		EXPECT_TRUE(Capture.Contains(LogCommonUserName, ELogVerbosity::Error, Expected));
	}

	// Lowering the maximum shuts out index 1 even though a local user of that index was made in
	// the last row. The message still says "current 1", because initializing that user added no
	// local player to the game instance.
	Users()->SetMaxLocalPlayers(1);
	EXPECT_EQ(Users()->TryToInitializeUser(UserParams(1)), nullptr);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "TryToInitializeUser 1 failed with current 1 and max 1, can only create in order up to max players"));
	// Zero is ignored.
	Users()->SetMaxLocalPlayers(0);
	EXPECT_EQ(Users()->GetMaxLocalPlayers(), 1);
	// The refusals changed nothing.
	EXPECT_EQ(Users()->GetUserInfoForLocalPlayerIndex(0), First);
	// The guest request for player 0 was turned down before its flag was copied to the existing
	// user.
	EXPECT_FALSE(First->bCanBeGuest);
}

TEST_F(CommonUserSubsystem, DedicatedServerMakesUsersWithoutLocalPlayers)
{
	Cloud.AddProvider("Epic");
	FGameProcessParams Params;
	Params.bDedicatedServer = true;
	// StartWithBackends has no way to ask for a dedicated server, so the same backend
	// configuration is passed here as text for the Engine config.
	Params.ConfigTexts.Add({FString("Engine"), FBackendConfig::ForProviders({"Epic"}).ToString()});
	StartProcess(Params).Enter();

	ASSERT_EQ(Users()->GetNumLocalPlayers(), 0);
	// The false flag does not stand in the way here, although no local player exists. Index 1 with
	// the same flag is refused for its order, as 1 is past the current count of 0, and not with
	// the "invalid index" message that a game with local players gives.
	EXPECT_NE(Users()->TryToInitializeUser(UserParams(0, false)), nullptr);
	EXPECT_EQ(Users()->TryToInitializeUser(UserParams(1, false)), nullptr);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "TryToInitializeUser 1 failed with current 0 and max 4, can only create in order up to max players"));
	EXPECT_EQ(Users()->TryToInitializeUser(UserParams(-1)), nullptr);
}

TEST_F(CommonUserSubsystem, InitializingAgainKeepsTheUserAndItsDevice)
{
	StartWithBackends({"Epic"});
	// Index 1 is paired with platform user 3 on purpose: a value worked out from the index would
	// be 1, so the checks can tell it from a value that was kept. No device is given, and the user
	// takes device 3 from its platform user.
	FCommonUserInitializeParams Params = UserParams(1);
	Params.PlatformUser = PlatformUser(3);
	ULocalUserInfo* User = Users()->TryToInitializeUser(Params);
	ASSERT_NE(User, nullptr);
	EXPECT_EQ(User->PlatformUser, PlatformUser(3));
	EXPECT_EQ(User->PrimaryInputDevice, Device(3));

	// Platform user and device are left at their defaults, which must not overwrite what the user
	// already has. The guest flag is different: the second call does carry it over to the existing
	// user.
	FCommonUserInitializeParams Again = UserParams(1);
	Again.bCanUseGuestLogin = true;
	EXPECT_EQ(Users()->TryToInitializeUser(Again), User);
	EXPECT_EQ(User->PlatformUser, PlatformUser(3));
	EXPECT_EQ(User->PrimaryInputDevice, Device(3));
	EXPECT_TRUE(User->bCanBeGuest);

	// A controller id fills what is left none.
	FCommonUserInitializeParams ByController = UserParams(0);
	// Controller id 2 supplies both the platform user and the device, so the user of index 0 is
	// found under controller 2 and device 2.
	ByController.ControllerId = 2;
	ULocalUserInfo* Third = Users()->TryToInitializeUser(ByController);
	ASSERT_NE(Third, nullptr);
	EXPECT_EQ(Third->PlatformUser, PlatformUser(2));
	EXPECT_EQ(Users()->GetUserInfoForControllerId(2), Third);
	EXPECT_EQ(Users()->GetUserInfoForInputDevice(Device(2)), Third);
	// A local user of index 0 exists, yet looking it up through local player 0 gives null. The
	// lookup therefore does not go by index; the user is registered under platform user 2.
	EXPECT_EQ(Users()->GetUserInfoForLocalPlayer(GetGameInstance()->GetLocalPlayerByIndex(0)), nullptr);
}

TEST_F(CommonUserSubsystem, NewUserHasOneLinkPerBackendAndAnObserverPerSessionDefinition)
{
	for (const char* Provider : {"Epic", "Steam", "Null"})
	{
		Cloud.AddProvider(FName(Provider));
	}
	FScopedTempDirectory Game;
	// The order here, Steam then Epic then Null, differs from the order in which the providers
	// were added to the cloud. The checks on the links below thus show that the configuration
	// decides which backend is primary. Session definitions name assets, so this test needs a real
	// game folder with content files.
	Game.WriteFile("Config/DefaultEngine.ini", FBackendConfig::ForProviders({"Steam", "Epic", "Null"}).ToString() +
		"[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n"
		"+SessionDefinitions=/Game/Sessions/Coop.Coop\n"
		"+SessionDefinitions=/Game/Sessions/Versus.Versus\n");
	Game.WriteFile("Content/Sessions/Coop.asset", "Class=/Script/OnlineIntegration.SessionDefinition\n");
	Game.WriteFile("Content/Sessions/Versus.asset", "Class=/Script/OnlineIntegration.SessionDefinition\n");
	FGameProcessParams Params;
	Params.GameFolder = Game.GetPath();
	StartProcess(Params).Enter();

	// Callbacks waiting for the user run before it becomes the first user.
	TArray<ULocalUserInfo*> Heard;
	// Starts as true so that the later check for false fails if the callback does not run at all.
	// The comparison has to be made inside the callback, since after FirstUser returns the state
	// already names this user.
	bool bWasFirstUserWhenHeard = true;
	Users()->WhenLocalUserInfoIsCreated_Native(FOnLocalUserInfoCreatedNative::CreateLambda([&](ULocalUserInfo* User)
	{
		Heard.Add(User);
		bWasFirstUserWhenHeard = State()->GetFirstUserInfo() == User;
	}), 0);
	int32 CreatedEvents = 0;
	// Unlike the waiting callback above, this delegate is tied to no index and stays registered
	// until its handle is removed, which is done further down before the second user is made.
	const FDelegateHandle Handle = Users()->AddOnLocalUserInfoCreatedDelegate(FOnLocalUserInfoCreatedNative::CreateLambda([&](ULocalUserInfo*) { ++CreatedEvents; }));

	ULocalUserInfo* User = FirstUser();
	ASSERT_NE(User, nullptr);
	EXPECT_EQ(Heard, TArray<ULocalUserInfo*>{User});
	EXPECT_FALSE(bWasFirstUserWhenHeard);
	EXPECT_EQ(State()->GetFirstUserInfo(), User);
	EXPECT_EQ(CreatedEvents, 1);

	ASSERT_EQ(User->NumBackends(), 3);
	EXPECT_EQ(User->GetPrimaryBackend(), User->GetBackendByIndex(0));
	EXPECT_EQ(User->GetSecondaryBackend(), User->GetBackendByIndex(1));
	EXPECT_EQ(User->GetPrimaryBackend()->GetOnlineBackend(), Backend("Steam"));
	EXPECT_EQ(User->GetBackendByIndex(2)->GetOnlineBackend(), Backend("Null"));
	EXPECT_EQ(User->GetPrimaryBackend()->GetOuter(), User);

	ASSERT_EQ(User->TrackedSessionDefinitions.Num(), 2);
	// Tracked definitions keep the order of the state's list, so the same index is used on both
	// sides. An observer belongs to one pairing of user and definition, hence the checks on both
	// of its getters.
	for (int32 Index = 0; Index < 2; ++Index)
	{
		const FTrackedSessionDefinition& Tracked = User->TrackedSessionDefinitions[Index];
		EXPECT_EQ(Tracked.SessionDefinition.Get(), State()->GetSessionDefinitions()[Index].Get());
		ASSERT_NE(Tracked.PrivilegeObserver, nullptr);
		EXPECT_EQ(Tracked.PrivilegeObserver->GetUserInfo(), User);
		EXPECT_EQ(Tracked.PrivilegeObserver->GetSessionDefinition(), Tracked.SessionDefinition.Get());
	}

	// Registered after the user exists: runs at once. Waiting callbacks ran once and are gone.
	Users()->WhenLocalUserInfoIsCreated_Native(FOnLocalUserInfoCreatedNative::CreateLambda([&](ULocalUserInfo* Created) { Heard.Add(Created); }), 0);
	// One entry comes from the callback that waited and one from the callback that ran at once.
	// Making the user of index 1 below leaves the count at 2, as both callbacks were registered
	// for index 0.
	EXPECT_EQ(Heard.Num(), 2);
	Users()->RemoveOnLocalUserInfoCreatedDelegate(Handle);
	// Removing a handle that was not issued by a registration must be harmless.
	Users()->RemoveOnLocalUserInfoCreatedDelegate(FDelegateHandle());
	Users()->TryToInitializeUser(UserParams(1));
	EXPECT_EQ(Heard.Num(), 2);
	EXPECT_EQ(CreatedEvents, 1);
	// The first user is only the user of index 0.
	EXPECT_EQ(State()->GetFirstUserInfo(), User);
}

TEST_F(CommonUserSubsystem, TryToLogOutUserKeepsTheUser)
{
	StartWithBackends({"Epic"});
	ULocalUserInfo* First = FirstUser();
	FString Error;
	// Initializing a user adds no local player, so player 1 is created explicitly; without it the
	// destroying logout below would have nothing to remove. The last argument keeps a player
	// controller from being spawned.
	ASSERT_NE(GetGameInstance()->CreateLocalPlayer(PlatformUser(1), Error, false), nullptr);
	ASSERT_NE(Users()->TryToInitializeUser(UserParams(1)), nullptr);

	// Asking to destroy player 0 is refused outright, and the call further down without that
	// request succeeds for the same user. Index 3 fails for another reason: it has no local user.
	EXPECT_FALSE(Users()->TryToLogOutUser(0, true));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Error, "TryToLogOutUser cannot destroy player 0"));
	EXPECT_FALSE(Users()->TryToLogOutUser(3));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "TryToLogOutUser failed to log out user 3 because they are not logged in"));

	EXPECT_TRUE(Users()->TryToLogOutUser(0));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "TryToLogOutUser succeeded for real platform user 0"));
	EXPECT_EQ(Users()->GetUserInfoForLocalPlayerIndex(0), First);

	// The destroy request takes the local player count from 2 to 1, but the ULocalUserInfo of
	// index 1 remains. Code that holds the user object must not take its existence as a sign that
	// a local player is still there.
	EXPECT_TRUE(Users()->TryToLogOutUser(1, true));
	EXPECT_EQ(GetGameInstance()->GetNumLocalPlayers(), 1);
	EXPECT_NE(Users()->GetUserInfoForLocalPlayerIndex(1), nullptr);
}

TEST_F(CommonUserSubsystem, SingleOnlineUserPlatformKnowsOnlyThePrimaryUser)
{
	// The trait is what changes the outcome here: a second user can still be made and logged out
	// by index, but looking it up by its platform user gives null.
	StartWithBackends({"Epic"}, "[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n+PlatformTraits=(TagName=\"Platform.Trait.SingleOnlineUser\")\n");
	ULocalUserInfo* First = FirstUser();
	FCommonUserInitializeParams Second = UserParams(1);
	Second.PlatformUser = PlatformUser(1);
	ULocalUserInfo* SecondUser = Users()->TryToInitializeUser(Second);
	ASSERT_NE(SecondUser, nullptr);

	EXPECT_EQ(Users()->GetUserInfoForPlatformUser(PlatformUser(0)), First);
	EXPECT_EQ(Users()->GetUserInfoForPlatformUser(PlatformUser(1)), nullptr);
	EXPECT_EQ(Users()->GetUserInfoForPlatformUser(PLATFORMUSERID_NONE), nullptr);
	EXPECT_FALSE(Users()->IsRealPlatformUser(PlatformUser(1)));
	EXPECT_TRUE(Users()->IsRealPlatformUser(PlatformUser(0)));
	EXPECT_FALSE(Users()->TryToLogOutUser(5));
	// Logging out by index works for the second user, but without the line about a real platform
	// user, because platform user 1 does not count as real under this trait. Index 5 has no user
	// and fails.
	EXPECT_TRUE(Users()->TryToLogOutUser(1));
	EXPECT_FALSE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "TryToLogOutUser succeeded for real platform user 1"));
	EXPECT_EQ(UCommonUserSubsystem::PlatformUserIdToString(PLATFORMUSERID_NONE), FString("None"));
	EXPECT_EQ(UCommonUserSubsystem::PlatformUserIdToString(PlatformUser(7)), FString("7"));
}

// Login keys -------------------------------------------------------------------------------------

TEST_F(CommonUserSubsystem, LoginKeysSignInUsersNotYetLoggedInAndPassOtherKeysOn)
{
	AddAccount("Epic", "alice", 0);
	StartWithBackends({"Epic"});
	UGameViewportClient* Viewport = GetGameInstance()->GetGameViewportClient();
	int32 SavedHandlerCalls = 0;
	// Stands for a handler the game installed before the subsystem listens. The counter shows
	// which keys the subsystem passes on to it.
	Viewport->OnOverrideInputKey() = FOverrideInputKeyHandler::CreateLambda([&](FInputKeyEventArgs&) { ++SavedHandlerCalls; return true; });
	ULocalUserInfo* User = FirstUser();
	// Set by hand as a marker. Initializing with bCanUseGuestLogin false clears it, so a false
	// value later proves that the key press re-initialized this user.
	User->bCanBeGuest = true;

	// Index 3 is not the index of the user who presses the key. The check on User below shows that
	// the user found through device 0 is initialized, with the remaining settings taken from these
	// parameters.
	FCommonUserInitializeParams KeyParams = UserParams(3);
	KeyParams.bCanUseGuestLogin = false;
	Users()->ListenForLoginKeyInput({EKeys::Gamepad_FaceButton_Bottom}, {}, KeyParams);
	// Listening again keeps the handler saved the first time.
	Users()->ListenForLoginKeyInput({EKeys::Gamepad_FaceButton_Bottom}, {EKeys::SpaceBar}, KeyParams);

	// A login key from a user who is not logged in re-initializes that user with the key params.
	EXPECT_TRUE(Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(0), EKeys::Gamepad_FaceButton_Bottom, IE_Pressed)));
	EXPECT_FALSE(User->bCanBeGuest);
	EXPECT_EQ(SavedHandlerCalls, 0);
	// Releases, other keys and devices without a user go to the saved handler.
	Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(0), EKeys::Gamepad_FaceButton_Bottom, IE_Released));
	// The space bar is listed in the second array, but device 0 already has a user, so for this
	// device the key counts as an ordinary one and goes to the saved handler.
	Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(0), EKeys::SpaceBar, IE_Pressed));
	Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(5), EKeys::Gamepad_FaceButton_Bottom, IE_Pressed));
	EXPECT_EQ(SavedHandlerCalls, 3);

	// Once logged in on the platform backend, the key is passed on.
	Host().SignIn(0, "Epic");
	ASSERT_EQ(User->GetLoginStatusForBackend(Backend("Epic")), ECommonUserLoginStatus::LoggedIn);
	Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(0), EKeys::Gamepad_FaceButton_Bottom, IE_Pressed));
	EXPECT_EQ(SavedHandlerCalls, 4);

	// Two empty arrays restore the saved handler.
	Users()->ListenForLoginKeyInput({}, {}, KeyParams);
	Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(0), EKeys::SpaceBar, IE_Pressed));
	EXPECT_EQ(SavedHandlerCalls, 5);
	// With the saved handler unbound the viewport reports the key as unhandled, which shows that
	// the subsystem left no handler of its own behind after restoring.
	Viewport->OnOverrideInputKey().Unbind();
	EXPECT_FALSE(Viewport->InputKey(FInputKeyEventArgs(nullptr, Device(0), EKeys::SpaceBar, IE_Pressed)));
}

// Events for the game ----------------------------------------------------------------------------

TEST_F(CommonUserSubsystem, CrossplayQueryRunsTheGamesAnswerAsOftenAsGiven)
{
	StartWithBackends({"Epic"});
	UCommonUserEventRecorder* Recorder = MakeRecorder();
	ULocalUserInfo* User = FirstUser();
	int32 Confirms = 0;
	int32 Denies = 0;
	// Separate counters make a swapped pair of callbacks visible. The query is not used up by its
	// first answer: two confirms and one deny give the counts 2 and 1, so callbacks passed here
	// have to cope with being run repeatedly.
	Users()->QueryUserTryJoinCrossplay(User,
		FOnlineCrossplayConfirmationCallback::CreateLambda([&] { ++Confirms; }),
		FOnlineCrossplayConfirmationCallback::CreateLambda([&] { ++Denies; }));
	ASSERT_EQ(Recorder->CrossplayQueries.Num(), 1);
	EXPECT_EQ(Recorder->CrossplayQueries[0].Key, User);
	UOnlineCrossplayConfirmationQuery* Query = Recorder->CrossplayQueries[0].Value.Get();
	EXPECT_EQ(Query->GetOuter(), Users());
	Query->Confirm();
	Query->Confirm();
	Query->Deny();
	EXPECT_EQ(Confirms, 2);
	EXPECT_EQ(Denies, 1);
	// By name, as Blueprints call it.
	Query->GetClass()->FindFunctionByName(FName("Deny"))->CallWithoutArguments(Query);
	EXPECT_EQ(Denies, 2);

	// Unbound callbacks do nothing: a query of its own whose answers reach no earlier callback.
	Users()->QueryUserTryJoinCrossplay(User, FOnlineCrossplayConfirmationCallback(), FOnlineCrossplayConfirmationCallback());
	ASSERT_EQ(Recorder->CrossplayQueries.Num(), 2);
	EXPECT_EQ(Recorder->CrossplayQueries[1].Key, User);
	// A fresh query object matters because the first one still holds its counting callbacks. If it
	// were reused, the confirm and deny below would raise the counts past 2 and 2.
	EXPECT_NE(Recorder->CrossplayQueries[1].Value.Get(), Query);
	Recorder->CrossplayQueries[1].Value->Confirm();
	Recorder->CrossplayQueries[1].Value->Deny();
	EXPECT_EQ(Confirms, 2);
	EXPECT_EQ(Denies, 2);

	Users()->NotifyUserJoinFailure(User, EUserJoinSessionFailureReason::CrossPlayFailure);
	ASSERT_EQ(Recorder->JoinFailures.Num(), 1);
	EXPECT_EQ(Recorder->JoinFailures[0].Key, User);
	EXPECT_EQ(Recorder->JoinFailures[0].Value, EUserJoinSessionFailureReason::CrossPlayFailure);
}

TEST_F(CommonUserSubsystem, LogsInputDeviceConnectionChanges)
{
	StartWithBackends({"Epic"});
	IPlatformInputDeviceMapper::Get().DisconnectDevice(Device(0));
	// Device 6 is attached to platform user 2 so that the two numbers in the message can be told
	// apart: UserIdx carries the device id and UserID the platform user.
	IPlatformInputDeviceMapper::Get().ConnectDevice(Device(6), PlatformUser(2));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Controller connection changed - UserIdx:0, UserID:0, Connected:0"));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Controller connection changed - UserIdx:6, UserID:2, Connected:1"));

	// Shutting down forgets the local users and stops listening to the devices.
	ASSERT_NE(FirstUser(), nullptr);
	Users()->Deinitialize();
	EXPECT_EQ(Users()->GetUserInfoForLocalPlayerIndex(0), nullptr);
	// Captured from after the shutdown, so a line found here could come only from the reconnection
	// that follows.
	FLogCapture Capture;
	IPlatformInputDeviceMapper::Get().ConnectDevice(Device(0), PlatformUser(0));
	EXPECT_FALSE(Capture.Contains(LogCommonUserName, ELogVerbosity::Log, "Controller connection changed - UserIdx:0, UserID:0, Connected:1"));
}

// Backend events ----------------------------------------------------------------------------------

TEST_F(CommonUserSubsystem, LoginStatusEventsReachTheLocalUserAndRecordTheAccount)
{
	AddAccount("Epic", "alice", 0);
	AddAccount("Steam", "alice_steam", 0);
	StartWithBackends({"Epic", "Steam"});
	ULocalUserInfo* User = FirstUser();
	int32 StateChanges = 0;
	User->AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate::CreateLambda([&](ULocalUserInfo*, const TSharedRef<FAccountInfo>&, UOnlineIntegrationBackend*) { ++StateChanges; }));

	// One sign-in drives the whole chain checked below: the log line, the status and account on
	// the link, the lookups by account id and a single state change for the listener.
	Host().SignIn(0, "Epic");
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Player login status changed - System:EpicBackend, NewStatus:LoggedIn"));
	UOnlineUserBackendLink* EpicLink = User->GetUserBackend(Backend("Epic"));
	EXPECT_EQ(EpicLink->GetLoginStatus(), ECommonUserLoginStatus::LoggedIn);
	EXPECT_EQ(EpicLink->GetAccountId(), AccountId("Epic", "alice"));
	EXPECT_EQ(Users()->FindBackendLink(AccountId("Epic", "alice")), EpicLink);
	EXPECT_EQ(Users()->GetUserInfoForAccountId(AccountId("Epic", "alice")), User);
	EXPECT_EQ(Users()->GetOnlineUser(AccountId("Epic", "alice")), User->GetOnlineUserInfo());
	EXPECT_EQ(Users()->GetAccountIdStringForUserBackend(EpicLink), ToLogString(AccountId("Epic", "alice")));
	// A null link yields a fixed text instead of a crash, so callers may log the result without
	// checking the link first.
	EXPECT_EQ(Users()->GetAccountIdStringForUserBackend(nullptr), FString("INVALID_ACCOUNTID"));
	EXPECT_EQ(StateChanges, 1);
	// The account of one backend does not find the user through another backend's link.
	EXPECT_EQ(Users()->GetUserInfoForAccountId(AccountId("Steam", "alice_steam")), nullptr);

	// A logout reaches the user, whose link follows the reported account.
	FAuthLoginStatusChanged LoggedOut{MakeShared<FAccountInfo>(), ELoginStatus::NotLoggedIn};
	// The account id is made from a handle of its own instead of being taken from the sign-in. The
	// link check below can then show that the id comes from the event, even when the event reports
	// a logout.
	LoggedOut.AccountInfo->AccountId = FOnlineIdRegistryRegistry::Get().FindOrAddAccountId(EOnlineServices::Epic, 4242);
	LoggedOut.AccountInfo->PlatformUserId = PlatformUser(0);
	Cloud.RaiseEvent(Host().GetContext(), "Epic", LoggedOut);
	Simulation.Tick();
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Log, "Player login status changed - System:EpicBackend, NewStatus:NotLoggedIn"));
	EXPECT_EQ(StateChanges, 2);
	EXPECT_EQ(EpicLink->GetLoginStatus(), ECommonUserLoginStatus::NotLoggedIn);
	EXPECT_EQ(EpicLink->GetAccountId(), LoggedOut.AccountInfo->AccountId);
	EXPECT_EQ(Users()->FindBackendLink(LoggedOut.AccountInfo->AccountId), EpicLink);

	// A platform user without a local user: logged, nothing else.
	FAuthLoginStatusChanged Stranger{MakeShared<FAccountInfo>(), ELoginStatus::LoggedIn};
	Stranger.AccountInfo->AccountId = FOnlineIdRegistryRegistry::Get().FindOrAddAccountId(EOnlineServices::Epic, 4343);
	// The host has one local user, on platform user 0, so platform user 3 leads nowhere. Neither a
	// link nor a state change may result, and the change count stays at 2.
	Stranger.AccountInfo->PlatformUserId = PlatformUser(3);
	Cloud.RaiseEvent(Host().GetContext(), "Epic", Stranger);
	Simulation.Tick();
	EXPECT_EQ(Users()->FindBackendLink(Stranger.AccountInfo->AccountId), nullptr);
	EXPECT_EQ(StateChanges, 2);

	// A presence update for an account no local user holds is dropped, without a line.
	FPresenceUpdated Presence{Stranger.AccountInfo->AccountId, MakeShared<FUserPresence>()};
	// Started after the stranger's login was logged, because the check is that no line at all is
	// written while the presence update is handled.
	FLogCapture PresenceLog;
	Cloud.RaiseEvent(Host().GetContext(), "Epic", Presence);
	Simulation.Tick();
	EXPECT_EQ(Users()->FindBackendLink(Stranger.AccountInfo->AccountId), nullptr);
	EXPECT_EQ(Users()->GetOnlineUser(Stranger.AccountInfo->AccountId), nullptr);
	EXPECT_EQ(Users()->GetUserInfoForAccountId(Stranger.AccountInfo->AccountId), nullptr);
	EXPECT_TRUE(PresenceLog.GetLines().IsEmpty());
	EXPECT_EQ(StateChanges, 2);
}

TEST_F(CommonUserSubsystem, JoinRequestsWaitWhileSigningInIsUnderWay)
{
	AddAccount("Epic", "alice", 0);
	StartWithBackends({"Epic"}, "[SignIn OnlineAuthenticationSequence]\n+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal))\n");
	UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>();
	FirstUser();
	FProcessContext& Process = Host().GetContext();
	// The session handle serves as a label: reading it back from the parked request tells which of
	// the three requests is stored.
	const auto JoinRequest = [&](uint32 SessionHandle)
	{
		FUISessionJoinRequested Request;
		Request.LocalAccountId = AccountId("Epic", "alice");
		Request.Result = TResult<FOnlineSessionId, FOnlineError>(FOnlineSessionId(EOnlineServices::Epic, SessionHandle));
		Cloud.RaiseEvent(Process, "Epic", Request);
		Simulation.Tick();
	};

	// A sequence set pending but not started already parks requests.
	UOnlineAsyncOperation* First = Users()->CreateAuthenticationSequence(PlatformUser(0), FName("SignIn"), false);
	Users()->SetPendingAuthenticationSequence(First);
	JoinRequest(1);
	ASSERT_TRUE(Sessions->GetPendingJoinRequest().IsSet());
	EXPECT_EQ(Sessions->GetPendingJoinRequest()->Result.GetOkValue().GetHandle(), 1u);

	// A sequence waiting in the queue parks them with nothing pending; the latest wins.
	Cloud.HoldCalls("Epic", "Login");
	Users()->CancelPendingAuthenticationSequence();
	// With logins held, the first of these becomes pending and stays there, and the second waits
	// in the queue. Cancelling then forgets the pending one without starting the next, which
	// leaves the wanted state: nothing pending and one in the queue.
	Users()->EnqueueAuthenticationSequence(Users()->CreateAuthenticationSequence(PlatformUser(0), FName("SignIn"), false));
	Users()->EnqueueAuthenticationSequence(Users()->CreateAuthenticationSequence(PlatformUser(0), FName("SignIn"), false));
	Users()->CancelPendingAuthenticationSequence();
	ASSERT_EQ(Users()->GetPendingAuthenticationSequence(), nullptr);
	ASSERT_EQ(Users()->NumQueuedAuthenticationSequences(), 1);
	JoinRequest(2);
	EXPECT_EQ(Sessions->GetPendingJoinRequest()->Result.GetOkValue().GetHandle(), 2u);

	// Otherwise the request goes to the local user of its account and nothing is parked.
	Users()->ResetAuthenticationQueue_Unsafe();
	// Holding has to end before the held login is released and before SignIn, so that later logins
	// go straight through. The reset above has already emptied the queue.
	Cloud.StopHolding();
	Cloud.ReleaseHeldCalls();
	Simulation.Tick();
	Host().SignIn(0, "Epic");
	ASSERT_FALSE(Users()->IsProcessingAuthenticationSequences());
	JoinRequest(3);
	// Still 2 and not 3: the third request was delivered, so it did not replace the parked one,
	// which stays because nothing here takes it out.
	EXPECT_EQ(Sessions->GetPendingJoinRequest()->Result.GetOkValue().GetHandle(), 2u);
}

// Authentication queue ------------------------------------------------------------------------------

namespace
{
	// The first word of the section, SignIn, is the name the tests pass to
	// CreateAuthenticationSequence. The single step logs in with Epic, so a sequence in these
	// tests makes one login call.
	const char* const SignInSequence = "[SignIn OnlineAuthenticationSequence]\n+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(AccountPortal))\n";
}

// Runs sequences with the logins held, so a started sequence stays pending until FinishRunning
// lets it go. Accounts exist for platform users 0, 1 and 2, which lets a test queue up to three
// sequences that can succeed.
class CommonUserSubsystemQueue : public CommonUserSubsystem
{
protected:
	void SetUp() override
	{
		AddAccount("Epic", "alice", 0);
		AddAccount("Epic", "bob", 1);
		AddAccount("Epic", "carol", 2);
		StartWithBackends({"Epic"}, SignInSequence);
		// Players 1 and 2 may have local users.
		FString Error;
		GetGameInstance()->CreateLocalPlayer(PlatformUser(1), Error, false);
		GetGameInstance()->CreateLocalPlayer(PlatformUser(2), Error, false);
		Recorder = MakeRecorder();
		// Logins wait until the test lets them through.
		Cloud.HoldCalls("Epic", "Login");
	}

	// Kept by the host because tests look at a sequence after the subsystem has let go of it.
	// Passing -1 gives the id of no platform user.
	UOnlineAsyncOperation* Sequence(int32 User)
	{
		return Host().Keep(Users()->CreateAuthenticationSequence(PlatformUser(User), FName("SignIn"), false));
	}

	// Lets the held login of the running sequence complete, which finishes it.
	void FinishRunning()
	{
		// The hold itself stays in force. When finishing one sequence starts the next, the new
		// login is held again, so one call finishes one sequence and a queue of two needs two
		// calls.
		Cloud.ReleaseHeldCalls("Epic", "Login");
		Simulation.Tick();
	}

	// LoginProcessUpdates is the main record the tests read. A finished sequence adds false, and
	// starting one through ExecutePendingAuthenticationSequence adds true, whereas a start by
	// enqueueing adds nothing.
	UCommonUserEventRecorder* Recorder = nullptr;
};

TEST_F(CommonUserSubsystemQueue, SequenceWithoutPlatformUserFinishesInsideTheEnqueue)
{
	// With no platform user there is nobody to log in, so the sequence ends before a login is
	// called. No tick separates the enqueue from the checks: callers must expect the finish to be
	// reported before EnqueueAuthenticationSequence returns.
	UOnlineAsyncOperation* Lone = Sequence(-1);
	EXPECT_EQ(Lone->GetName(), FString("SignIn"));
	EXPECT_FALSE(Lone->IsFinished());
	Users()->EnqueueAuthenticationSequence(Lone);
	EXPECT_TRUE(Lone->IsFinished());
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{false});
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
	// It never got as far as a flow of steps.
	EXPECT_EQ(Cast<UOnlineAuthenticationSequence>(Lone)->GetAuthenticationFlow(), nullptr);

	// Nothing pending: executing does nothing; invalid sequences are ignored.
	Users()->ExecutePendingAuthenticationSequence();
	Users()->EnqueueAuthenticationSequence(nullptr);
	// A plain operation that is not an authentication sequence is ignored just like null. The
	// record still holds one false, so neither call was reported as a finished login.
	Users()->EnqueueAuthenticationSequence(NewObject<UOnlineAsyncOperation>(Users()));
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{false});
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
}

TEST_F(CommonUserSubsystemQueue, RunsQueuedSequencesOneAtATimeInOrder)
{
	UOnlineAsyncOperation* First = Sequence(0);
	UOnlineAsyncOperation* Second = Sequence(1);
	Users()->EnqueueAuthenticationSequence(First);
	Users()->EnqueueAuthenticationSequence(Second);
	// Enqueueing on an idle subsystem makes the sequence pending and starts it at once. The
	// pending sequence is not counted as queued, so two enqueued sequences give a queue length of
	// 1.
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), First);
	EXPECT_EQ(Users()->NumQueuedAuthenticationSequences(), 1);
	EXPECT_EQ(Cloud.NumHeldCalls("Epic", "Login"), 1);
	// The space after the number ends it, so that a prefix for user 1 cannot match user 10.
	EXPECT_TRUE(Cloud.FindCalls("Epic", "Login")[0].GetParams().StartsWith("PlatformUserId=0 "));
	EXPECT_TRUE(Recorder->LoginProcessUpdates.IsEmpty());
	EXPECT_TRUE(Cast<UOnlineAuthenticationSequence>(First)->IsRunning());
	EXPECT_FALSE(Cast<UOnlineAuthenticationSequence>(Second)->IsRunning());
	// The test does not initialize this local user itself; it is there once the sequence runs. It
	// points to the sequence for as long as that is pending and is cleared when it finishes.
	ULocalUserInfo* FirstUser = Users()->GetUserInfoForPlatformUser(PlatformUser(0));
	ASSERT_NE(FirstUser, nullptr);
	EXPECT_EQ(FirstUser->GetPendingAuthenticationSequence(), First);

	FinishRunning();
	EXPECT_TRUE(First->IsFinished());
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), Second);
	// False is reported after each finished sequence, even with another one already started. A
	// listener that needs to know whether sign-in is over has to ask
	// IsProcessingAuthenticationSequences, which is still true here.
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{false});
	EXPECT_TRUE(Users()->IsProcessingAuthenticationSequences());
	EXPECT_EQ(FirstUser->GetPendingAuthenticationSequence(), nullptr);
	ULocalUserInfo* SecondUser = Users()->GetUserInfoForPlatformUser(PlatformUser(1));
	ASSERT_NE(SecondUser, nullptr);
	EXPECT_EQ(SecondUser->GetPendingAuthenticationSequence(), Second);
	EXPECT_EQ(Cloud.NumHeldCalls("Epic", "Login"), 1);
	EXPECT_TRUE(Cloud.FindCalls("Epic", "Login").Last().GetParams().StartsWith("PlatformUserId=1 "));

	FinishRunning();
	EXPECT_TRUE(Second->IsFinished());
	EXPECT_EQ(Recorder->LoginProcessUpdates, (TArray<bool>{false, false}));
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
	EXPECT_EQ(SecondUser->GetPendingAuthenticationSequence(), nullptr);
	EXPECT_EQ(Cloud.CountCalls("Epic", "Login"), 2);
	EXPECT_TRUE(Cloud.IsLoggedIn("Epic", "alice"));
	EXPECT_TRUE(Cloud.IsLoggedIn("Epic", "bob"));
	EXPECT_EQ(SecondUser->GetUserBackend(Backend("Epic"))->GetNickname(), FString("bob"));
	EXPECT_FALSE(Cast<UOnlineAuthenticationSequence>(First)->HasErrors());
	EXPECT_FALSE(Cast<UOnlineAuthenticationSequence>(Second)->HasErrors());
}

TEST_F(CommonUserSubsystemQueue, SetPendingByHandStartsOnlyWhenExecuted)
{
	UOnlineAsyncOperation* First = Sequence(0);
	Users()->SetPendingAuthenticationSequence(First);
	// A pending sequence counts as processing although it has not called a login yet, which is why
	// the number of held calls is still 0.
	EXPECT_TRUE(Users()->IsProcessingAuthenticationSequences());
	EXPECT_EQ(Cloud.NumHeldCalls("Epic", "Login"), 0);
	Users()->ExecutePendingAuthenticationSequence();
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{true});
	EXPECT_EQ(Cloud.NumHeldCalls("Epic", "Login"), 1);
	FinishRunning();
	EXPECT_EQ(Recorder->LoginProcessUpdates, (TArray<bool>{true, false}));
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
}

TEST_F(CommonUserSubsystemQueue, RefusesASequenceAlreadyPendingOrQueued)
{
	UOnlineAsyncOperation* First = Sequence(0);
	UOnlineAsyncOperation* Second = Sequence(1);
	Users()->EnqueueAuthenticationSequence(First);
	Users()->EnqueueAuthenticationSequence(Second);
	Users()->EnqueueAuthenticationSequence(First);
	Users()->EnqueueAuthenticationSequence(Second);
	// Making a queued sequence pending as well would let it run twice, so this route is refused
	// like the repeated enqueues. The queue length of 1 and the two finishes below confirm that
	// each sequence ran once.
	Users()->SetPendingAuthenticationSequence(Second);
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "EnqueueAuthenticationSequence refused SignIn because it is already pending"));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "EnqueueAuthenticationSequence refused SignIn because it is already queued"));
	EXPECT_TRUE(Log.Contains(LogCommonUserName, ELogVerbosity::Warning, "SetPendingAuthenticationSequence refused SignIn because it is already queued"));
	EXPECT_EQ(Users()->NumQueuedAuthenticationSequences(), 1);

	FinishRunning();
	FinishRunning();
	EXPECT_EQ(Recorder->LoginProcessUpdates, (TArray<bool>{false, false}));
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
	EXPECT_EQ(Cloud.NumHeldCalls(), 0);
}

TEST_F(CommonUserSubsystemQueue, ForgottenSequenceFinishingLaterStartsNothing)
{
	UOnlineAsyncOperation* First = Sequence(0);
	UOnlineAsyncOperation* Second = Sequence(1);
	UOnlineAsyncOperation* Third = Sequence(2);
	Users()->EnqueueAuthenticationSequence(First);
	Users()->EnqueueAuthenticationSequence(Second);
	// Cancelling here forgets the pending sequence but does not stop it: its login is still held
	// in the cloud and finishes below.
	Users()->CancelPendingAuthenticationSequence();
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), nullptr);

	// The forgotten one finishes: nothing is reported and the waiting one is not started by it.
	FinishRunning();
	EXPECT_TRUE(First->IsFinished());
	EXPECT_TRUE(Recorder->LoginProcessUpdates.IsEmpty());
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), nullptr);
	EXPECT_EQ(Users()->NumQueuedAuthenticationSequences(), 1);

	// The next enqueue runs, then the one that waited, each once.
	Users()->EnqueueAuthenticationSequence(Third);
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), Third);
	FinishRunning();
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), Second);
	FinishRunning();
	EXPECT_TRUE(Second->IsFinished());
	EXPECT_TRUE(Third->IsFinished());
	EXPECT_EQ(Recorder->LoginProcessUpdates, (TArray<bool>{false, false}));
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
}

TEST_F(CommonUserSubsystemQueue, ResetCancelsTheRunningSequenceOnceAndDropsTheQueue)
{
	UOnlineAsyncOperation* First = Sequence(0);
	UOnlineAsyncOperation* Second = Sequence(1);
	Users()->EnqueueAuthenticationSequence(First);
	Users()->EnqueueAuthenticationSequence(Second);
	ULocalUserInfo* User = Users()->GetUserInfoForPlatformUser(PlatformUser(0));
	ASSERT_NE(User, nullptr);
	EXPECT_EQ(User->GetPendingAuthenticationSequence(), First);

	// In contrast to cancelling the pending sequence, a reset finishes the running one on the spot
	// and reports it once. Second is dropped from the queue without being finished, so code
	// waiting for it would get no notification.
	Users()->ResetAuthenticationQueue_Unsafe();
	EXPECT_TRUE(First->IsFinished());
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{false});
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
	EXPECT_EQ(User->GetPendingAuthenticationSequence(), nullptr);

	// The cancelled login completing later changes nothing.
	FinishRunning();
	// A reset with nothing running or queued must stay silent, so the record keeps its single
	// entry.
	Users()->ResetAuthenticationQueue_Unsafe();
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{false});
	EXPECT_FALSE(Second->IsFinished());
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
}

TEST_F(CommonUserSubsystemQueue, SecondFinishOfASequenceIsIgnored)
{
	UOnlineAsyncOperation* First = Sequence(0);
	UOnlineAsyncOperation* Second = Sequence(1);
	UOnlineAsyncOperation* Third = Sequence(2);
	Users()->EnqueueAuthenticationSequence(First);
	Users()->EnqueueAuthenticationSequence(Second);
	Users()->EnqueueAuthenticationSequence(Third);
	FinishRunning();
	ASSERT_EQ(Users()->GetPendingAuthenticationSequence(), Second);

	// First has finished and is no longer pending. If its second notice were taken for the end of
	// the current sequence, Third would start while the login of Second is still under way.
	First->NotifySequenceFinished();
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), Second);
	EXPECT_EQ(Users()->NumQueuedAuthenticationSequences(), 1);
	EXPECT_EQ(Recorder->LoginProcessUpdates, TArray<bool>{false});

	// A queued entry that died meanwhile is skipped over, not left to stall the queue.
	Third->MarkAsGarbage();
	UOnlineAsyncOperation* Fourth = Sequence(2);
	Users()->EnqueueAuthenticationSequence(Fourth);
	FinishRunning();
	EXPECT_EQ(Users()->GetPendingAuthenticationSequence(), Fourth);
	FinishRunning();
	EXPECT_EQ(Recorder->LoginProcessUpdates, (TArray<bool>{false, false, false}));
	EXPECT_FALSE(Users()->IsProcessingAuthenticationSequences());
}

TEST_F(CommonUserSubsystemQueue, ShutdownCancelsTheRunningAndTheQueuedSequencesOnceEach)
{
	int32 Finishes[2] = {0, 0};
	for (int32 User = 0; User < 2; ++User)
	{
		UOnlineAsyncOperation* Each = Sequence(User);
		// User is captured by value because the loop variable changes and goes out of scope, while
		// the counters are captured by reference and outlive the host.
		Each->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&Finishes, User](UOnlineAsyncOperation*) { ++Finishes[User]; }));
		Users()->EnqueueAuthenticationSequence(Each);
	}
	ASSERT_EQ(Cloud.NumHeldCalls("Epic", "Login"), 1);

	// Shutting down also finishes the sequence that was still in the queue, unlike
	// ResetAuthenticationQueue_Unsafe, which drops it. Whoever waits on either sequence is told
	// exactly once.
	StopProcess(Host());
	EXPECT_EQ(Finishes[0], 1);
	EXPECT_EQ(Finishes[1], 1);
	// The login answering after the game has gone changes nothing.
	Cloud.StopHolding();
	// Ending the hold does not release a call that is already held, so exactly one login is
	// answered here, with its host already stopped.
	EXPECT_EQ(Cloud.ReleaseHeldCalls(), 1);
	EXPECT_EQ(Finishes[0], 1);
}

// Privilege vocabulary -----------------------------------------------------------------------

TEST(CommonUserPrivileges, FlagsMapToTheFirstMatchingResult)
{
	struct FCase
	{
		uint32 Flags;
		ECommonUserPrivilegeResult Expected;
	};
	// Several rows set two bits to pin down which one wins. 0x404, 0x408 and 0x440 share the bit
	// 0x400 but give three different results, so the other bit makes the difference. 0x024 sets
	// 0x020 and 0x004 and yields the single result UserNotLoggedIn.
	const FCase Cases[] = {
		{0x000, ECommonUserPrivilegeResult::Available},
		{0x024, ECommonUserPrivilegeResult::UserNotLoggedIn},
		{0x010, ECommonUserPrivilegeResult::UserNotLoggedIn},
		{0x003, ECommonUserPrivilegeResult::VersionOutdated},
		{0x404, ECommonUserPrivilegeResult::AgeRestricted},
		{0x408, ECommonUserPrivilegeResult::AccountTypeRestricted},
		{0x440, ECommonUserPrivilegeResult::NetworkConnectionUnavailable},
		{0x200, ECommonUserPrivilegeResult::AccountUseRestricted},
		{0x080, ECommonUserPrivilegeResult::AccountUseRestricted},
		{0x100, ECommonUserPrivilegeResult::PlatformFailure},
		{0x800, ECommonUserPrivilegeResult::PlatformFailure},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Flags);
		// Two unrelated privileges are tried with the same flags, as the result must depend on the
		// flags and not on the privilege asked about.
		for (EUserPrivileges Privilege : {EUserPrivileges::CanPlay, EUserPrivileges::CanUseCrossPlay})
		{
			EXPECT_EQ(UCommonUserSubsystem::ConvertOnlineServicesPrivilegeResult(Privilege, static_cast<EPrivilegeResults>(Case.Flags)), Case.Expected);
		}
	}

	// The two directions treat values without a counterpart differently. Invalid_Count turns into
	// CanPlay on the way to the online services, while unknown service values such as 6 and 200
	// turn into Invalid_Count on the way back, so a round trip does not preserve them.
	EXPECT_EQ(UCommonUserSubsystem::ConvertOnlineServicesPrivilege(ECommonUserPrivilege::Invalid_Count), EUserPrivileges::CanPlay);
	EXPECT_EQ(UCommonUserSubsystem::ConvertOnlineServicesPrivilege(ECommonUserPrivilege::CanUseCrossPlay), EUserPrivileges::CanUseCrossPlay);
	EXPECT_EQ(UCommonUserSubsystem::ConvertOnlineServicesPrivilege(EUserPrivileges::CanCommunicateViaTextOnline), ECommonUserPrivilege::CanCommunicateViaTextOnline);
	EXPECT_EQ(UCommonUserSubsystem::ConvertOnlineServicesPrivilege(static_cast<EUserPrivileges>(6)), ECommonUserPrivilege::Invalid_Count);
	EXPECT_EQ(UCommonUserSubsystem::ConvertOnlineServicesPrivilege(static_cast<EUserPrivileges>(200)), ECommonUserPrivilege::Invalid_Count);
}

TEST_F(CommonUserSubsystem, PrivilegeTextsAreLocalizedUnderCommonUser)
{
	StartWithBackends({"Epic"});
	struct FCase
	{
		// Held as a raw number so that the table can include 3 and 10, which are expected to fall
		// through to the ResultInvalid text.
		uint8 Result;
		const char* Key;
		const char* Source;
	};
	const FCase Results[] = {
		{0, "ResultUnknown", "Unknown if the user is allowed"},
		{4, "VersionOutdated", "The game or hardware needs to be updated"},
		{6, "ResultAgeRestricted", "This age restricted account is not allowed"},
		{9, "ResultPlatformFailure", "Not allowed"},
		{3, "ResultInvalid", ""},
		{10, "ResultInvalid", ""},
	};
	for (const FCase& Case : Results)
	{
		SCOPED_TRACE(Case.Key);
		// The key and namespace are checked along with the text because translations are looked up
		// by them. Changing a key would leave the English text intact and still lose its
		// translation.
		const FText Text = Users()->GetPrivilegeResultDescription(static_cast<ECommonUserPrivilegeResult>(Case.Result));
		EXPECT_EQ(Text.GetNamespace(), FString("CommonUser"));
		EXPECT_TRUE(Text.GetKey().Equals(FString(Case.Key), ESearchCase::CaseSensitive));
		EXPECT_TRUE(Text.ToString().Equals(FString(Case.Source), ESearchCase::CaseSensitive));
	}
	EXPECT_TRUE(Users()->GetPrivilegeDescription(ECommonUserPrivilege::CanUseCrossPlay).ToString().Equals(FString("play with other platforms"), ESearchCase::CaseSensitive));
	const FText Invalid = Users()->GetPrivilegeDescription(ECommonUserPrivilege::Invalid_Count);
	EXPECT_TRUE(Invalid.GetKey().Equals(FString("PrivilegeInvalid"), ESearchCase::CaseSensitive));
	// An invalid privilege still returns a text with a key of its own, but displays as nothing, so
	// a caller building a sentence from it gets an empty part.
	EXPECT_TRUE(Invalid.IsEmpty());
}
