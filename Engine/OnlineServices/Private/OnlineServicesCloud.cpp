/*
 * Runs one provider's online services for one simulated process: it owns the interface
 * implementations, translates between ids and cloud keys, tracks the signed-in local accounts and
 * completes asynchronous calls. Initialize must follow construction, because a null Process means
 * shut down and a null Ids makes the key and id conversions return nothing. Work from RunAsync
 * reaches ScheduleWork, which runs it on the spot or appends it to Pending for Tick to drain.
 * Shutdown clears Process first, so Tick stops and Enqueue drops new work, and then announces the
 * sign-outs.
 */
#include "OnlineServicesCloud.h"

#include "AuthCloud.h"
#include "ConnectivityCloud.h"
#include "ExternalUICloud.h"
#include "PresenceCloud.h"
#include "PrivilegesCloud.h"
#include "SessionsCloud.h"
#include "SocialCloud.h"
#include "StatsCloud.h"
#include "TitleFileCloud.h"
#include "UserInfoCloud.h"

namespace UE::Online
{
	FOnlineServicesCloud::FOnlineServicesCloud(std::shared_ptr<FOnlineCloudState> InCloud, FName InProvider, EOnlineServices InType, FName InInstanceName)
		: Cloud(std::move(InCloud))
		, ProviderName(InProvider)
		, Type(InType)
		, InstanceName(InInstanceName)
	{
		// Every interface exists; which ones the getters hand out is the provider's configuration.
		Auth = std::make_shared<FAuthCloud>(*this);
		Connectivity = std::make_shared<FConnectivityCloud>(*this);
		UserInfo = std::make_shared<FUserInfoCloud>(*this);
		Social = std::make_shared<FSocialCloud>(*this);
		Presence = std::make_shared<FPresenceCloud>(*this);
		Privileges = std::make_shared<FPrivilegesCloud>(*this);
		Stats = std::make_shared<FStatsCloud>(*this);
		Sessions = std::make_shared<FSessionsCloud>(*this);
		ExternalUI = std::make_shared<FExternalUICloud>(*this);
		TitleFile = std::make_shared<FTitleFileCloud>(*this);
	}

	FOnlineServicesCloud::~FOnlineServicesCloud()
	{
		// Does nothing if the registry has already shut the services down. Shutdown hands the
		// cloud a raw this pointer, since shared_from_this would throw once destruction has begun.
		Shutdown();
	}

	// Kept apart from the constructor because shared_from_this needs an owning shared_ptr, which
	// does not exist until construction has finished.
	void FOnlineServicesCloud::Initialize()
	{
		Process = &FProcessContext::Current();
		ProcessName = Process->GetName();
		Ids = &FOnlineIdRegistryRegistry::Get();
		// Needs Process and ProcessName set above: GetConnectionStatus reports NotConnected while
		// Process is null, and it asks the provider by process name.
		KnownConnectionStatus = GetConnectionStatus();
		Cloud->RegisterEndpoint(shared_from_this());

		// A weak binding: the ticker calls it only while these services live and drops the entry
		// once they are gone. Tick holds them itself while it runs work.
		FTSTicker::GetCoreTicker().AddTicker(FTSTicker::FTickerDelegate::CreateSPLambda(shared_from_this(), [this](float DeltaSeconds)
		{
			// The result decides whether the ticker keeps the entry: false, returned after a
			// shutdown, removes it.
			return Tick(DeltaSeconds);
		}));

		// Consoles start with their platform users signed in.
		if (FCloudProvider* Provider = GetProvider())
		{
			// Keys are collected so that notifications start after the whole scan, when every
			// starting user is already in LocalUsers.
			TArray<uint64> SignedIn;
			for (const TPair<uint64, FCloudAccount>& Pair : Provider->Accounts)
			{
				for (const FCloudPlatformBinding& Binding : Pair.Value.PlatformBindings)
				{
					// An empty process name matches any process. A platform user takes one account
					// and an account signs in once: if two accounts are bound to platform user 0,
					// the first one visited wins and the other is skipped.
					if (Binding.bSignedInAtStart && (Binding.ProcessName.IsEmpty() || Binding.ProcessName == ProcessName)
						&& !FindLocalUser(FPlatformUserId::CreateFromInternalId(Binding.PlatformUserId)) && !IsLocalUser(Pair.Key))
					{
						AddLocalUser(FPlatformUserId::CreateFromInternalId(Binding.PlatformUserId), Pair.Key);
						SignedIn.Add(Pair.Key);
					}
				}
			}
			for (const uint64 Key : SignedIn)
			{
				FPresenceCloud::NotifyPresenceChanged(*Cloud, ProviderName, Key);
			}
		}
	}

