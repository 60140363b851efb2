#pragma once

#include "Online/OnlineCloud.h"
#include "Simulation/Simulation.h"

namespace UE::Online::Test
{
	// A run of game processes on an in-memory online cloud: the cloud (from ini-like text) and the
	// simulation whose processes talk to it. The processes end before the cloud.
	class FOnlineSimulationFixture
	{
	public:
		// A refused line of the cloud's configuration text makes IsConfigured false.
		explicit FOnlineSimulationFixture(const FString& CloudConfig = FString());
		~FOnlineSimulationFixture();
		FOnlineSimulationFixture(const FOnlineSimulationFixture&) = delete;
		FOnlineSimulationFixture& operator=(const FOnlineSimulationFixture&) = delete;

		FOnlineCloud& GetCloud() { return Cloud; }
		FOnlineCloud* operator->() { return &Cloud; }
		FSimulation& GetSimulation() { return Simulation; }
		bool IsConfigured() const { return bConfigured; }

		FGameProcess& AddProcess(FGameProcessParams Params);
		// A game process of that name with engine (and game) configuration text.
		FGameProcess& AddProcess(const FString& Name, const FString& EngineIni = FString(), const FString& GameIni = FString());

		// The process's services of that type (null when the cloud has none).
		TSharedPtr<IOnlineServices> GetServices(FGameProcess& Process, EOnlineServices Services);

		// Runs frames of every process until the operation completes, at most MaxFrames; the result,
		// or "Common.Timeout" when it did not complete.
		template <typename OpType>
		TOnlineResult<OpType> Wait(const TOnlineAsyncOpHandle<OpType>& Handle, int32 MaxFrames = 16)
		{
			Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, MaxFrames);
			if (const TOnlineResult<OpType>* Result = Handle.TryGetResult())
			{
				return *Result;
			}
			return TOnlineResult<OpType>(Errors::Timeout());
		}

		// Signs the platform user in on the process's services and waits; the account id, or invalid.
		FAccountId Login(FGameProcess& Process, EOnlineServices Services, int32 PlatformUserId, FName CredentialsType, const FString& CredentialsId = FString(),
			const FString& CredentialsToken = FString());

	private:
		FOnlineCloud Cloud;
		FSimulation Simulation;
		bool bConfigured = true;
	};
}
