/*
 * Checks the mapper's defaults, its scripted changes and the events these raise, each test in a
 * simulated process of its own. A recorder listens to the mapper and notes both the event and what
 * the mapper answers at that moment, which shows that state changes before the broadcast. Steps
 * inside a test build on one another, so their order matters.
 */
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"

#include <gtest/gtest.h>

namespace
{
	FPlatformUserId User(int32 Id) { return FPlatformUserId::CreateFromInternalId(Id); }
	FInputDeviceId Device(int32 Id) { return FInputDeviceId::CreateFromInternalId(Id); }

	struct FConnectionEvent
	{
		EInputDeviceConnectionState State;
		FPlatformUserId User;
		FInputDeviceId Device;
		// What the mapper answered while the event was being raised.
		FPlatformUserId OwnerSeen;
		friend bool operator==(const FConnectionEvent&, const FConnectionEvent&) = default;
	};

	// Listens for as long as it lives. The lambda captures this, so the recorder has to stay at
	// the address where it was made.
	class FConnectionRecorder
	{
	public:
		explicit FConnectionRecorder(IPlatformInputDeviceMapper& InMapper) : Mapper(InMapper)
		{
			Handle = Mapper.GetOnInputDeviceConnectionChange().AddLambda([this](EInputDeviceConnectionState State, FPlatformUserId UserId, FInputDeviceId DeviceId)
			{
				Events.Add({State, UserId, DeviceId, Mapper.GetUserForInputDevice(DeviceId)});
			});
		}
		// Without the removal the mapper would go on calling a lambda whose recorder is gone.
		~FConnectionRecorder() { Mapper.GetOnInputDeviceConnectionChange().Remove(Handle); }

		IPlatformInputDeviceMapper& Mapper;
		FDelegateHandle Handle;
		TArray<FConnectionEvent> Events;
	};

	// The members are initialised in this order for a reason: the scope needs the process, and Get
	// answers for the process whose scope is open.
	class PlatformInputDeviceMapper : public ::testing::Test
	{
	protected:
		FProcessContext Process{"Client"};
		FProcessScope Scope{Process};
		IPlatformInputDeviceMapper& Mapper = IPlatformInputDeviceMapper::Get();
	};
}

TEST_F(PlatformInputDeviceMapper, DefaultsMapIndexUserAndDeviceOneToOne)
{
	EXPECT_EQ(Mapper.GetPrimaryPlatformUser(), User(0));
	struct FCase
	{
		int32 Index;
		FPlatformUserId ExpectedUser;
		FInputDeviceId ExpectedDevice;
		bool bRemapped;
	};
	const FCase Cases[] = {
		{0, User(0), Device(0), true},
		{3, User(3), Device(3), true},
		{-1, PLATFORMUSERID_NONE, INPUTDEVICEID_NONE, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Index);
		EXPECT_EQ(Mapper.GetPlatformUserForUserIndex(Case.Index), Case.ExpectedUser);
		// In the last row no user maps back to -1, the value of INDEX_NONE.
		EXPECT_EQ(Mapper.GetUserIndexForPlatformUser(Case.ExpectedUser), Case.Index);
		EXPECT_EQ(Mapper.GetPrimaryInputDeviceForUser(Case.ExpectedUser), Case.ExpectedDevice);
		EXPECT_EQ(Mapper.GetUserForInputDevice(Case.ExpectedDevice), Case.ExpectedUser);
		// Filled with 42 beforehand to show that both outputs are overwritten, even when the call
		// returns false.
		FPlatformUserId RemappedUser = User(42);
		FInputDeviceId RemappedDevice = Device(42);
		EXPECT_EQ(Mapper.RemapControllerIdToPlatformUserAndDevice(Case.Index, RemappedUser, RemappedDevice), Case.bRemapped);
		EXPECT_EQ(RemappedUser, Case.ExpectedUser);
		EXPECT_EQ(RemappedDevice, Case.ExpectedDevice);
	}
	// Starts with a foreign device, which must be gone afterwards because the call replaces the
	// array.
	TArray<FInputDeviceId> Devices{Device(9)};
	EXPECT_EQ(Mapper.GetAllInputDevicesForUser(User(2), Devices), 1);
	EXPECT_EQ(Devices, TArray<FInputDeviceId>{Device(2)});
	EXPECT_EQ(Mapper.GetAllInputDevicesForUser(PLATFORMUSERID_NONE, Devices), 0);
	EXPECT_TRUE(Devices.IsEmpty());
	// Device 7 was never scripted, and counts as connected by default.
	EXPECT_EQ(Mapper.GetInputDeviceConnectionState(Device(7)), EInputDeviceConnectionState::Connected);
	EXPECT_EQ(Mapper.GetInputDeviceConnectionState(INPUTDEVICEID_NONE), EInputDeviceConnectionState::Invalid);
}

