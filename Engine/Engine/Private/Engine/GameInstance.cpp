#include "Engine/GameInstance.h"

#include "EngineLogs.h"

IMPLEMENT_UCLASS(UGameInstance, "/Script/Engine", CLASS_None)
{
}

UGameInstance::UGameInstance() = default;

void UGameInstance::Init()
{
	if (bInitialized)
	{
		UE_LOG(LogEngine, Warning, "UGameInstance::Init: %s is already initialised", *GetName());
		return;
	}
	bInitialized = true;
	SubsystemCollection.Initialize(this);
}

void UGameInstance::Shutdown()
{
	if (!bInitialized)
	{
		return;
	}
	bInitialized = false;
	SubsystemCollection.Deinitialize();
}

UWorld* UGameInstance::GetWorld() const
{
	return CurrentWorld.Get();
}

UEngine* UGameInstance::GetEngine() const
{
	return reinterpret_cast<UEngine*>(GetOuter());
}

UGameInstanceSubsystem* UGameInstance::GetSubsystemBase(const UClass* SubsystemClass) const
{
	return static_cast<UGameInstanceSubsystem*>(SubsystemCollection.GetSubsystemInternal(SubsystemClass));
}

ULocalPlayer* UGameInstance::GetLocalPlayerByIndex(int32 Index) const
{
	return LocalPlayers.IsValidIndex(Index) ? LocalPlayers[Index].Get() : nullptr;
}

ULocalPlayer* UGameInstance::GetFirstGamePlayer() const
{
	return GetLocalPlayerByIndex(0);
}
