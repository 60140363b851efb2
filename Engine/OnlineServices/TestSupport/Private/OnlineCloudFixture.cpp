/*
 * Holds a test's simulated processes and drives them by hand on one in-memory cloud. Work in a
 * process happens inside its FProcessScope, because GetServices and the core ticker are reached
 * through global functions that answer for the process in scope. Login starts a call in that
 * scope, then Wait ticks all processes until the call completes or the frames run out.
 */
#include "Online/OnlineCloudFixture.h"

#include "Containers/Ticker.h"

namespace UE::Online::Test
{
	const TCHAR* GetTwoPlayerConfig()
	{
		// Tests lean on what is left out here as well: bob has no ExternalAuth link, platform user
		// 1 is bound to nobody, and only alice_steam carries SignedIn.
		return TEXT(R"(
[Provider Epic]
Default=true
[Provider Steam]
Platform=true
[Account Epic alice]
DisplayName=Alice
Credential=Password:alice@mail:secret
Credential=AccountPortal
PlatformUser=0@Host
ExternalAuth=Steam:alice_steam
[Account Epic bob]
DisplayName=Bob
Credential=Password:bob@mail:hunter2
Credential=AccountPortal
PlatformUser=0@Client
[Account Steam alice_steam]
DisplayName=AliceOnSteam
Credential=Auto
PlatformUser=0@Host:SignedIn
[Account Steam bob_steam]
DisplayName=BobOnSteam
Credential=Auto
PlatformUser=0@Client
)");
	}

	FOnlineCloudFixture::FOnlineCloudFixture() = default;

	FOnlineCloudFixture::FOnlineCloudFixture(const FString& ConfigText)
	{
		bConfigured = Cloud.ApplyConfigText(ConfigText);
	}

	FOnlineCloudFixture::~FOnlineCloudFixture()
	{
		// Last made, first ended, as a host outlives its clients in most tests.
		while (!Processes.IsEmpty())
		{
			Processes.Pop();
		}
	}

	FProcessContext& FOnlineCloudFixture::AddProcess(const FString& Name)
	{
		// Names must be unique, since lookup and removal go by name alone and the cloud tells
		// callers apart by it.
		check(!FindProcess(Name));
		// The context lives on the heap, so the reference returned here stays valid when the array
		// grows or moves its entries; it ends with RemoveProcess or the fixture.
		Processes.Add(FProcessEntry{Name, MakeUnique<FProcessContext>(Name)});
		return *Processes.Last().Process;
	}

	FProcessContext* FOnlineCloudFixture::FindProcess(const FString& Name) const
	{
		const FProcessEntry* Found = Processes.FindByPredicate([&Name](const FProcessEntry& Entry) { return Entry.Name == Name; });
		return Found ? Found->Process.get() : nullptr;
	}

	void FOnlineCloudFixture::RemoveProcess(const FString& Name)
	{
		Processes.RemoveAll([&Name](const FProcessEntry& Entry) { return Entry.Name == Name; });
	}

	TSharedPtr<IOnlineServices> FOnlineCloudFixture::GetServices(FProcessContext& Process, EOnlineServices Services)
	{
		FProcessScope Scope(Process);
		return UE::Online::GetServices(Services);
	}

	void FOnlineCloudFixture::Tick(int32 Frames)
	{
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			// Goes by index and reads Num() afresh each step, so a process added during a tick
			// neither breaks the loop nor misses this frame.
			for (int32 Index = 0; Index < Processes.Num(); ++Index)
			{
				FProcessScope Scope(*Processes[Index].Process);
				FTSTicker::GetCoreTicker().Tick(0.0f);
			}
		}
	}

	void FOnlineCloudFixture::Tick(FProcessContext& Process, int32 Frames)
	{
		// Only this process advances; work that waits on another process's ticker makes no
		// progress here.
		FProcessScope Scope(Process);
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			FTSTicker::GetCoreTicker().Tick(0.0f);
		}
	}

	FAccountId FOnlineCloudFixture::Login(FProcessContext& Process, EOnlineServices Services, int32 PlatformUserId, FName CredentialsType, const FString& CredentialsId,
		const FString& CredentialsToken)
	{
		TSharedPtr<IOnlineServices> Online = GetServices(Process, Services);
		IAuthPtr Auth = Online ? Online->GetAuthInterface() : IAuthPtr();
		if (!Auth)
		{
			return FAccountId();
		}
		TOnlineAsyncOpHandle<FAuthLogin> Handle;
		{
			FProcessScope Scope(Process);
			FAuthLogin::Params Params;
			Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUserId);
			Params.CredentialsType = CredentialsType;
			Params.CredentialsId = CredentialsId;
			Params.CredentialsToken = FCredentialsToken(CredentialsToken);
			Handle = Auth->Login(std::move(Params));
		}
		const TOnlineResult<FAuthLogin> Result = Wait(Handle);
		return Result.IsOk() ? Result.GetOkValue().AccountInfo->AccountId : FAccountId();
	}
}