TEST_F(PlatformInputDeviceMapper, ScriptedConnectionsMoveDevicesAndRaiseEventsAfterTheChange)
{
	FConnectionRecorder Recorder(Mapper);

	// A second pad for user 1.
	EXPECT_TRUE(Mapper.ConnectDevice(Device(5), User(1)));
	TArray<FInputDeviceId> Devices;
	EXPECT_EQ(Mapper.GetAllInputDevicesForUser(User(1), Devices), 2);
	// Only device 5 is scripted; default device 1 is inserted in front of it.
	EXPECT_EQ(Devices, (TArray<FInputDeviceId>{Device(1), Device(5)}));
	EXPECT_EQ(Mapper.GetPrimaryInputDeviceForUser(User(1)), Device(1));

	// User 1's first pad dies: it stays theirs, and the connected one becomes primary.
	EXPECT_TRUE(Mapper.DisconnectDevice(Device(1)));
	EXPECT_EQ(Mapper.GetUserForInputDevice(Device(1)), User(1));
	EXPECT_EQ(Mapper.GetInputDeviceConnectionState(Device(1)), EInputDeviceConnectionState::Disconnected);
	// Device 1 is still the lowest id, but device 5 is the lowest connected one.
	EXPECT_EQ(Mapper.GetPrimaryInputDeviceForUser(User(1)), Device(5));

	// Device 1 comes back in user 2's hands.
	EXPECT_TRUE(Mapper.ConnectDevice(Device(1), User(2)));
	EXPECT_EQ(Mapper.GetAllInputDevicesForUser(User(1), Devices), 1);
	// Device 1 now has a scripted entry under user 2, so user 1 does not get it back as a default.
	EXPECT_EQ(Devices, TArray<FInputDeviceId>{Device(5)});
	EXPECT_EQ(Mapper.GetAllInputDevicesForUser(User(2), Devices), 2);
	// Scripted device 1 is joined by user 2's untouched default, device 2.
	EXPECT_EQ(Devices, (TArray<FInputDeviceId>{Device(1), Device(2)}));
	FPlatformUserId RemappedUser;
	FInputDeviceId RemappedDevice;
	EXPECT_TRUE(Mapper.RemapControllerIdToPlatformUserAndDevice(1, RemappedUser, RemappedDevice));
	// Controller 1 still means user 1, whose primary device is now 5.
	EXPECT_EQ(RemappedDevice, Device(5));

	// With all its devices gone a user still reports a (disconnected) primary device.
	EXPECT_TRUE(Mapper.DisconnectDevice(Device(5)));
	EXPECT_EQ(Mapper.GetPrimaryInputDeviceForUser(User(1)), Device(5));

	// The last field is the owner read during the event. In the third row it is already user 2, so
	// the move was complete before the listeners ran.
	const TArray<FConnectionEvent> Expected{
		{EInputDeviceConnectionState::Connected, User(1), Device(5), User(1)},
		{EInputDeviceConnectionState::Disconnected, User(1), Device(1), User(1)},
		{EInputDeviceConnectionState::Connected, User(2), Device(1), User(2)},
		{EInputDeviceConnectionState::Disconnected, User(1), Device(5), User(1)},
	};
	EXPECT_EQ(Recorder.Events, Expected);
}

