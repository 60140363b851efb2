/*
 * Shows how a bound override handler gets a key event before the viewport does, and how its return
 * value decides whether InputKey reports the key as consumed.
 */
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace EngineTest;

TEST(UGameViewportClient, OverrideSeesKeysFirstAndMayConsumeThem)
{
	FSimulation Simulation;
	FGameProcess& Host = Simulation.AddProcess(Params("Host"));
	FProcessScope Scope(Host.GetContext());
	UGameViewportClient* Viewport = Host.GetGameInstance()->GetGameViewportClient();
	ASSERT_NE(Viewport, nullptr);
	EXPECT_EQ(Viewport->GetGameInstance(), Host.GetGameInstance());

	const FInputKeyEventArgs Press(nullptr, FInputDeviceId::CreateFromInternalId(2), EKeys::SpaceBar, IE_Pressed);
	// With no handler bound, nothing consumes the key.
	EXPECT_FALSE(Viewport->InputKey(Press));

	TArray<FKey> Seen;
	// The handler changes its argument on purpose. Since Press is sent again later and is still
	// seen as the space bar, the change has not reached the caller's event. It consumes keys of
	// device 2 and lets those of device 3 through.
	Viewport->OnOverrideInputKey().BindLambda([&Seen](FInputKeyEventArgs& Args)
	{
		Seen.Add(Args.Key);
		Args.Key = EKeys::Enter;
		return Args.InputDevice.GetId() == 2;
	});
	EXPECT_TRUE(Viewport->InputKey(Press));
	EXPECT_FALSE(Viewport->InputKey(FInputKeyEventArgs(nullptr, FInputDeviceId::CreateFromInternalId(3), EKeys::SpaceBar, IE_Pressed)));
	EXPECT_EQ(Seen, (TArray<FKey>{EKeys::SpaceBar, EKeys::SpaceBar})) << "each call gets its own copy of the event";

	// Saving and restoring the handler, as code that intercepts keys for a while does.
	const FOverrideInputKeyHandler Saved = Viewport->OnOverrideInputKey();
	Viewport->OnOverrideInputKey().Unbind();
	EXPECT_FALSE(Viewport->InputKey(Press));
	// The copy holds its own binding, so unbinding the original did not empty it.
	Viewport->OnOverrideInputKey() = Saved;
	EXPECT_TRUE(Viewport->InputKey(Press));
}
