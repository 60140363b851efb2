/*
 * Exercises the game instance as the keeper of local players: creating them up to the viewport's
 * limit, finding them by platform user or controller id, and removing them. It also covers the
 * primary controller's unique id and the static helpers that reach a controller from a context
 * object. Each test starts with a host process that already has one local player, and works inside
 * that process's scope. Player index and platform user id are separate numbers, and the tests use
 * both.
 */
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"
#include "Kismet/GameplayStatics.h"

#include <gtest/gtest.h>

using namespace EngineTest;

class FGameInstanceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Host = &Simulation.AddProcess(Params("Host"));
		Scope = std::make_unique<FProcessScope>(Host->GetContext());
		Instance = Host->GetGameInstance();
	}
	void TearDown() override { Scope.reset(); }

	static FPlatformUserId User(int32 Id) { return FPlatformUserId::CreateFromInternalId(Id); }

	FSimulation Simulation;
	FGameProcess* Host = nullptr;
	std::unique_ptr<FProcessScope> Scope;
	UGameInstance* Instance = nullptr;
};

TEST_F(FGameInstanceTest, LocalPlayersUpToTheViewportLimit)
{
	ULocalPlayer* First = Instance->GetFirstGamePlayer();
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->GetPlatformUserId(), IPlatformInputDeviceMapper::Get().GetPrimaryPlatformUser());
	EXPECT_EQ(First->GetControllerId(), 0);
	EXPECT_EQ(First->GetLocalPlayerIndex(), 0);
	EXPECT_EQ(First->GetGameInstance(), Instance);

	// The first player counts towards the limit, so 2 leaves room for exactly one more.
	Instance->GetGameViewportClient()->SetMaxSplitscreenPlayers(2);
	FString Error;
	// The true argument asks for a controller as well, which is why one can be looked up right
	// after the call, without a tick.
	ULocalPlayer* Second = Instance->CreateLocalPlayer(User(1), Error, true);
	ASSERT_NE(Second, nullptr);
	EXPECT_EQ(Second->GetLocalPlayerIndex(), 1);
	EXPECT_EQ(Second->GetControllerId(), 1);
	APlayerController* SecondController = Second->GetPlayerController(Host->GetWorld());
	ASSERT_NE(SecondController, nullptr) << "spawned at once in the world in play";
	EXPECT_TRUE(SecondController->HasActorBegunPlay());
	EXPECT_EQ(Instance->FindLocalPlayerFromPlatformUserId(User(1)), Second);
	EXPECT_EQ(Instance->FindLocalPlayerFromControllerId(1), Second);

	FLogCapture Capture;
	// This overload takes a controller id. A refusal returns null, fills Error and logs the same
	// text behind the function's name.
	EXPECT_EQ(Instance->CreateLocalPlayer(2, Error, false), nullptr);
	EXPECT_EQ(Error, "Maximum number of players (2) already created. Unable to create more.");
	EXPECT_TRUE(Capture.Contains(FName("LogPlayerManagement"), ELogVerbosity::Warning, "CreateLocalPlayer: Maximum number of players (2) already created. Unable to create more."));

	// With room for four, the limit cannot be the reason for the next refusal; it has to be the
	// duplicate user.
	Instance->GetGameViewportClient()->SetMaxSplitscreenPlayers(4);
	EXPECT_EQ(Instance->CreateLocalPlayer(User(1), Error, false), nullptr);
	EXPECT_EQ(Error, "A local player already exists for platform user 1.");
	// Zero is not taken as a limit; the earlier value of 4 stays.
	Instance->GetGameViewportClient()->SetMaxSplitscreenPlayers(0);
	EXPECT_EQ(Instance->GetGameViewportClient()->GetMaxSplitscreenPlayers(), 4);

	EXPECT_TRUE(Instance->RemoveLocalPlayer(Second));
	// Removing a player twice is harmless: the second call finds nothing and returns false. The
	// object can still be read here, but it has no index any more and its controller has been
	// destroyed.
	EXPECT_FALSE(Instance->RemoveLocalPlayer(Second));
	EXPECT_EQ(Instance->GetNumLocalPlayers(), 1);
	EXPECT_EQ(Second->GetLocalPlayerIndex(), INDEX_NONE);
	EXPECT_FALSE(IsValid(SecondController));
}