TEST_F(PlatformInputDeviceMapper, RepeatedOrInvalidScriptingIsRejectedWithoutEvents)
{
	FConnectionRecorder Recorder(Mapper);
	FLogCapture Capture;

	// Device 0 is connected to user 0 by default, so the call succeeds without changing anything.
	EXPECT_TRUE(Mapper.ConnectDevice(Device(0), User(0)));
	EXPECT_FALSE(Mapper.ConnectDevice(INPUTDEVICEID_NONE, User(0)));
	EXPECT_FALSE(Mapper.ConnectDevice(Device(3), PLATFORMUSERID_NONE));
	// The only accepted change in this test and the source of its single event. The repeat below
	// finds the device disconnected and is refused.
	EXPECT_TRUE(Mapper.DisconnectDevice(Device(3)));
	EXPECT_FALSE(Mapper.DisconnectDevice(Device(3)));
	EXPECT_FALSE(Mapper.SetPrimaryPlatformUser(PLATFORMUSERID_NONE));

	EXPECT_EQ(Recorder.Events.Num(), 1);
	EXPECT_EQ(Mapper.GetPrimaryPlatformUser(), User(0));
	const FName Category("LogPlatformInputDeviceMapper");
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Warning, "ConnectDevice: cannot connect input device -1 to platform user 0"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Warning, "ConnectDevice: cannot connect input device 3 to platform user -1"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Warning, "DisconnectDevice: input device 3 is not connected"));
	EXPECT_TRUE(Capture.Contains(Category, ELogVerbosity::Warning, "SetPrimaryPlatformUser: invalid platform user"));
}

TEST_F(PlatformInputDeviceMapper, ListenerRemovingItselfDuringTheEventIsNotCalledAgain)
{
	int32 Calls = 0;
	FDelegateHandle Handle;
	// Handle is captured by reference because it gets its value only after AddLambda has returned.
	Handle = Mapper.GetOnInputDeviceConnectionChange().AddLambda([&](EInputDeviceConnectionState, FPlatformUserId, FInputDeviceId)
	{
		++Calls;
		Mapper.GetOnInputDeviceConnectionChange().Remove(Handle);
		// Scripting from inside the event is allowed; the mapping is already updated.
		Mapper.DisconnectDevice(Device(4));
	});
	FConnectionRecorder Recorder(Mapper);
	EXPECT_TRUE(Mapper.ConnectDevice(Device(4), User(2)));
	EXPECT_EQ(Calls, 1);
	// Connecting raises the first event, and the disconnect made inside it raises the second. The
	// recorder hears both, while the removed listener ran once. Only the number is checked, not
	// the order of arrival.
	EXPECT_EQ(Recorder.Events.Num(), 2);
	EXPECT_EQ(Mapper.GetInputDeviceConnectionState(Device(4)), EInputDeviceConnectionState::Disconnected);
}

TEST_F(PlatformInputDeviceMapper, EachProcessHasItsOwnPlatform)
{
	FProcessContext Host("Host");
	FProcessContext Client("Client");
	{
		// This scope closes with the block, so the changes go to the host's mapper alone.
		FProcessScope Scope(Host);
		IPlatformInputDeviceMapper::Get().SetPrimaryPlatformUser(FPlatformUserId::CreateFromInternalId(2));
		IPlatformInputDeviceMapper::Get().ConnectDevice(FInputDeviceId::CreateFromInternalId(0), FPlatformUserId::CreateFromInternalId(2));
	}
	FProcessScope Scope(Client);
	// The client's mapper still has its defaults: user 0 is primary and owns device 0.
	EXPECT_EQ(IPlatformInputDeviceMapper::Get().GetPrimaryPlatformUser(), FPlatformUserId::CreateFromInternalId(0));
	EXPECT_EQ(IPlatformInputDeviceMapper::Get().GetUserForInputDevice(FInputDeviceId::CreateFromInternalId(0)), FPlatformUserId::CreateFromInternalId(0));
}
