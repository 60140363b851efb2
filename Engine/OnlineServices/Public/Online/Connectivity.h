/*
 * Defines how callers learn whether the services are connected: they read the current status on
 * demand, or subscribe to an event that carries the old and new status.
 */
#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"
#include "Online/OnlineEvent.h"

namespace UE::Online
{
	enum class EOnlineServicesConnectionStatus : uint8
	{
		NotConnected,
		Connected
	};
	const TCHAR* LexToString(EOnlineServicesConnectionStatus Value);
	void LexFromString(EOnlineServicesConnectionStatus& OutValue, const TCHAR* InStr);

	struct FGetConnectionStatus
	{
		static constexpr const TCHAR* Name = TEXT("GetConnectionStatus");
		struct Params
		{
			// Empty for the services as a whole.
			FString ServiceName;
		};
		struct Result
		{
			// Starts as NotConnected, so a result nobody filled in does not pass for a connection.
			EOnlineServicesConnectionStatus Status = EOnlineServicesConnectionStatus::NotConnected;
		};
	};

	struct FConnectionStatusChanged
	{
		FString ServiceName;
		// Both statuses default to NotConnected, so whoever raises the event must set at least one
		// for it to describe a change.
		EOnlineServicesConnectionStatus PreviousStatus = EOnlineServicesConnectionStatus::NotConnected;
		EOnlineServicesConnectionStatus CurrentStatus = EOnlineServicesConnectionStatus::NotConnected;
	};

	class IConnectivity
	{
	public:
		virtual ~IConnectivity() = default;

		// Immediate.
		virtual TOnlineResult<FGetConnectionStatus> GetConnectionStatus(FGetConnectionStatus::Params&& Params) const = 0;
		// Raised in every process whose connection to the services changes.
		virtual TOnlineEvent<void(const FConnectionStatusChanged&)> OnConnectionStatusChanged() = 0;
	};
}
