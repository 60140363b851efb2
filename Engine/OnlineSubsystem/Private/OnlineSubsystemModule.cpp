/*
 * Keeps the legacy subsystems of each process in a map by name and answers look-ups from it. The
 * static IOnlineSubsystem::Get goes through the module of the current process, so the same name
 * can lead to different subsystems, or none, depending on the process scope in force.
 */
#include "OnlineSubsystemModule.h"

#include "OnlineSubsystemInMemory.h"

DEFINE_LOG_CATEGORY_STATIC(LogOnlineSubsystem, Log, All);

FOnlineSubsystemModule& FOnlineSubsystemModule::Get()
{
	return FProcessContext::Current().Get<FOnlineSubsystemModule>();
}

IOnlineSubsystem* FOnlineSubsystemModule::GetOnlineSubsystem(FName SubsystemName) const
{
	const TSharedPtr<IOnlineSubsystem>* Found = Subsystems.Find(SubsystemName);
	// The map keeps ownership; the caller gets a plain pointer that does not keep the subsystem
	// alive.
	return Found ? Found->Get() : nullptr;
}

FOnlineSubsystemInMemory* FOnlineSubsystemModule::AddInMemorySubsystem(FName SubsystemName)
{
	if (SubsystemName.IsNone())
	{
		UE_LOG(LogOnlineSubsystem, Error, "AddInMemorySubsystem: a subsystem needs a name");
		return nullptr;
	}
	if (const TSharedPtr<IOnlineSubsystem>* Found = Subsystems.Find(SubsystemName))
	{
		// The cast gives null for a subsystem of another kind, which is then logged and returned
		// as the failure.
		FOnlineSubsystemInMemory* Existing = dynamic_cast<FOnlineSubsystemInMemory*>(Found->Get());
		if (!Existing)
		{
			UE_LOG(LogOnlineSubsystem, Error, "AddInMemorySubsystem: '%s' is taken by a subsystem of another kind", SubsystemName.GetPlainNameString());
		}
		return Existing;
	}
	TSharedPtr<FOnlineSubsystemInMemory> Subsystem = std::make_shared<FOnlineSubsystemInMemory>(SubsystemName);
	// Taken before the move below, which leaves Subsystem empty.
	FOnlineSubsystemInMemory* Raw = Subsystem.Get();
	Subsystems.Add(SubsystemName, TSharedPtr<IOnlineSubsystem>(std::move(Subsystem)));
	return Raw;
}

void FOnlineSubsystemModule::AddSubsystem(FName SubsystemName, TSharedRef<IOnlineSubsystem> Subsystem)
{
	Subsystems.Add(SubsystemName, Subsystem.ToSharedPtr());
}

void FOnlineSubsystemModule::RemoveSubsystem(FName SubsystemName)
{
	// Drops only the module's share: plain pointers from earlier look-ups stay valid only if
	// someone else still holds the subsystem.
	Subsystems.Remove(SubsystemName);
}

IOnlineSubsystem* IOnlineSubsystem::Get(FName SubsystemName)
{
	return FOnlineSubsystemModule::Get().GetOnlineSubsystem(SubsystemName);
}