	void FOnlineServicesCloud::Shutdown()
	{
		// Makes repeated calls harmless, such as an explicit Shutdown followed by the
		// destructor's.
		if (!Process)
		{
			return;
		}
		// Cleared before anything else so that IsShutDown holds for the rest of this function:
		// nothing can be queued behind the cleared list, and a Tick that is running its work stops
		// at its next check.
		Process = nullptr;
		Pending.clear();
		Cloud->UnregisterEndpoint(this);
		TArray<uint64> SignedOut;
		for (const FLocalUser& User : LocalUsers)
		{
			// The account info is shared, so code still holding it sees the sign-out too.
			User.AccountInfo->LoginStatus = ELoginStatus::NotLoggedIn;
			SignedOut.Add(User.AccountKey);
		}
		// Emptied before the notifications below, so that IsLocalUser is already false for these
		// accounts when they go out. SignedOut keeps the keys for that loop.
		LocalUsers.Reset();
		LocalUserIndexByKey.Reset();
		for (const uint64 Key : SignedOut)
		{
			FPresenceCloud::NotifyPresenceChanged(*Cloud, ProviderName, Key);
		}
	}

	namespace
	{
		// Returns null when the provider is gone or its configuration lacks the flag. The check is
		// made on every getter call, so an interface handed out earlier is not taken back. The
		// result shares the reference count of Owner while pointing at Impl, which Owner holds.
		template <typename InterfaceType, typename ImplType>
		TSharedPtr<InterfaceType> Expose(const std::shared_ptr<FOnlineServicesCloud>& Owner, const std::shared_ptr<ImplType>& Impl, EOnlineInterfaces Flag)
		{
			const FCloudProvider* Provider = Owner->GetProvider();
			if (!Provider || !EnumHasAnyFlags(Provider->Interfaces, Flag))
			{
				return TSharedPtr<InterfaceType>();
			}
			// The interface keeps its services alive.
			return TSharedPtr<InterfaceType>(std::shared_ptr<InterfaceType>(Owner, static_cast<InterfaceType*>(Impl.get())));
		}
	}

	IAuthPtr FOnlineServicesCloud::GetAuthInterface() { return Expose<IAuth>(shared_from_this(), Auth, EOnlineInterfaces::Auth); }
	IConnectivityPtr FOnlineServicesCloud::GetConnectivityInterface() { return Expose<IConnectivity>(shared_from_this(), Connectivity, EOnlineInterfaces::Connectivity); }
	IUserInfoPtr FOnlineServicesCloud::GetUserInfoInterface() { return Expose<IUserInfo>(shared_from_this(), UserInfo, EOnlineInterfaces::UserInfo); }
	ISocialPtr FOnlineServicesCloud::GetSocialInterface() { return Expose<ISocial>(shared_from_this(), Social, EOnlineInterfaces::Social); }
	IPresencePtr FOnlineServicesCloud::GetPresenceInterface() { return Expose<IPresence>(shared_from_this(), Presence, EOnlineInterfaces::Presence); }
	IPrivilegesPtr FOnlineServicesCloud::GetPrivilegesInterface() { return Expose<IPrivileges>(shared_from_this(), Privileges, EOnlineInterfaces::Privileges); }
	IStatsPtr FOnlineServicesCloud::GetStatsInterface() { return Expose<IStats>(shared_from_this(), Stats, EOnlineInterfaces::Stats); }
	ISessionsPtr FOnlineServicesCloud::GetSessionsInterface() { return Expose<ISessions>(shared_from_this(), Sessions, EOnlineInterfaces::Sessions); }
	IExternalUIPtr FOnlineServicesCloud::GetExternalUIInterface() { return Expose<IExternalUI>(shared_from_this(), ExternalUI, EOnlineInterfaces::ExternalUI); }
	ITitleFilePtr FOnlineServicesCloud::GetTitleFileInterface() { return Expose<ITitleFile>(shared_from_this(), TitleFile, EOnlineInterfaces::TitleFile); }

	EOnlineServicesConnectionStatus FOnlineServicesCloud::GetConnectionStatus() const
	{
		const FCloudProvider* Provider = GetProvider();
		return Provider && !IsShutDown() ? Provider->GetConnectionStatus(ProcessName) : EOnlineServicesConnectionStatus::NotConnected;
	}

