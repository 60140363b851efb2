#pragma once

#include "Online/OnlineCloud.h"

namespace UE::Online::Test
{
	// Two players on two providers, for tests that need a little of everything: "alice" plays on
	// process "Host" and "bob" on process "Client"; each has an Epic account (Password and
	// AccountPortal logins, platform user 0 of their process) and a Steam account (Auto login;
	// alice's Steam account is signed in when Host starts). Epic accepts alice's Steam tokens.
	const TCHAR* GetTwoPlayerConfig();

	// A test's online cloud and the simulated processes that use it. The cloud is the run's active
	// one while the fixture lives; the processes end before it.
	class FOnlineCloudFixture
	{
	public:
		FOnlineCloudFixture();
		// The cloud configured from text (FOnlineCloud::ApplyConfigText); a refused line fails the
		// check of IsConfigured.
		explicit FOnlineCloudFixture(const FString& ConfigText);
		~FOnlineCloudFixture();
		FOnlineCloudFixture(const FOnlineCloudFixture&) = delete;
		FOnlineCloudFixture& operator=(const FOnlineCloudFixture&) = delete;

		FOnlineCloud& GetCloud() { return Cloud; }
		FOnlineCloud* operator->() { return &Cloud; }
		bool IsConfigured() const { return bConfigured; }

		// A new process of that name (the name also tells the cloud which process calls).
		FProcessContext& AddProcess(const FString& Name);
		// Null for a name no process has.
		FProcessContext* FindProcess(const FString& Name) const;
		// Ends the process: its services leave the run.
		void RemoveProcess(const FString& Name);

		// The process's services of that type.
		TSharedPtr<IOnlineServices> GetServices(FProcessContext& Process, EOnlineServices Services);

		// Ticks the core ticker of every process (or one), once per frame, in each one's scope.
		void Tick(int32 Frames = 1);
		void Tick(FProcessContext& Process, int32 Frames = 1);

		// Ticks every process until the operation completes, at most MaxFrames frames; the result,
		// or "Common.Timeout" when it did not complete.
		template <typename OpType>
		TOnlineResult<OpType> Wait(const TOnlineAsyncOpHandle<OpType>& Handle, int32 MaxFrames = 16)
		{
			for (int32 Frame = 0; Frame < MaxFrames && !Handle.IsComplete(); ++Frame)
			{
				Tick();
			}
			if (const TOnlineResult<OpType>* Result = Handle.TryGetResult())
			{
				return *Result;
			}
			return TOnlineResult<OpType>(Errors::Timeout());
		}

		// Signs a platform user in, in the process, and waits; the account id, or invalid.
		FAccountId Login(FProcessContext& Process, EOnlineServices Services, int32 PlatformUserId, FName CredentialsType, const FString& CredentialsId = FString(),
			const FString& CredentialsToken = FString());

	private:
		struct FProcessEntry
		{
			FString Name;
			TUniquePtr<FProcessContext> Process;
		};

		FOnlineCloud Cloud;
		TArray<FProcessEntry> Processes;
		bool bConfigured = true;
	};

	// Records every event of one kind raised through an interface's event, for assertions.
	template <typename EventType>
	class TOnlineEventRecorder
	{
	public:
		template <typename EventViewType>
		explicit TOnlineEventRecorder(EventViewType&& Event)
			: Handle(Event.Add([this](const EventType& Raised) { Events.Add(Raised); }))
		{
		}
		TOnlineEventRecorder(const TOnlineEventRecorder&) = delete;
		TOnlineEventRecorder& operator=(const TOnlineEventRecorder&) = delete;

		int32 Num() const { return Events.Num(); }
		const EventType& Last() const { return Events.Last(); }
		const EventType& operator[](int32 Index) const { return Events[Index]; }
		void Reset() { Events.Reset(); }
		void Unbind() { Handle.Unbind(); }

		TArray<EventType> Events;

	private:
		FOnlineEventDelegateHandle Handle;
	};
}
