/*
 * Keeps a widget's owning player as a weak reference, so the widget does not keep that player
 * alive.
 */
#include "Blueprint/UserWidget.h"

#include "Engine/LocalPlayer.h"

IMPLEMENT_UCLASS(UUserWidget, "/Script/UMG", CLASS_None)
{
}

ULocalPlayer* UUserWidget::GetOwningLocalPlayer() const
{
	return OwningLocalPlayer.Get();
}

void UUserWidget::SetOwningLocalPlayer(ULocalPlayer* LocalPlayer)
{
	OwningLocalPlayer = LocalPlayer;
}