	// Looks the key up now and leaves the formatting for later. Using this process's registry
	// matters because the text may be read while another process is current; before Initialize the
	// current registry stands in.
	FOnlineServicesCloud::FLogId FOnlineServicesCloud::LogId(const FAccountId& Id) const
	{
		const FOnlineIdRegistryRegistry& Registry = Ids ? *Ids : FOnlineIdRegistryRegistry::Get();
		return FLogId{Id, Id.IsValid() ? Registry.FindKey(Id) : 0};
	}

	FOnlineCallParams FOnlineServicesCloud::LocalAccountSummary(const FAccountId& LocalAccountId) const
	{
		// Captures the id and key by value and not this, so the summary can still be read after
		// the services are gone.
		return FOnlineCallParams::Deferred([Local = LogId(LocalAccountId)] { return FString::Printf("LocalAccountId=%s", *Local.ToString()); });
	}

	// As the id registry writes it.
	FString FOnlineServicesCloud::FLogId::ToString() const
	{
		if (!Id.IsValid())
		{
			return FString(TEXT("Invalid"));
		}
		if (Key == 0)
		{
			// The id is valid but the registry had no key for it, so the handle is printed
			// instead, for example "Unknown(7)" at the end.
			return FString::Printf("%s:Account:Unknown(%u)", LexToString(Id.GetOnlineServicesType()), Id.GetHandle());
		}
		return FString::Printf("%s:Account:%llu", LexToString(Id.GetOnlineServicesType()), static_cast<unsigned long long>(Key));
	}

	FAccountId FOnlineServicesCloud::ToAccountId(uint64 Key) const
	{
		// Registers an id the first time a key is seen, so the same key gives the same id
		// afterwards. Key 0 stands for no account and gives an invalid id.
		return Ids && Key != 0 ? Ids->FindOrAddAccountId(Type, Key) : FAccountId();
	}

	uint64 FOnlineServicesCloud::ToAccountKey(const FAccountId& Id) const
	{
		// The type check keeps ids of another provider out: they give 0 here and are treated as
		// unknown accounts.
		return Ids && Id.IsValid() && Id.GetOnlineServicesType() == Type ? Ids->FindKey(Id) : 0;
	}

	FOnlineSessionId FOnlineServicesCloud::ToSessionId(uint64 Key) const
	{
		return Ids && Key != 0 ? Ids->FindOrAddSessionId(Type, Key) : FOnlineSessionId();
	}

	uint64 FOnlineServicesCloud::ToSessionKey(const FOnlineSessionId& Id) const
	{
		return Ids && Id.IsValid() && Id.GetOnlineServicesType() == Type ? Ids->FindKey(Id) : 0;
	}

	FCloudAccount* FOnlineServicesCloud::FindAccount(const FAccountId& Id) const
	{
		FCloudProvider* Provider = GetProvider();
		const uint64 Key = ToAccountKey(Id);
		return Provider && Key != 0 ? Provider->FindAccount(Key) : nullptr;
	}

	const FOnlineServicesCloud::FLocalUser* FOnlineServicesCloud::FindLocalUser(FPlatformUserId PlatformUserId) const
	{
		return LocalUsers.FindByPredicate([PlatformUserId](const FLocalUser& User) { return User.PlatformUserId == PlatformUserId; });
	}

	// The pointer leads into the LocalUsers array, so adding or removing a local user can
	// invalidate it.
	const FOnlineServicesCloud::FLocalUser* FOnlineServicesCloud::FindLocalUser(uint64 AccountKey) const
	{
		const int32* Index = LocalUserIndexByKey.Find(AccountKey);
		return Index ? &LocalUsers[*Index] : nullptr;
	}

	uint64 FOnlineServicesCloud::GetLocalUserKey(const FAccountId& Id) const
	{
		const uint64 Key = ToAccountKey(Id);
		return Key != 0 && IsLocalUser(Key) ? Key : 0;
	}

	TSharedRef<FAccountInfo> FOnlineServicesCloud::MakeAccountInfo(FPlatformUserId PlatformUserId, uint64 AccountKey, ELoginStatus Status) const
	{
		TSharedRef<FAccountInfo> Info = MakeShared<FAccountInfo>();
		Info->AccountId = ToAccountId(AccountKey);
		Info->PlatformUserId = PlatformUserId;
		Info->LoginStatus = Status;
		const FCloudProvider* Provider = GetProvider();
		if (const FCloudAccount* Account = Provider ? Provider->FindAccount(AccountKey) : nullptr)
		{
			// Without an account in the cloud the info is still returned, just with no display
			// name attribute.
			Info->Attributes.Add(AccountAttributeData::DisplayName, FSchemaVariant(Account->DisplayName));
		}
		return Info;
	}

