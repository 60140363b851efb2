/*
 * Checks that the resolver builds a local user view model for the player who owns a widget. The
 * player gets a user before the view model is requested, so the new instance can show both
 * straight away. Requests for any other class, or for none, must give null.
 */
#include "LocalUserViewModel.h"

#include "Blueprint/UserWidget.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserInfoPrivate.h"

class LocalUserViewModelResolver : public FOnlineIntegrationTest
{
protected:
	void SetUp() override { StartHost(FBackendConfig::ForProviders({"Epic"})).Enter(); }
};

TEST_F(LocalUserViewModelResolver, CreatesOneForTheWidgetsPlayer)
{
	ULocalPlayer* Player = GetGameInstance()->GetLocalPlayerByIndex(0);
	ULocalUserInfo* User = Host().InitializeUser(0, 0);
	UUserWidget* Widget = Host().Keep(NewObject<UUserWidget>());
	Widget->SetOwningLocalPlayer(Player);
	// The class default object is enough, since creating an instance is a const call and needs no
	// resolver of its own.
	const ULocalUserViewModelResolver* Resolver = GetDefault<ULocalUserViewModelResolver>();

	UObject* Instance = Resolver->CreateInstance(ULocalUserViewModel::StaticClass(), Widget, nullptr);
	ULocalUserViewModel* ViewModel = Cast<ULocalUserViewModel>(Instance);
	ASSERT_NE(ViewModel, nullptr);
	Host().Keep(ViewModel);
	// The widget is the outer, which ties the view model to the widget it was created for.
	EXPECT_EQ(ViewModel->GetOuter(), Widget);
	EXPECT_EQ(ViewModel->GetLocalPlayer(), Player);
	EXPECT_EQ(ViewModel->GetLocalUser(), User);

	// A class that is not a view model is refused, even though the widget and its player are
	// valid.
	EXPECT_EQ(Resolver->CreateInstance(UOnlineUserInfoPrivate::StaticClass(), Widget, nullptr), nullptr);
	EXPECT_EQ(Resolver->CreateInstance(nullptr, Widget, nullptr), nullptr);
}
