/*
 * Answers which user owns a device, and which devices a user has, from an equal-number default
 * overlaid with a sparse record of scripted changes. Queries look for a scripted entry first and
 * fall back to the default. ConnectDevice and DisconnectDevice write through SetDeviceState and
 * broadcast afterwards. The two maps have to change together: a device listed under a user also
 * has a state entry naming that user as its owner.
 */
#include "GenericPlatform/GenericPlatformInputDeviceMapper.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogPlatformInputDeviceMapper);

namespace
{
	// One mapper for each simulated process, so the result of Get depends on the process scope
	// that is open.
	TProcessGlobal<IPlatformInputDeviceMapper> GMapper;

	// Tests the sign instead of IsValid, which for users rejects only -1.
	FInputDeviceId DefaultDeviceOf(FPlatformUserId UserId)
	{
		return UserId.GetInternalId() >= 0 ? FInputDeviceId::CreateFromInternalId(UserId.GetInternalId()) : INPUTDEVICEID_NONE;
	}
}

IPlatformInputDeviceMapper& IPlatformInputDeviceMapper::Get()
{
	return *GMapper;
}

FPlatformUserId IPlatformInputDeviceMapper::GetUserForInputDevice(FInputDeviceId DeviceId) const
{
	if (!DeviceId.IsValid())
	{
		return PLATFORMUSERID_NONE;
	}
	if (const FDeviceState* Scripted = FindScripted(DeviceId))
	{
		return Scripted->Owner;
	}
	return FPlatformUserId::CreateFromInternalId(DeviceId.GetId());
}

FInputDeviceId IPlatformInputDeviceMapper::GetPrimaryInputDeviceForUser(FPlatformUserId UserId) const
{
	if (!UserId.IsValid())
	{
		return INPUTDEVICEID_NONE;
	}
	// Asked on every key event: walk the user's devices without building the list.
	FInputDeviceId FirstAny = INPUTDEVICEID_NONE;
	FInputDeviceId FirstConnected = INPUTDEVICEID_NONE;
	// Keeps the lowest id overall and the lowest connected one, so the order of the calls does not
	// matter. With device 1 disconnected and device 5 connected, FirstAny is 1, FirstConnected is
	// 5 and the answer is 5.
	const auto Consider = [&FirstAny, &FirstConnected](FInputDeviceId Device, EInputDeviceConnectionState State)
	{
		if (!FirstAny.IsValid() || Device < FirstAny)
		{
			FirstAny = Device;
		}
		if (State == EInputDeviceConnectionState::Connected && (!FirstConnected.IsValid() || Device < FirstConnected))
		{
			FirstConnected = Device;
		}
	};
	const FInputDeviceId Default = DefaultDeviceOf(UserId);
	// Once scripted, the default device is in the list of its current owner, perhaps another user,
	// and must not be counted from here.
	if (Default.IsValid() && !FindScripted(Default))
	{
		Consider(Default, EInputDeviceConnectionState::Connected);
	}
	if (const TArray<FInputDeviceId>* Scripted = ScriptedDevicesByUser.Find(UserId))
	{
		for (const FInputDeviceId& Device : *Scripted)
		{
			// The look-up cannot come back null, because SetDeviceState gives each listed device a
			// state entry.
			Consider(Device, FindScripted(Device)->State);
		}
	}
	return FirstConnected.IsValid() ? FirstConnected : FirstAny;
}

int32 IPlatformInputDeviceMapper::GetAllInputDevicesForUser(FPlatformUserId UserId, TArray<FInputDeviceId>& OutInputDevices) const
{
	OutInputDevices.Reset();
	if (!UserId.IsValid())
	{
		return 0;
	}
	if (const TArray<FInputDeviceId>* Scripted = ScriptedDevicesByUser.Find(UserId))
	{
		OutInputDevices = *Scripted;
	}
	const FInputDeviceId Default = DefaultDeviceOf(UserId);
	if (Default.IsValid() && !FindScripted(Default))
	{
		// Inserting at the lower bound keeps the ascending order. User 2 holding scripted device 1
		// starts with {1}; default device 2 goes in at index 1, giving {1, 2}.
		const auto At = std::lower_bound(OutInputDevices.begin(), OutInputDevices.end(), Default);
		OutInputDevices.Insert(Default, static_cast<int32>(At - OutInputDevices.begin()));
	}
	return OutInputDevices.Num();
}

EInputDeviceConnectionState IPlatformInputDeviceMapper::GetInputDeviceConnectionState(FInputDeviceId DeviceId) const
{
	if (!DeviceId.IsValid())
	{
		return EInputDeviceConnectionState::Invalid;
	}
	const FDeviceState* Scripted = FindScripted(DeviceId);
	return Scripted ? Scripted->State : EInputDeviceConnectionState::Connected;
}

