/*
 * Signs players in and takes them through creating and joining a game session, and builds session
 * definitions from property text. SignInPlayer comes first, since hosting and joining look up the
 * account through the user's backend link. Both operations wait on their async handle and record a
 * test failure if it gives no success. The id returned by HostGameSession belongs to the host's
 * process, and JoinGameSession carries it over to the joining one.
 */
#include "OnlineIntegrationTestSupport/SessionTest.h"

#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserBackendLink.h"
#include "SessionDefinition.h"

using namespace UE::Online;

ULocalUserInfoPrivate* FSessionTest::SignInPlayer(FTestProcess& Process, const char* Name, std::initializer_list<const char*> Providers)
{
	for (const char* Provider : Providers)
	{
		// Every account exists and is bound to user 0 of this process before the first sign-in.
		// With name "Ann" and provider "Epic" the account is "Ann-Epic".
		AddAccount(Provider, FString::Printf("%s-%s", Name, Provider)).PlatformUser(0, Process.GetName());
	}
	Process.Enter();
	for (const char* Provider : Providers)
	{
		// A failed sign-in is recorded but does not stop the loop, so the remaining providers are
		// still tried and the user is still returned.
		EXPECT_TRUE(Process.SignIn(0, Provider).IsValid()) << Name << " on " << Provider;
	}
	return Process.User();
}

FAccountId FSessionTest::AccountOf(const ULocalUserInfo* User, FTestProcess& Process, FName Provider)
{
	// A null user or a missing backend link yields a default account id rather than a crash.
	const UOnlineUserBackendLink* Link = User ? User->GetUserBackend(Process.Backend(Provider)) : nullptr;
	return Link ? Link->GetAccountId() : FAccountId();
}

FOnlineSessionId FSessionTest::HostGameSession(FTestProcess& Process, const ULocalUserInfo* User, FName Provider, FCustomSessionSettingsMap Settings, uint32 MaxConnections)
{
	Process.Enter();
	const ISessionsPtr Sessions = Process.Backend(Provider)->GetServices()->GetSessionsInterface();
	FCreateSession::Params Params;
	Params.LocalAccountId = AccountOf(User, Process, Provider);
	Params.SessionName = NAME_GameSession;
	Params.SchemaName = FName("GameSession");
	Params.NumMaxConnections = MaxConnections;
	Params.CustomSettings = std::move(Settings);
	const TOnlineAsyncOpHandle<FCreateSession> Handle = Await(Sessions->CreateSession(std::move(Params)));
	const TOnlineResult<FCreateSession>* Result = Handle.TryGetResult();
	// A null result means that the operation had not completed when the wait ended, which the
	// message reports apart from a real error.
	if (!Result || Result->IsError())
	{
		ADD_FAILURE() << "CreateSession: " << (Result ? *Result->GetErrorValue().GetLogString() : "not completed");
		return FOnlineSessionId();
	}
	// Creation reports no id to the caller here, so the session is looked up by the same name that
	// it was created under.
	const TOnlineResult<FGetSessionByName> Session = Sessions->GetSessionByName({NAME_GameSession});
	return Session.IsOk() ? Session.GetOkValue().Session->GetSessionId() : FOnlineSessionId();
}

bool FSessionTest::JoinGameSession(FTestProcess& HostProcess, const FOnlineSessionId& HostSessionId, FTestProcess& Process, const ULocalUserInfo* User, FName Provider)
{
	TArray<uint8> Bytes;
	{
		// Id handles are resolved through the current process's registry, so the host must turn
		// its id into bytes. The block ends this scope before Enter replaces the entered one, as
		// scopes have to end in reverse order.
		FProcessScope InHost = HostProcess.Scope();
		Bytes = FOnlineIdRegistryRegistry::Get().ToReplicationData(HostSessionId);
	}
	Process.Enter();
	FJoinSession::Params Params;
	Params.LocalAccountId = AccountOf(User, Process, Provider);
	Params.SessionName = NAME_GameSession;
	// Rebuilds the id from those bytes in the joining process's registry; the host's own handle
	// would not mean the same session here.
	Params.SessionId = FOnlineIdRegistryRegistry::Get().ToSessionId(HostSessionId.GetOnlineServicesType(), Bytes);
	const TOnlineAsyncOpHandle<FJoinSession> Handle = Await(Process.Backend(Provider)->GetServices()->GetSessionsInterface()->JoinSession(std::move(Params)));
	const TOnlineResult<FJoinSession>* Result = Handle.TryGetResult();
	if (!Result || Result->IsError())
	{
		ADD_FAILURE() << "JoinSession: " << (Result ? *Result->GetErrorValue().GetLogString() : "not completed");
		return false;
	}
	return true;
}

USessionDefinition* FSessionTest::ImportSessionDefinition(FTestProcess& Process, FName Name, std::initializer_list<std::pair<const char*, const char*>> Properties,
	TArray<FString>& OutRejected)
{
	FProcessScope InProcess = Process.Scope();
	USessionDefinition* Definition = Process.Keep(NewObject<USessionDefinition>(nullptr, nullptr, Name));
	for (const auto& [PropertyName, Text] : Properties)
	{
		const FProperty* Property = USessionDefinition::StaticClass()->FindPropertyByName(FName(PropertyName));
		// An unknown property name and text that the property cannot parse are both rejected,
		// listed as "Name=Text". The other pairs are still applied, so the definition may be
		// partly filled.
		if (!Property || !Property->ImportText(FString(Text), Definition))
		{
			OutRejected.Add(FString::Printf("%s=%s", PropertyName, Text));
		}
	}
	return Definition;
}

USessionDefinition* FSessionTest::MakeSessionDefinition(FTestProcess& Process, std::initializer_list<std::pair<const char*, const char*>> Properties, const char* Name)
{
	TArray<FString> Rejected;
	// Tests that expect rejections call ImportSessionDefinition themselves; here each rejected
	// pair becomes a test failure.
	USessionDefinition* Definition = ImportSessionDefinition(Process, FName(Name), Properties, Rejected);
	for (const FString& Pair : Rejected)
	{
		ADD_FAILURE() << *Pair;
	}
	return Definition;
}