	// Does not look for an existing entry; Initialize checks both the platform user and the
	// account before calling. The returned reference lasts until LocalUsers next changes.
	const FOnlineServicesCloud::FLocalUser& FOnlineServicesCloud::AddLocalUser(FPlatformUserId PlatformUserId, uint64 AccountKey)
	{
		const int32 Index = LocalUsers.Add(FLocalUser{PlatformUserId, AccountKey, MakeAccountInfo(PlatformUserId, AccountKey, ELoginStatus::LoggedIn)});
		// The first entry of an account is the one found, as a search from the front would.
		if (!LocalUserIndexByKey.Contains(AccountKey))
		{
			LocalUserIndexByKey.Add(AccountKey, Index);
		}
		return LocalUsers[Index];
	}

	void FOnlineServicesCloud::RemoveLocalUser(uint64 AccountKey)
	{
		if (LocalUsers.RemoveAll([AccountKey](const FLocalUser& User) { return User.AccountKey == AccountKey; }) == 0)
		{
			return;
		}
		// Sign-outs are rare; the entries after the removed one moved.
		LocalUserIndexByKey.Reset();
		// With accounts A, B and C at 0, 1 and 2, removing A moves B to 0 and C to 1, so both
		// stored indices would be one too high. The map is therefore rebuilt from the array, again
		// keeping the first entry of an account.
		for (int32 Index = 0; Index < LocalUsers.Num(); ++Index)
		{
			if (!LocalUserIndexByKey.Contains(LocalUsers[Index].AccountKey))
			{
				LocalUserIndexByKey.Add(LocalUsers[Index].AccountKey, Index);
			}
		}
	}

	void FOnlineServicesCloud::Enqueue(std::function<void()> Work)
	{
		if (!IsShutDown())
		{
			Pending.push_back(FPendingWork{std::move(Work), nullptr});
		}
	}

	// Answers false when the provider is missing, which sends the work to the queue.
	bool FOnlineServicesCloud::RunsInCall(FName Call) const
	{
		const FCloudProvider* Provider = GetProvider();
		return Provider && Provider->GetTiming(Call) == EOnlineCallTiming::InCall;
	}

	void FOnlineServicesCloud::ScheduleWork(FName Call, std::function<void()> Work)
	{
		if (RunsInCall(Call))
		{
			// Runs before the caller gets its handle back, so the operation may already be
			// complete by then.
			Work();
		}
		else
		{
			Enqueue(std::move(Work));
		}
	}

	void FOnlineServicesCloud::ScheduleWork(FName Call, std::shared_ptr<FQueuedCall> Work)
	{
		if (RunsInCall(Call))
		{
			// Null means no forced error: the call performs its own effect and completes with that
			// result.
			Work->Run(nullptr);
		}
		else if (!IsShutDown())
		{
			Pending.push_back(FPendingWork{nullptr, std::move(Work)});
		}
	}

	bool FOnlineServicesCloud::Tick(float DeltaSeconds)
	{
		if (IsShutDown())
		{
			return false;
		}
		if (Pending.empty())
		{
			return true;
		}
		// The work may drop the last reference to these services.
		const std::shared_ptr<FOnlineServicesCloud> KeepAlive = shared_from_this();
		// Work queued while this runs waits for the next tick, in a list that keeps the capacity
		// of an earlier tick's.
		std::vector<FPendingWork> Run;
		// The first swap gives Run the empty spare buffer; the second passes that buffer to
		// Pending and takes the queued work. Work that enqueues more therefore appends to Pending
		// and cannot disturb the loop over Run.
		Run.swap(SpareWork);
		Run.swap(Pending);
		// Makes this process the current one, so that work resolving things through the current
		// context finds the right process.
		FProcessScope Scope(*Process);
		for (const FPendingWork& Work : Run)
		{
			// An earlier item may have shut the services down; the remaining items are then
			// dropped without completing.
			if (IsShutDown())
			{
				break;
			}
			if (Work.Queued)
			{
				Work.Queued->Run(nullptr);
			}
			else
			{
				Work.Plain();
			}
		}
		if (IsShutDown())
		{
			return false;
		}
		// Destroys the finished work now, releasing what its functions captured instead of holding
		// it until a later tick. The larger of the two buffers is then kept as the spare.
		Run.clear();
		if (Run.capacity() > SpareWork.capacity())
		{
			SpareWork.swap(Run);
		}
		return true;
	}
}
