/*
 * Checks how FInputKeyEventArgs completes itself from whichever id the caller has: a controller id
 * leads to an input device and an input device to a controller id. The test first changes the
 * device mapper's pairing so that user and device numbers differ, then builds events through both
 * constructors.
 */
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"
#include "InputKeyEventArgs.h"

#include <gtest/gtest.h>

namespace
{
	class InputKeyEventArgs : public ::testing::Test
	{
	protected:
		// Process comes before Scope because Scope is built from it and must be destroyed first.
		FProcessContext Process{"Client"};
		FProcessScope Scope{Process};
	};
}

TEST_F(InputKeyEventArgs, ControllerIdAndInputDeviceAreFilledFromTheMapper)
{
	IPlatformInputDeviceMapper& Mapper = IPlatformInputDeviceMapper::Get();
	// User 1 plays on pad 6; pad 1 is gone.
	Mapper.ConnectDevice(FInputDeviceId::CreateFromInternalId(6), FPlatformUserId::CreateFromInternalId(1));
	Mapper.DisconnectDevice(FInputDeviceId::CreateFromInternalId(1));

	// With user 1 paired to pad 6, a constructor that merely copied the number would fail here.
	const FInputKeyEventArgs FromController(nullptr, 1, EKeys::Gamepad_FaceButton_Bottom, IE_Pressed);
	EXPECT_EQ(FromController.Viewport, nullptr);
	EXPECT_EQ(FromController.ControllerId, 1);
	EXPECT_EQ(FromController.InputDevice, FInputDeviceId::CreateFromInternalId(6));
	EXPECT_EQ(FromController.AmountDepressed, 1.0f);
	EXPECT_FALSE(FromController.bIsTouchEvent);
	EXPECT_TRUE(FromController.IsGamepad());

	const FInputKeyEventArgs FromDevice(nullptr, FInputDeviceId::CreateFromInternalId(6), EKeys::Enter, IE_Released, 0.0f, false);
	EXPECT_EQ(FromDevice.ControllerId, 1);
	EXPECT_EQ(FromDevice.Event, IE_Released);
	EXPECT_EQ(FromDevice.AmountDepressed, 0.0f);
	EXPECT_FALSE(FromDevice.IsGamepad());

	const FInputKeyEventArgs Touch(nullptr, FInputDeviceId::CreateFromInternalId(0), EKeys::Touch1, IE_Pressed, 1.0f, true);
	EXPECT_TRUE(Touch.bIsTouchEvent);
	EXPECT_EQ(Touch.ControllerId, 0);

	// The two empty ids pick different constructors, and each must yield the other's empty value.
	const FInputKeyEventArgs NoDevice(nullptr, INPUTDEVICEID_NONE, EKeys::A, IE_Pressed);
	EXPECT_EQ(NoDevice.ControllerId, INDEX_NONE);
	const FInputKeyEventArgs NoController(nullptr, INDEX_NONE, EKeys::A, IE_Repeat);
	EXPECT_EQ(NoController.InputDevice, INPUTDEVICEID_NONE);
	EXPECT_EQ(StaticEnum<EInputEvent>()->GetValueByNameString("IE_DoubleClick"), IE_DoubleClick);
}