TEST_F(FGameInstanceTest, PrimaryControllerCanRequireAUniqueId)
{
	APlayerController* Controller = Instance->GetFirstLocalPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_EQ(Instance->GetPrimaryPlayerController(false), Controller);
	// No id has been set yet, so a caller that insists on one gets null although the controller
	// exists.
	EXPECT_EQ(Instance->GetPrimaryPlayerController(true), nullptr);
	const FUniqueNetIdRepl Id(3, TArray<uint8>{0xAB, 0x01});
	Controller->PlayerState->SetUniqueId(Id);
	EXPECT_EQ(Instance->GetPrimaryPlayerController(), Controller);
	EXPECT_EQ(Controller->GetPlayerState<APlayerState>()->GetUniqueId(), Id);
	// The text is the services type as two hex digits, then each byte: 3, AB, 01 gives 03AB01.
	EXPECT_EQ(Id.ToString(), "03AB01");
	EXPECT_EQ(FUniqueNetIdRepl().ToString(), "INVALID");
	EXPECT_TRUE(Id.IsOnlineServicesId());

	// An id of another kind with the same bytes is a different id, and names no services account.
	const FUniqueNetIdRepl Other = FUniqueNetIdRepl::MakeOtherId(FName("EPIC"), TArray<uint8>{0xAB, 0x01});
	EXPECT_TRUE(Other.IsValid());
	EXPECT_FALSE(Other.IsOnlineServicesId());
	EXPECT_FALSE(Other == Id);
	EXPECT_EQ(Other.ToString(), "EPIC:AB01");
	EXPECT_FALSE(FUniqueNetIdRepl().IsOnlineServicesId());
	// Without bytes the kind does not matter: such an id equals the default, invalid one.
	EXPECT_TRUE(FUniqueNetIdRepl() == FUniqueNetIdRepl::MakeOtherId(FName("EPIC"), {}));
	EXPECT_EQ(Controller->PlayerState->GetPlayerController(), Controller);
}

TEST_F(FGameInstanceTest, GameplayStaticsFindControllersFromAnyWorldObject)
{
	FString Error;
	// User 5 becomes the player at index 1, so a helper that mixed up the two numbers would find
	// the wrong controller or none.
	ULocalPlayer* Second = Instance->CreateLocalPlayer(User(5), Error, true);
	UWorld* World = Host->GetWorld();
	APlayerController* First = Instance->GetFirstGamePlayer()->GetPlayerController(World);
	APlayerController* SecondController = Second->GetPlayerController(World);

	EXPECT_EQ(UGameplayStatics::GetGameInstance(First), Instance);
	EXPECT_EQ(UGameplayStatics::GetGameInstance(Instance), Instance);
	// With no context object there is no way to a world or instance, and the result is null.
	EXPECT_EQ(UGameplayStatics::GetGameInstance(nullptr), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 0), First);
	// The context may be a local player, not just a world or an actor; the index decides which
	// controller comes back, not the player passed in.
	EXPECT_EQ(UGameplayStatics::GetPlayerController(Second, 1), SecondController);
	// With two players the valid indexes are 0 and 1; one past the end and a negative index both
	// give null.
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 2), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, -1), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerControllerFromPlatformUser(World, User(5)), SecondController);
	EXPECT_EQ(UGameplayStatics::GetPlayerControllerFromPlatformUser(First, User(0)), First);
	EXPECT_EQ(UGameplayStatics::GetPlayerControllerFromPlatformUser(World, User(7)), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerControllerFromPlatformUser(World, PLATFORMUSERID_NONE), nullptr);
}
