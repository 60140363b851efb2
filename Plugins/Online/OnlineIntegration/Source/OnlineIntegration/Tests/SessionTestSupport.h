#pragma once

#include "CommonSessionSubsystem.h"
#include "LocalUserTestSupport.h"
#include "Online/OnlineIdRegistry.h"

// Game processes with named backends ("Epic", "Steam" ...) whose local users sign in and host or
// join sessions on the in-memory services; each process sees the others only through them.
class FSessionTest : public FLocalUserTest
{
protected:
	// A process of that name with one backend per provider; the providers must have been added.
	FGameProcess& StartGame(const char* Name, std::initializer_list<const char*> Providers, const FString& Extra = FString())
	{
		return StartProcess(BackendConfig(Providers, Extra), FString(), FString(Name));
	}

	// Makes the process current for the calls that follow.
	void Enter(FGameProcess& Process)
	{
		Scope.reset();
		Scope = std::make_unique<FProcessScope>(Process.GetContext());
	}

	template <typename T>
	static T* SubsystemOf(FGameProcess& Process)
	{
		return Process.GetGameInstance()->GetSubsystem<T>();
	}

	UOnlineIntegrationBackend* BackendOf(FGameProcess& Process, const char* Provider)
	{
		return SubsystemOf<UOnlineIntegrationSubsystem>(Process)->GetOnlineIntegrationState()->GetBackendByProvider(FName(Provider));
	}

	// The process's local user of player index 0, signed in on each provider under the account
	// name "<Name>-<provider>". Leaves the process current.
	ULocalUserInfoPrivate* SignIn(FGameProcess& Process, const char* Name, std::initializer_list<const char*> Providers)
	{
		Enter(Process);
		FCommonUserInitializeParams Params;
		Params.LocalPlayerIndex = 0;
		Params.PlatformUser = FPlatformUserId::CreateFromInternalId(0);
		Params.bCanCreateNewLocalPlayer = true;
		ULocalUserInfoPrivate* User = Cast<ULocalUserInfoPrivate>(SubsystemOf<UCommonUserSubsystem>(Process)->TryToInitializeUser(Params));
		for (const char* Provider : Providers)
		{
			const FString Account = FString::Printf("%s-%s", Name, Provider);
			Cloud.AddAccount(Provider, Account).Credential(UE::Online::LoginCredentialsType::Developer, Account);
			UE::Online::FAuthLogin::Params Login;
			Login.PlatformUserId = Params.PlatformUser;
			Login.CredentialsType = UE::Online::LoginCredentialsType::Developer;
			Login.CredentialsId = Account;
			UE::Online::TOnlineAsyncOpHandle<UE::Online::FAuthLogin> Handle = BackendOf(Process, Provider)->GetServices()->GetAuthInterface()->Login(std::move(Login));
			Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
			Enter(Process);
		}
		return User;
	}

	UE::Online::FAccountId AccountOf(ULocalUserInfo* User, FGameProcess& Process, const char* Provider)
	{
		const UOnlineUserBackendLink* Link = User->GetUserBackend(BackendOf(Process, Provider));
		return Link ? Link->GetAccountId() : UE::Online::FAccountId();
	}

	// Waits for the operation, running frames; leaves the process current. The handle keeps the
	// result.
	template <typename OpType>
	UE::Online::TOnlineAsyncOpHandle<OpType> Await(FGameProcess& Process, UE::Online::TOnlineAsyncOpHandle<OpType> Handle)
	{
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, 10);
		Enter(Process);
		return Handle;
	}

	// The user hosts the game session on the provider with the custom settings; its id in that
	// process, invalid when the creation failed.
	UE::Online::FOnlineSessionId HostSession(FGameProcess& Process, ULocalUserInfo* User, const char* Provider, UE::Online::FCustomSessionSettingsMap Settings = {})
	{
		using namespace UE::Online;
		Enter(Process);
		ISessionsPtr Sessions = BackendOf(Process, Provider)->GetServices()->GetSessionsInterface();
		FCreateSession::Params Params;
		Params.LocalAccountId = AccountOf(User, Process, Provider);
		Params.SessionName = FName("GameSession");
		Params.SchemaName = FName("GameSession");
		Params.NumMaxConnections = 4;
		Params.CustomSettings = std::move(Settings);
		Await(Process, Sessions->CreateSession(std::move(Params)));
		TOnlineResult<FGetSessionByName> Session = Sessions->GetSessionByName({FName("GameSession")});
		return Session.IsOk() ? Session.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
	}

	// The user joins, as its game session, the session the host process knows by HostSessionId.
	bool JoinSession(FGameProcess& HostProcess, const UE::Online::FOnlineSessionId& HostSessionId, FGameProcess& Process, ULocalUserInfo* User, const char* Provider)
	{
		using namespace UE::Online;
		Enter(HostProcess);
		const TArray<uint8> Bytes = FOnlineIdRegistryRegistry::Get().ToReplicationData(HostSessionId);
		Enter(Process);
		FJoinSession::Params Params;
		Params.LocalAccountId = AccountOf(User, Process, Provider);
		Params.SessionName = FName("GameSession");
		Params.SessionId = FOnlineIdRegistryRegistry::Get().ToSessionId(HostSessionId.GetOnlineServicesType(), Bytes);
		const TOnlineAsyncOpHandle<FJoinSession> Handle = Await(Process, BackendOf(Process, Provider)->GetServices()->GetSessionsInterface()->JoinSession(std::move(Params)));
		const TOnlineResult<FJoinSession>* Result = Handle.TryGetResult();
		if (Result && Result->IsError())
		{
			ADD_FAILURE() << "JoinSession: " << *Result->GetErrorValue().GetLogString();
		}
		return Result && Result->IsOk();
	}
};
