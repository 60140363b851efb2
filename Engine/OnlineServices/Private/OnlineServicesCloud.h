#pragma once

#include "Containers/Ticker.h"
#include "OnlineCloudState.h"

#include <functional>
#include <memory>
#include <vector>

namespace UE::Online
{
	class FAuthCloud;
	class FConnectivityCloud;
	class FUserInfoCloud;
	class FSocialCloud;
	class FPresenceCloud;
	class FPrivilegesCloud;
	class FStatsCloud;
	class FSessionsCloud;
	class FExternalUICloud;
	class FTitleFileCloud;

	// What an asynchronous call does besides its result: events for its own process, delivered in
	// the same tick as the completion, before or after it.
	struct FCallEffects
	{
		TArray<std::function<void()>> OwnEvents;
		bool bOwnEventsFirst = false;
	};

	// The services of one provider in one simulated process, talking to the run's cloud.
	class FOnlineServicesCloud final : public IOnlineServices, public std::enable_shared_from_this<FOnlineServicesCloud>
	{
	public:
		struct FLocalUser
		{
			FPlatformUserId PlatformUserId;
			uint64 AccountKey = 0;
			TSharedRef<FAccountInfo> AccountInfo;
		};

		FOnlineServicesCloud(std::shared_ptr<FOnlineCloudState> InCloud, FName InProvider, EOnlineServices InType, FName InInstanceName);
		~FOnlineServicesCloud() override;

		// Joins the run; call in the owning process right after construction.
		void Initialize();
		// Leaves the run: the process's accounts sign out, pending work is dropped and later calls
		// fail with "Common.NotConfigured".
		void Shutdown();
		bool IsShutDown() const { return Process == nullptr; }

		// IOnlineServices
		EOnlineServices GetServicesProvider() const override { return Type; }
		FName GetInstanceName() const override { return InstanceName; }
		IAuthPtr GetAuthInterface() override;
		IConnectivityPtr GetConnectivityInterface() override;
		IUserInfoPtr GetUserInfoInterface() override;
		ISocialPtr GetSocialInterface() override;
		IPresencePtr GetPresenceInterface() override;
		IPrivilegesPtr GetPrivilegesInterface() override;
		IStatsPtr GetStatsInterface() override;
		ISessionsPtr GetSessionsInterface() override;
		IExternalUIPtr GetExternalUIInterface() override;
		ITitleFilePtr GetTitleFileInterface() override;

		FOnlineCloudState& GetCloud() const { return *Cloud; }
		// Null when the cloud lost the provider.
		FCloudProvider* GetProvider() const { return Cloud->FindProvider(ProviderName); }
		FName GetProviderName() const { return ProviderName; }
		FProcessContext* GetProcess() const { return Process; }
		const FString& GetProcessName() const { return ProcessName; }
		EOnlineServicesConnectionStatus GetConnectionStatus() const;
		bool IsConnected() const { return GetConnectionStatus() == EOnlineServicesConnectionStatus::Connected; }
		// The status this process last saw; the connectivity interface raises its event on changes.
		EOnlineServicesConnectionStatus& GetKnownConnectionStatus() { return KnownConnectionStatus; }

		// Ids of this process; 0 and invalid ids for what does not belong to this provider.
		FAccountId ToAccountId(uint64 Key) const;
		uint64 ToAccountKey(const FAccountId& Id) const;
		FOnlineSessionId ToSessionId(uint64 Key) const;
		uint64 ToSessionKey(const FOnlineSessionId& Id) const;
		// Log text of ids of this process, whichever process is current.
		FString Describe(const FAccountId& Id) const { return Ids ? Ids->ToLogString(Id) : ToLogString(Id); }
		FString Describe(const FOnlineSessionId& Id) const { return Ids ? Ids->ToLogString(Id) : ToLogString(Id); }
		FString Describe(const FOnlineLobbyId& Id) const { return Ids ? Ids->ToLogString(Id) : ToLogString(Id); }
		// The log text of an account id as this process knows it now, for a call summary that is
		// written only when read.
		struct FLogId
		{
			FAccountId Id;
			uint64 Key = 0;
			FString ToString() const;
		};
		FLogId LogId(const FAccountId& Id) const;
		// The summary "LocalAccountId=<id>" of a call that names only its local account.
		FOnlineCallParams LocalAccountSummary(const FAccountId& LocalAccountId) const;
		// The account of an id, when it is one of this provider's.
		FCloudAccount* FindAccount(const FAccountId& Id) const;

