#pragma once

#include "OnlineSubsystem.h"

class FOnlineSubsystemInMemory;

// The "OnlineSubsystem" module of the current process: the legacy subsystems it has, by name.
// A process starts with none; the game (or a test) adds the ones its platform offers.
class FOnlineSubsystemModule
{
public:
	// The module of the current process.
	static FOnlineSubsystemModule& Get();

	// Null when the process has no subsystem of that name.
	IOnlineSubsystem* GetOnlineSubsystem(FName SubsystemName) const;

	// Adds an in-memory subsystem under the name, or returns the one already there. Null, with an
	// Error line, for the name None or a name taken by a subsystem of another kind.
	FOnlineSubsystemInMemory* AddInMemorySubsystem(FName SubsystemName);
	void AddSubsystem(FName SubsystemName, TSharedRef<IOnlineSubsystem> Subsystem);
	void RemoveSubsystem(FName SubsystemName);

private:
	TMap<FName, TSharedPtr<IOnlineSubsystem>> Subsystems;
};
