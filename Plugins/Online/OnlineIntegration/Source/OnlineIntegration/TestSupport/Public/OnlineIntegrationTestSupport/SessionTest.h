#pragma once

#include "Online/Sessions.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"

#include <initializer_list>
#include <utility>

class ULocalUserInfo;
class ULocalUserInfoPrivate;
class USessionDefinition;

// Game sessions between the test's processes: players signed in to several providers, a host
// creating the game session and members joining it through the services, and session
// definitions made from asset text. Each process sees the others only through the services.
class FSessionTest : public FOnlineIntegrationTest
{
public:
	// A session definition of that name made from property texts as an asset gives them, kept
	// alive by the process; each pair the definition does not take is added to OutRejected as
	// "<property>=<text>".
	static USessionDefinition* ImportSessionDefinition(FTestProcess& Process, FName Name, std::initializer_list<std::pair<const char*, const char*>> Properties,
		TArray<FString>& OutRejected);

protected:
	// The process's first player (platform user 0), signed in on each provider to an account
	// named "<Name>-<provider>" that only this process's platform user 0 reaches. Leaves the
	// process entered. Null when the local user could not be made.
	ULocalUserInfoPrivate* SignInPlayer(FTestProcess& Process, const char* Name, std::initializer_list<const char*> Providers);

	// The user's account on the process's backend of that provider; invalid without one.
	static UE::Online::FAccountId AccountOf(const ULocalUserInfo* User, FTestProcess& Process, FName Provider);

	// The user creates the game session ("GameSession") on the provider, running frames until it
	// is made; its id in that process, invalid when the services refused. Leaves the process
	// entered.
	UE::Online::FOnlineSessionId HostGameSession(FTestProcess& Process, const ULocalUserInfo* User, FName Provider,
		UE::Online::FCustomSessionSettingsMap Settings = UE::Online::FCustomSessionSettingsMap(), uint32 MaxConnections = 4);

	// The user joins, as its game session, the session the host process knows by HostSessionId,
	// which travels between the processes as replication data. A refusal fails the test. Leaves
	// the member process entered.
	bool JoinGameSession(FTestProcess& HostProcess, const UE::Online::FOnlineSessionId& HostSessionId, FTestProcess& Process, const ULocalUserInfo* User, FName Provider);

	// A session definition of the entered process made from property texts as an asset gives
	// them ({"HostingBackend", "Epic"}), kept alive by that process. A text that does not import
	// fails the test.
	USessionDefinition* MakeSessionDefinition(FTestProcess& Process, std::initializer_list<std::pair<const char*, const char*>> Properties, const char* Name = "TestDefinition");

	// Runs frames until the operation completed (at most MaxFrames); the handle holds its result.
	template <typename OpType>
	UE::Online::TOnlineAsyncOpHandle<OpType> Await(UE::Online::TOnlineAsyncOpHandle<OpType> Handle, int32 MaxFrames = 10)
	{
		Simulation.RunUntil([&Handle] { return Handle.IsComplete(); }, MaxFrames);
		return Handle;
	}
};

// A reflected property of the object, for values that neither configuration nor asset text can
// give (a backend's crossplay group, an out-of-range enumeration value).
template <typename ValueType>
ValueType& ReflectedPropertyOf(UObject* Object, const char* Name)
{
	const FProperty* Property = Object->GetClass()->FindPropertyByName(FName(Name));
	check(Property);
	return *static_cast<ValueType*>(Property->ContainerPtrToValuePtr(Object));
}
