#pragma once

#include "CoreMinimal.h"
#include "Engine/GameInstance.h"
#include "Online/OnlineCloud.h"
#include "OnlineIntegrationSubsystem.h"
#include "Simulation/Simulation.h"

#include <gtest/gtest.h>

// A run with an in-memory online cloud and simulated game processes started from ini text.
// Members are destroyed in reverse order: the processes go before the cloud they talk to.
class FOnlineIntegrationTest : public ::testing::Test
{
protected:
	// Starts a process whose engine configuration is EngineIni (and game configuration GameIni)
	// and enters its scope for the rest of the test.
	FGameProcess& StartProcess(const FString& EngineIni, const FString& GameIni = FString(), const FString& Name = FString())
	{
		FGameProcessParams Params;
		Params.Name = Name;
		Params.ConfigTexts.Add({FString("Engine"), EngineIni});
		if (!GameIni.IsEmpty())
		{
			Params.ConfigTexts.Add({FString("Game"), GameIni});
		}
		// Leave the previous process's scope before entering the new one: scopes restore what was
		// current when they began, so they must end in reverse order.
		Scope.reset();
		FGameProcess& Process = Simulation.AddProcess(Params);
		Scope = std::make_unique<FProcessScope>(Process.GetContext());
		return Process;
	}

	UGameInstance* GetGameInstance() const
	{
		return Simulation.GetNumProcesses() > 0 ? Simulation.GetProcess(Simulation.GetNumProcesses() - 1).GetGameInstance() : nullptr;
	}

	template <typename T>
	T* GetSubsystem() const
	{
		UGameInstance* GameInstance = GetGameInstance();
		return GameInstance ? GameInstance->GetSubsystem<T>() : nullptr;
	}

	void TearDown() override
	{
		Scope.reset();
	}

	UE::Online::FOnlineCloud Cloud;
	FLogCapture Log;
	FSimulation Simulation;
	std::unique_ptr<FProcessScope> Scope;
};