		const TArray<FLocalUser>& GetLocalUsers() const { return LocalUsers; }
		const FLocalUser* FindLocalUser(FPlatformUserId PlatformUserId) const;
		const FLocalUser* FindLocalUser(uint64 AccountKey) const;
		bool IsLocalUser(uint64 AccountKey) const { return FindLocalUser(AccountKey) != nullptr; }
		// The key of a signed-in local account, or 0.
		uint64 GetLocalUserKey(const FAccountId& Id) const;
		const FLocalUser& AddLocalUser(FPlatformUserId PlatformUserId, uint64 AccountKey);
		void RemoveLocalUser(uint64 AccountKey);
		// A fresh account info of the local user (its display name as the cloud has it now).
		TSharedRef<FAccountInfo> MakeAccountInfo(FPlatformUserId PlatformUserId, uint64 AccountKey, ELoginStatus Status) const;

		FAuthCloud& GetAuth() const { return *Auth; }
		FConnectivityCloud& GetConnectivity() const { return *Connectivity; }
		FSocialCloud& GetSocial() const { return *Social; }
		FPresenceCloud& GetPresence() const { return *Presence; }
		FStatsCloud& GetStats() const { return *Stats; }
		FSessionsCloud& GetSessions() const { return *Sessions; }

		// Runs Work on this process's next services tick.
		void Enqueue(std::function<void()> Work);

		// The machinery of every asynchronous call: record it, then fail it (fault rule, no
		// connection, services shut down), hold it, or let Effect act and complete it, inside the
		// call or on the next tick as the provider's timing says.
		template <typename OpType, typename EffectType>
		TOnlineAsyncOpHandle<OpType> RunAsync(FOnlineCallParams Summary, EffectType&& Effect, bool bNeedsConnection = true);

		// The machinery of every immediate call: record it and apply fault rules.
		template <typename OpType, typename FunctionType>
		TOnlineResult<OpType> RunSync(FOnlineCallParams Summary, FunctionType&& Function) const;

	private:
		// An asynchronous call's work, made in one allocation with its operation state.
		struct FQueuedCall
		{
			virtual ~FQueuedCall() = default;
			// Acts and completes the call in its process; with an error, completes with it instead.
			virtual void Run(const FOnlineError* ForcedError) = 0;
		};
		template <typename OpType, typename ActType>
		struct TQueuedCall;

		bool Tick(float DeltaSeconds);
		// Whether the provider completes that call inside it rather than on a later tick.
		bool RunsInCall(FName Call) const;
		void ScheduleWork(FName Call, std::function<void()> Work);
		void ScheduleWork(FName Call, std::shared_ptr<FQueuedCall> Work);

		std::shared_ptr<FOnlineCloudState> Cloud;
		FName ProviderName;
		EOnlineServices Type;
		FName InstanceName;
		FProcessContext* Process = nullptr;
		FString ProcessName;
		FOnlineIdRegistryRegistry* Ids = nullptr;
		EOnlineServicesConnectionStatus KnownConnectionStatus = EOnlineServicesConnectionStatus::NotConnected;
		TArray<FLocalUser> LocalUsers;
		// Where each signed-in account sits in LocalUsers: a listener's check is a look-up.
		TMap<uint64, int32> LocalUserIndexByKey;
		// Work for the next tick: a plain function, or a call's work run without a forced error.
		struct FPendingWork
		{
			std::function<void()> Plain;
			std::shared_ptr<FQueuedCall> Queued;
		};
		std::vector<FPendingWork> Pending;
		// The list the last tick ran, kept for its capacity.
		std::vector<FPendingWork> SpareWork;

		std::shared_ptr<FAuthCloud> Auth;
		std::shared_ptr<FConnectivityCloud> Connectivity;
		std::shared_ptr<FUserInfoCloud> UserInfo;
		std::shared_ptr<FSocialCloud> Social;
		std::shared_ptr<FPresenceCloud> Presence;
		std::shared_ptr<FPrivilegesCloud> Privileges;
		std::shared_ptr<FStatsCloud> Stats;
		std::shared_ptr<FSessionsCloud> Sessions;
		std::shared_ptr<FExternalUICloud> ExternalUI;
		std::shared_ptr<FTitleFileCloud> TitleFile;
	};

