#pragma once

#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestFixture.h"
#include "OnlineUserBackendLinkPrivate.h"
#include "OnlineUserInfoPrivate.h"

// A game process whose backends are named after their providers ("Epic", "Steam", ...), the
// first of them the platform backend, and local users made in it.
class FLocalUserTest : public FOnlineIntegrationTest
{
protected:
	static FString BackendConfig(std::initializer_list<const char*> Providers, const FString& Extra = FString())
	{
		FString Text("[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n");
		for (const char* Provider : Providers)
		{
			Text += FString::Printf("+BackendIds=%sBackend\n", Provider);
		}
		for (const char* Provider : Providers)
		{
			Text += FString::Printf("[%sBackend OnlineBackend]\nServiceProviderName=%s\n", Provider, Provider);
		}
		return Text + Extra;
	}

	FGameProcess& StartWithBackends(std::initializer_list<const char*> Providers, const FString& Extra = FString())
	{
		for (const char* Provider : Providers)
		{
			Cloud.AddProvider(Provider);
		}
		return StartProcess(BackendConfig(Providers, Extra));
	}

	UCommonUserSubsystem* UserSubsystem() const { return GetSubsystem<UCommonUserSubsystem>(); }
	UOnlineIntegrationState* State() const { return GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState(); }
	UOnlineIntegrationBackend* Backend(const char* Provider) const { return State()->GetBackendByProvider(FName(Provider)); }

	// A registry-style link on the backend, kept alive by the test.
	UOnlineUserBackendLinkPrivate* MakeLink(UOnlineIntegrationBackend* OnBackend, UObject* Outer = nullptr)
	{
		UOnlineUserBackendLinkPrivate* Link = NewObject<UOnlineUserBackendLinkPrivate>(Outer ? Outer : UserSubsystem());
		Link->SetOnlineBackend(OnBackend);
		Kept.Emplace(Link);
		return Link;
	}

	// The user subsystem's local user of the index and platform user, which the subsystem's
	// event binding keeps informed.
	ULocalUserInfoPrivate* MakeLocalUser(int32 LocalPlayerIndex = 0, int32 PlatformUser = 0)
	{
		FCommonUserInitializeParams Params;
		Params.LocalPlayerIndex = LocalPlayerIndex;
		Params.PlatformUser = FPlatformUserId::CreateFromInternalId(PlatformUser);
		Params.bCanCreateNewLocalPlayer = true;
		return Cast<ULocalUserInfoPrivate>(UserSubsystem()->TryToInitializeUser(Params));
	}

	// A local user made outside the subsystem, with one link per backend as the subsystem makes
	// them: no events reach it unless the test calls its handlers.
	ULocalUserInfoPrivate* MakeDetachedLocalUser()
	{
		ULocalUserInfoPrivate* User = NewObject<ULocalUserInfoPrivate>(UserSubsystem());
		Kept.Emplace(User);
		for (UOnlineIntegrationBackend* EachBackend : State()->GetBackendList())
		{
			UOnlineUserBackendLinkPrivate* Link = NewObject<UOnlineUserBackendLinkPrivate>(User);
			Link->SetOnlineBackend(EachBackend);
			User->GetOnlineUserInfoPrivate()->AddBackendLink(Link);
		}
		return User;
	}

	// Signs the platform user in on the provider with an accept-anything credential and runs
	// frames until the login completed.
	UE::Online::FAccountId Login(const char* Provider, const FString& AccountName, int32 PlatformUser = 0)
	{
		using namespace UE::Online;
		Cloud.AddAccount(Provider, AccountName).Credential(LoginCredentialsType::Developer, AccountName);
		FAuthLogin::Params Params;
		Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUser);
		Params.CredentialsType = LoginCredentialsType::Developer;
		Params.CredentialsId = AccountName;
		TOnlineAsyncOpHandle<FAuthLogin> Handle = Backend(Provider)->GetServices()->GetAuthInterface()->Login(std::move(Params));
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
		const TOnlineResult<FAuthLogin>* Result = Handle.TryGetResult();
		return Result && Result->IsOk() ? Result->GetOkValue().AccountInfo->AccountId : FAccountId();
	}

	void Logout(const char* Provider, const UE::Online::FAccountId& AccountId)
	{
		using namespace UE::Online;
		TOnlineAsyncOpHandle<FAuthLogout> Handle = Backend(Provider)->GetServices()->GetAuthInterface()->Logout(FAuthLogout::Params{AccountId, false});
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
	}

	void TearDown() override
	{
		Kept.Reset();
		FOnlineIntegrationTest::TearDown();
	}

	TArray<TStrongObjectPtr<UObject>> Kept;
};