FPlatformUserId IPlatformInputDeviceMapper::GetPlatformUserForUserIndex(int32 LocalUserIndex) const
{
	return LocalUserIndex >= 0 ? FPlatformUserId::CreateFromInternalId(LocalUserIndex) : PLATFORMUSERID_NONE;
}

int32 IPlatformInputDeviceMapper::GetUserIndexForPlatformUser(FPlatformUserId UserId) const
{
	return UserId.GetInternalId() >= 0 ? UserId.GetInternalId() : INDEX_NONE;
}

bool IPlatformInputDeviceMapper::RemapControllerIdToPlatformUserAndDevice(int32 ControllerId, FPlatformUserId& OutPlatformUser, FInputDeviceId& OutInputDevice) const
{
	OutPlatformUser = GetPlatformUserForUserIndex(ControllerId);
	OutInputDevice = GetPrimaryInputDeviceForUser(OutPlatformUser);
	return OutPlatformUser.IsValid() && OutInputDevice.IsValid();
}

bool IPlatformInputDeviceMapper::ConnectDevice(FInputDeviceId DeviceId, FPlatformUserId UserId)
{
	if (!DeviceId.IsValid() || !UserId.IsValid())
	{
		UE_LOG(LogPlatformInputDeviceMapper, Warning, "ConnectDevice: cannot connect input device %d to platform user %d", DeviceId.GetId(), UserId.GetInternalId());
		return false;
	}
	// Also true for an unscripted device and its default user, which therefore gets no entry and
	// raises no event.
	if (GetUserForInputDevice(DeviceId) == UserId && GetInputDeviceConnectionState(DeviceId) == EInputDeviceConnectionState::Connected)
	{
		return true;
	}
	// Written before the broadcast, so listeners read the new mapping and may script further
	// changes themselves.
	SetDeviceState(DeviceId, UserId, EInputDeviceConnectionState::Connected);
	OnInputDeviceConnectionChange.Broadcast(EInputDeviceConnectionState::Connected, UserId, DeviceId);
	return true;
}

bool IPlatformInputDeviceMapper::DisconnectDevice(FInputDeviceId DeviceId)
{
	// An invalid id reports the state Invalid, so this one test refuses both invalid and already
	// disconnected devices.
	if (GetInputDeviceConnectionState(DeviceId) != EInputDeviceConnectionState::Connected)
	{
		UE_LOG(LogPlatformInputDeviceMapper, Warning, "DisconnectDevice: input device %d is not connected", DeviceId.GetId());
		return false;
	}
	const FPlatformUserId Owner = GetUserForInputDevice(DeviceId);
	SetDeviceState(DeviceId, Owner, EInputDeviceConnectionState::Disconnected);
	OnInputDeviceConnectionChange.Broadcast(EInputDeviceConnectionState::Disconnected, Owner, DeviceId);
	return true;
}

bool IPlatformInputDeviceMapper::SetPrimaryPlatformUser(FPlatformUserId UserId)
{
	if (!UserId.IsValid())
	{
		UE_LOG(LogPlatformInputDeviceMapper, Warning, "SetPrimaryPlatformUser: invalid platform user");
		return false;
	}
	PrimaryUser = UserId;
	return true;
}

void IPlatformInputDeviceMapper::SetDeviceState(FInputDeviceId DeviceId, FPlatformUserId Owner, EInputDeviceConnectionState State)
{
	// A device is listed under one owner only, so a change of owner takes it out of the old list
	// first.
	if (const FDeviceState* Previous = FindScripted(DeviceId); Previous && Previous->Owner != Owner)
	{
		if (TArray<FInputDeviceId>* OldList = ScriptedDevicesByUser.Find(Previous->Owner))
		{
			OldList->Remove(DeviceId);
			if (OldList->IsEmpty())
			{
				ScriptedDevicesByUser.Remove(Previous->Owner);
			}
		}
	}
	// Fetched after the removal above, since the reference points into the map that the removal
	// changes.
	TArray<FInputDeviceId>& List = ScriptedDevicesByUser.FindOrAdd(Owner);
	const auto At = std::lower_bound(List.begin(), List.end(), DeviceId);
	// A device that stays with its owner is already listed and is not inserted twice.
	if (At == List.end() || *At != DeviceId)
	{
		List.Insert(DeviceId, static_cast<int32>(At - List.begin()));
	}
	// Replaces an existing entry. It comes last because Previous points into this map.
	ScriptedDevices.Add(DeviceId, FDeviceState{Owner, State});
}
