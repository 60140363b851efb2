#pragma once

#include "CoreUObject.h"

class ULocalPlayer;

// A widget of the game's user interface, owned by one local player. Only what view-model
// resolvers read of it.
class UUserWidget : public UObject
{
	DECLARE_UCLASS(UUserWidget, UObject)
public:
	// Null when the widget has no owning player or the player is gone.
	ULocalPlayer* GetOwningLocalPlayer() const;
	void SetOwningLocalPlayer(ULocalPlayer* LocalPlayer);

private:
	TWeakObjectPtr<ULocalPlayer> OwningLocalPlayer;
};
