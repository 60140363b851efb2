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

	// A local user of the index with one link per backend, the first two its primary and
	// secondary, as the user subsystem makes them.
	ULocalUserInfoPrivate* MakeLocalUser(int32 LocalPlayerIndex = 0, int32 PlatformUser = 0)
	{
		ULocalUserInfoPrivate* User = NewObject<ULocalUserInfoPrivate>(UserSubsystem());
		Kept.Emplace(User);
		User->LocalPlayerIndex = LocalPlayerIndex;
		User->PlatformUser = FPlatformUserId::CreateFromInternalId(PlatformUser);
		for (UOnlineIntegrationBackend* EachBackend : State()->GetBackendList())
		{
			UOnlineUserBackendLinkPrivate* Link = NewObject<UOnlineUserBackendLinkPrivate>(User);
			Link->SetOnlineBackend(EachBackend);
			User->GetOnlineUserInfoPrivate()->AddBackendLink(Link);
		}
		return User;
	}

	// Forwards each backend's login-status events of the user's platform user to the user, as
	// the user subsystem's event binding does.
	void ForwardLoginEvents(ULocalUserInfoPrivate* User)
	{
		for (UOnlineIntegrationBackend* EachBackend : State()->GetBackendList())
		{
			const UE::Online::IAuthPtr Auth = EachBackend->GetServices()->GetAuthInterface();
			TWeakObjectPtr<ULocalUserInfoPrivate> WeakUser(User);
			TWeakObjectPtr<UOnlineIntegrationBackend> WeakBackend(EachBackend);
			LoginEventHandles.Add(std::make_shared<UE::Online::FOnlineEventDelegateHandle>(Auth->OnLoginStatusChanged().Add(
				TDelegate<void(const UE::Online::FAuthLoginStatusChanged&)>::CreateLambda([WeakUser, WeakBackend](const UE::Online::FAuthLoginStatusChanged& Event)
				{
					ULocalUserInfoPrivate* Target = WeakUser.Get();
					if (Target && WeakBackend.Get() && Event.AccountInfo->PlatformUserId == Target->GetPlatformUserId())
					{
						Target->OnLoginStatusChanged(Event.AccountInfo, WeakBackend.Get());
					}
				}))));
		}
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
		LoginEventHandles.Reset();
		Kept.Reset();
		FOnlineIntegrationTest::TearDown();
	}

	TArray<TStrongObjectPtr<UObject>> Kept;
	TArray<std::shared_ptr<UE::Online::FOnlineEventDelegateHandle>> LoginEventHandles;
};