	template <typename OpType, typename ActType>
	struct FOnlineServicesCloud::TQueuedCall final : Private::TOnlineAsyncOpState<OpType>, FOnlineServicesCloud::FQueuedCall
	{
		using FResult = TOnlineResult<OpType>;

		TQueuedCall(std::weak_ptr<FOnlineServicesCloud> InServices, ActType&& InAct, bool bInNeedsConnection)
			: Services(std::move(InServices)), Act(std::move(InAct)), bNeedsConnection(bInNeedsConnection)
		{
		}

		void Run(const FOnlineError* ForcedError) override
		{
			const std::shared_ptr<FOnlineServicesCloud> This = Services.lock();
			if (!This || This->IsShutDown())
			{
				return;
			}
			FProcessScope Scope(*This->GetProcess());
			if (ForcedError)
			{
				this->Complete(FResult(*ForcedError));
				return;
			}
			if (bNeedsConnection && !This->IsConnected())
			{
				this->Complete(FResult(Errors::NoConnection()));
				return;
			}
			FCallEffects Effects;
			FResult Result = Act(Effects);
			if (Effects.bOwnEventsFirst)
			{
				for (const std::function<void()>& Event : Effects.OwnEvents)
				{
					Event();
				}
			}
			this->Complete(std::move(Result));
			if (!Effects.bOwnEventsFirst)
			{
				for (const std::function<void()>& Event : Effects.OwnEvents)
				{
					Event();
				}
			}
		}

		std::weak_ptr<FOnlineServicesCloud> Services;
		ActType Act;
		bool bNeedsConnection;
	};

	template <typename OpType, typename EffectType>
	TOnlineAsyncOpHandle<OpType> FOnlineServicesCloud::RunAsync(FOnlineCallParams Summary, EffectType&& Effect, bool bNeedsConnection)
	{
		using FResult = TOnlineResult<OpType>;
		using FState = Private::TOnlineAsyncOpState<OpType>;
		using FAct = decltype(Private::MakeCopyableFunctor(std::forward<EffectType>(Effect)));
		// Interned once per call type rather than looked up on every call.
		static const FName Call(OpType::Name);
		Cloud->Record(ProcessName, ProviderName, Call, std::move(Summary));

		const std::shared_ptr<TQueuedCall<OpType, FAct>> Queued = std::make_shared<TQueuedCall<OpType, FAct>>(
			weak_from_this(), Private::MakeCopyableFunctor(std::forward<EffectType>(Effect)), bNeedsConnection);
		std::shared_ptr<FState> OpState(Queued, static_cast<FState*>(Queued.get()));

		if (IsShutDown())
		{
			OpState->Complete(FResult(Errors::NotConfigured()));
		}
		else if (TOptional<FOnlineError> Fault = Cloud->TakeFault(ProviderName, Call, ProcessName))
		{
			const FOnlineError Error = *Fault;
			ScheduleWork(Call, [Queued, Error] { Queued->Run(&Error); });
		}
		else if (Cloud->ShouldHold(ProviderName, Call, ProcessName))
		{
			Cloud->HeldCalls.Add(FHeldCall{ProviderName, Call, ProcessName, [Queued](const FOnlineError* ForcedError) { Queued->Run(ForcedError); }});
		}
		else
		{
			ScheduleWork(Call, std::shared_ptr<FQueuedCall>(Queued));
		}
		return TOnlineAsyncOpHandle<OpType>(std::move(OpState));
	}

	template <typename OpType, typename FunctionType>
	TOnlineResult<OpType> FOnlineServicesCloud::RunSync(FOnlineCallParams Summary, FunctionType&& Function) const
	{
		static const FName Call(OpType::Name);
		Cloud->Record(ProcessName, ProviderName, Call, std::move(Summary));
		if (IsShutDown())
		{
			return TOnlineResult<OpType>(Errors::NotConfigured());
		}
		if (TOptional<FOnlineError> Fault = Cloud->TakeFault(ProviderName, Call, ProcessName))
		{
			return TOnlineResult<OpType>(*Fault);
		}
		return Function();
	}
}
