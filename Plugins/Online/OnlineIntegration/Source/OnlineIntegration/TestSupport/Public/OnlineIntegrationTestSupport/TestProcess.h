#pragma once

#include "CoreUObject.h"
#include "Engine/GameInstance.h"
#include "Online/CoreOnline.h"
#include "Online/Auth.h"
#include "Simulation/Simulation.h"

#include <memory>

class UCommonUserSubsystem;
class ULocalUserInfoPrivate;
class UOnlineIntegrationBackend;
class UOnlineUserBackendLinkPrivate;
class UOnlineIntegrationState;
class UOnlineIntegrationSubsystem;

// A handle on one simulated game process of a test (the host or a client): its game instance and
// subsystems, the objects the test keeps alive in it, and signing its players in.
//
// Raw object pointers from a process are only usable inside its scope. Enter() makes the process
// current for the rest of the test (until another is entered); Scope() makes it current for one
// block. Frames (FSimulation::Tick) run every process, each in its own scope, whatever is entered.
class FTestProcess
{
public:
	FTestProcess(FGameProcess& InProcess, FSimulation& InSimulation, std::unique_ptr<FProcessScope>& InEnteredScope);
	~FTestProcess();
	FTestProcess(const FTestProcess&) = delete;
	FTestProcess& operator=(const FTestProcess&) = delete;

	FGameProcess& GetProcess() const { return Process; }
	FProcessContext& GetContext() const { return Process.GetContext(); }
	const FString& GetName() const { return Process.GetName(); }

	// Leaves the process entered before (if any) and makes this one current until the test ends,
	// another is entered or the process stops. Not to be called while a Scope() is open.
	FTestProcess& Enter();
	// This process is current until the returned scope ends; the entered one comes back then.
	[[nodiscard]] FProcessScope Scope() const { return FProcessScope(GetContext()); }

	UGameInstance* GetGameInstance() const { return Process.GetGameInstance(); }
	template <typename T>
	T* GetSubsystem() const
	{
		UGameInstance* GameInstance = GetGameInstance();
		return GameInstance ? GameInstance->GetSubsystem<T>() : nullptr;
	}
	UCommonUserSubsystem* Users() const;
	UOnlineIntegrationSubsystem* Integration() const;
	// Null when the subsystem is missing.
	UOnlineIntegrationState* State() const;
	// The backend on that provider's services; null when there is none.
	UOnlineIntegrationBackend* Backend(FName Provider) const;

	// Keeps the object alive until the test ends (or ReleaseKept): it is let go inside this
	// process's scope before the process shuts down, as every strong reference must be.
	template <typename T>
	T* Keep(T* Object)
	{
		if (Object)
		{
			Kept.Emplace(Object);
		}
		return Object;
	}
	void ReleaseKept();

	// The user subsystem's local user of that index (for that platform user, or the subsystem's
	// choice when negative), which may make a local player; null when refused.
	ULocalUserInfoPrivate* InitializeUser(int32 LocalPlayerIndex, int32 PlatformUser = -1);
	// The local user of that platform user; null when there is none.
	ULocalUserInfoPrivate* User(int32 PlatformUser = 0) const;
	// A local user made outside the subsystem, with one link per backend as the subsystem makes
	// them, kept alive: no events reach it unless the test calls its handlers.
	ULocalUserInfoPrivate* MakeDetachedLocalUser();
	// A link on the backend (outer: the user subsystem unless given), as the registry makes them,
	// kept alive.
	UOnlineUserBackendLinkPrivate* MakeLink(UOnlineIntegrationBackend* OnBackend, UObject* Outer = nullptr);

	// Signs the platform user's local user in to the provider's backend the way the game does: an
	// authentication sequence of one step with that login type, queued through the user subsystem
	// and run frame by frame until it finishes (at most MaxFrames). The local user is made when
	// missing. Returns the account the backend link then holds, invalid unless it is logged in.
	UE::Online::FAccountId SignIn(int32 PlatformUser, FName Provider, FName LoginType = UE::Online::LoginCredentialsType::AccountPortal, int32 MaxFrames = 100);
	// The same with a logout step (bForgetAuth forgets the stored authentication); true when the
	// link ends not logged in.
	bool SignOut(int32 PlatformUser, FName Provider, bool bForgetAuth = false, int32 MaxFrames = 100);

private:
	// Runs the one-step sequence; false when it did not finish in time.
	bool RunSequence(int32 PlatformUser, FName Provider, const FString& StepText, int32 MaxFrames);

	FGameProcess& Process;
	FSimulation& Simulation;
	std::unique_ptr<FProcessScope>& EnteredScope;
	TArray<TStrongObjectPtr<UObject>> Kept;
};
