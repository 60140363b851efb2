#pragma once

#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationTestFixture.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"

// Hears the user subsystem's Blueprint events.
class UCommonUserEventRecorder : public UObject
{
	DECLARE_UCLASS(UCommonUserEventRecorder, UObject)
public:
	void OnJoinFailed(ULocalUserInfo* UserInfo, EUserJoinSessionFailureReason Reason)
	{
		JoinFailures.Add({UserInfo, Reason});
	}
	void OnCrossplayQuery(ULocalUserInfo* UserInfo, UOnlineCrossplayConfirmationQuery* Query)
	{
		CrossplayQueries.Add({UserInfo, Query});
	}
	void OnLoginProcessUpdated(bool bHasStarted)
	{
		LoginProcessUpdates.Add(bHasStarted);
	}

	TArray<TPair<ULocalUserInfo*, EUserJoinSessionFailureReason>> JoinFailures;
	TArray<TPair<ULocalUserInfo*, TObjectPtr<UOnlineCrossplayConfirmationQuery>>> CrossplayQueries;
	TArray<bool> LoginProcessUpdates;
};

// A game process whose backends are named after their providers ("EpicBackend" for "Epic" ...),
// the first of them the platform backend.
class CommonUserSubsystem : public FOnlineIntegrationTest
{
protected:
	static FString BackendConfig(std::initializer_list<const char*> Providers)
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
		return Text;
	}

	// Adds the providers to the cloud (with every interface unless already added) and starts the
	// process with one backend per provider and the extra engine configuration.
	FGameProcess& StartWithBackends(std::initializer_list<const char*> Providers, const FString& ExtraEngineIni = FString())
	{
		for (const char* Provider : Providers)
		{
			if (!Cloud.HasProvider(FName(Provider)))
			{
				Cloud.AddProvider(FName(Provider));
			}
		}
		return StartProcess(BackendConfig(Providers) + ExtraEngineIni);
	}

	UCommonUserSubsystem* Users() const { return GetSubsystem<UCommonUserSubsystem>(); }
	UOnlineIntegrationState* State() const { return GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState(); }
	UOnlineIntegrationBackend* Backend(const char* Provider) const { return State()->GetBackendByProvider(FName(Provider)); }

	static FCommonUserInitializeParams UserParams(int32 LocalPlayerIndex, bool bCanCreateNewLocalPlayer = true)
	{
		FCommonUserInitializeParams Params;
		Params.LocalPlayerIndex = LocalPlayerIndex;
		Params.bCanCreateNewLocalPlayer = bCanCreateNewLocalPlayer;
		return Params;
	}

	// The local user of index 0, made for platform user 0.
	ULocalUserInfo* FirstUser()
	{
		return Users()->TryToInitializeUser(UserParams(0));
	}

	// Signs the platform user in to the provider's services with that credential type; the
	// services' login-status event reaches the user subsystem.
	void SignIn(const char* Provider, int32 PlatformUser = 0, FName CredentialsType = UE::Online::LoginCredentialsType::AccountPortal)
	{
		UE::Online::FAuthLogin::Params Params;
		Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUser);
		Params.CredentialsType = CredentialsType;
		Backend(Provider)->GetServices()->GetAuthInterface()->Login(std::move(Params));
		Simulation.Tick();
	}

	// An account that signs in with AccountPortal for the platform user.
	void AddAccount(const char* Provider, const char* Name, int32 PlatformUser = -1)
	{
		if (!Cloud.HasProvider(FName(Provider)))
		{
			Cloud.AddProvider(FName(Provider));
		}
		UE::Online::FOnlineCloudAccount Account = Cloud.AddAccount(FName(Provider), FString(Name));
		Account.DisplayName(FString(Name)).Credential(UE::Online::LoginCredentialsType::AccountPortal);
		if (PlatformUser >= 0)
		{
			Account.PlatformUser(PlatformUser);
		}
	}

	UE::Online::FAccountId AccountId(const char* Provider, const char* Name) const
	{
		return Cloud.GetAccountId(FName(Provider), FString(Name));
	}

	UCommonUserEventRecorder* MakeRecorder()
	{
		UCommonUserEventRecorder* Recorder = NewObject<UCommonUserEventRecorder>();
		Recorders.Emplace(Recorder);
		Users()->OnLocalUserFailedSessionJoin.AddDynamic(Recorder, &UCommonUserEventRecorder::OnJoinFailed);
		Users()->OnLocalUserQueriesJoinCrossplay.AddDynamic(Recorder, &UCommonUserEventRecorder::OnCrossplayQuery);
		Users()->mOnEOSLoginProcessUpdated.AddDynamic(Recorder, &UCommonUserEventRecorder::OnLoginProcessUpdated);
		return Recorder;
	}

	void TearDown() override
	{
		if (HasFailure())
		{
			for (const FLogLine& Line : Log.GetLines())
			{
				printf("  log %s: %s\n", *Line.Category.ToString(), *Line.Message);
			}
		}
		Recorders.Empty();
		FOnlineIntegrationTest::TearDown();
	}

	TArray<TStrongObjectPtr<UCommonUserEventRecorder>> Recorders;
};
