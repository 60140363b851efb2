#pragma once

#include "Online/OnlineServices.h"

#include <memory>
#include <type_traits>

namespace UE::Online
{
	struct FOnlineCloudState;

	// Which interfaces a provider offers.
	enum class EOnlineInterfaces : uint32
	{
		None = 0,
		Auth = 1u << 0,
		Connectivity = 1u << 1,
		UserInfo = 1u << 2,
		Social = 1u << 3,
		Presence = 1u << 4,
		Privileges = 1u << 5,
		Stats = 1u << 6,
		Sessions = 1u << 7,
		ExternalUI = 1u << 8,
		TitleFile = 1u << 9,
		All = (1u << 10) - 1
	};
	constexpr EOnlineInterfaces operator|(EOnlineInterfaces A, EOnlineInterfaces B) { return static_cast<EOnlineInterfaces>(static_cast<uint32>(A) | static_cast<uint32>(B)); }
	constexpr EOnlineInterfaces operator&(EOnlineInterfaces A, EOnlineInterfaces B) { return static_cast<EOnlineInterfaces>(static_cast<uint32>(A) & static_cast<uint32>(B)); }
	constexpr EOnlineInterfaces operator~(EOnlineInterfaces A) { return static_cast<EOnlineInterfaces>(~static_cast<uint32>(A) & static_cast<uint32>(EOnlineInterfaces::All)); }
	constexpr bool EnumHasAnyFlags(EOnlineInterfaces Flags, EOnlineInterfaces Test) { return (static_cast<uint32>(Flags) & static_cast<uint32>(Test)) != 0; }

	// When an asynchronous call completes (and when the events it causes are delivered).
	enum class EOnlineCallTiming : uint8
	{
		// On the next tick of the calling process's core ticker (events: of the receiving process's).
		NextTick,
		// Inside the call, before it returns.
		InCall
	};

	// Whether the login-status event of a login or logout reaches the process before or after the
	// call's completion callbacks (both in the same tick).
	enum class ELoginEventOrder : uint8
	{
		BeforeCompletion,
		AfterCompletion
	};

	// How an update combines with a stored stat.
	enum class EStatModifyMethod : uint8
	{
		// Numbers add up; other values replace.
		Sum,
		Set,
		Largest,
		Smallest
	};

	// A call's arguments as text, formatted the first time someone reads them: most calls are
	// recorded and never read. Copies share the one text.
	class FOnlineCallParams
	{
	public:
		FOnlineCallParams() = default;
		// Text already formatted.
		FOnlineCallParams(FString Text);
		// Format returns the text; it must hold its arguments by value (it runs later).
		template <typename FormatType>
		static FOnlineCallParams Deferred(FormatType&& Format)
		{
			FOnlineCallParams Params;
			Params.State = std::make_shared<TDeferred<std::decay_t<FormatType>>>(std::forward<FormatType>(Format));
			return Params;
		}

		const FString& ToString() const;

	private:
		struct FState
		{
			virtual ~FState() = default;
			virtual FString Format() const = 0;
			FString Text;
			bool bFormatted = false;
		};
		template <typename FormatType>
		struct TDeferred final : FState
		{
			explicit TDeferred(FormatType&& InFormat) : Format_(std::move(InFormat)) {}
			explicit TDeferred(const FormatType& InFormat) : Format_(InFormat) {}
			FString Format() const override { return Format_(); }
			FormatType Format_;
		};

		std::shared_ptr<FState> State;
	};

	// One call made to the services, as recorded for tests. Secrets appear redacted.
	struct FOnlineCallRecord
	{
		FOnlineCallRecord() = default;
		FOnlineCallRecord(FString InProcess, FName InProvider, FName InCall, FOnlineCallParams InParams)
			: Process(std::move(InProcess)), Provider(InProvider), Call(InCall), Params(std::move(InParams))
		{
		}

		// The call's arguments as text.
		const FString& GetParams() const { return Params.ToString(); }

		FString Process;
		FName Provider;
		FName Call;

	private:
		FOnlineCallParams Params;
	};

	// One account of one provider, addressed by its name. Writing to an account that was removed
	// changes nothing.
	class FOnlineCloudAccount
	{
	public:
		FOnlineCloudAccount() = default;

		bool IsValid() const;
		FName GetProvider() const { return Provider; }
		const FString& GetName() const { return Name; }
		// The account's number in the cloud: what its replication data encodes.
		uint64 GetKey() const { return Key; }
		// The account's id in the current process.
		FAccountId GetId() const;

		FOnlineCloudAccount& DisplayName(const FString& InDisplayName);
		// A credential type the account signs in with. With an empty id, a login of that type
		// finds the account through the platform user bound to it; an empty token accepts any.
		FOnlineCloudAccount& Credential(FName Type, const FString& Id = FString(), const FString& Token = FString());
		// Stored authentication for PersistentAuth logins in every process (a successful login of
		// another type stores it for that process only; a logout that destroys it forgets it).
		FOnlineCloudAccount& PersistentAuth(bool bStoredEverywhere = true);
		// Binds a platform user to the account, in the named process or (empty name) in every one.
		// bSignedInAtStart: the process's services start with the account signed in, as consoles do.
		FOnlineCloudAccount& PlatformUser(int32 PlatformUserId, const FString& ProcessName = FString(), bool bSignedInAtStart = false);
		// ExternalAuth logins with a token that the issuer provider gave its account of that name
		// sign in to this account.
		FOnlineCloudAccount& AcceptExternalAuth(FName IssuerProvider, const FString& IssuerAccountName);
		FOnlineCloudAccount& Avatar(const TArray<uint8>& EncodedImage);
		FOnlineCloudAccount& AvatarFile(const FString& LocalFilePath);
		FOnlineCloudAccount& DisplayPictureURL(const FString& Url);
		FOnlineCloudAccount& Privilege(EUserPrivileges InPrivilege, EPrivilegeResults Result);
		FOnlineCloudAccount& Stat(const FString& StatName, const FStatValue& Value);

	private:
		friend class FOnlineCloud;
		FOnlineCloudAccount(std::weak_ptr<FOnlineCloudState> InState, FName InProvider, FString InName, uint64 InKey);
		template <typename FunctionType>
		FOnlineCloudAccount& Edit(FunctionType&& Function);

		std::weak_ptr<FOnlineCloudState> State;
		FName Provider;
		FString Name;
		uint64 Key = 0;
	};

	// The in-memory online platform of one test or demo run: every simulated process's services
	// talk to it. It holds, per provider, the accounts with their credentials, platform-user
	// bindings, presence, relationships, privileges, stats and avatars, the title files and the
	// sessions, and it lets a test shape timing and faults, raise events and read every call.
	//
	// The cloud made last (and still alive) is the run's active cloud; GetServices uses it.
	// Providers are named after their services type ("Epic", "Steam", "Null" ...).
	class FOnlineCloud
	{
	public:
		FOnlineCloud();
		~FOnlineCloud();
		FOnlineCloud(const FOnlineCloud&) = delete;
		FOnlineCloud& operator=(const FOnlineCloud&) = delete;

		static FOnlineCloud* GetActive();

		// Providers ---------------------------------------------------------------------------

		// Adds (or reconfigures) a provider; false, with an Error line, for a name that is no
		// services type.
		bool AddProvider(FName Provider, EOnlineInterfaces Interfaces = EOnlineInterfaces::All);
		bool HasProvider(FName Provider) const;
		void SetInterfaces(FName Provider, EOnlineInterfaces Interfaces);
		// What GetServices(Default) and GetServices(Platform) reach.
		void SetDefaultServices(EOnlineServices Services);
		void SetPlatformServices(EOnlineServices Services);
		// The credential types the provider accepts; empty (the default) accepts every one.
		void SetSupportedCredentialTypes(FName Provider, const TArray<FName>& Types);
		// An ExternalAuth login of a token whose issuer account is linked to no account of this
		// provider creates one (named after the issuer account) instead of failing.
		void SetCreateAccountsOnExternalAuth(FName Provider, bool bCreate);
		// Whether join policies hold: FriendsOnly sessions admit the owner's friends and the
		// invited, InviteOnly sessions the invited only, and searches only show what a player may
		// join. On by default.
		void SetEnforceJoinPolicy(FName Provider, bool bEnforce);

		// Reads a configuration written as text, in this form. False, with one Error line per bad
		// line, when a line is refused; the good lines still apply. ";" and "#" start comments.
		//
		//   [Provider Epic]            Interfaces=All | Auth,Sessions,... | None
		//                              Timing=NextTick|InCall   Timing.FindSessions=InCall
		//                              LoginEvent=BeforeCompletion|AfterCompletion
		//                              Connection=NotConnected   NextSessionKey=100
		//                              Default=true   Platform=true   EnforceJoinPolicy=false
		//                              CreateAccountsOnExternalAuth=true
		//                              Credentials=Password,PersistentAuth (accepted types)
		//                              Stat=Kills:Sum
		//   [Account Epic alice]       DisplayName=Alice
		//                              Credential=Password:alice@mail:secret | Credential=AccountPortal
		//                              PersistentAuth=true   PlatformUser=0 | 0@Client | 0@Client:SignedIn
		//                              ExternalAuth=Steam:alice_steam   Avatar=hex:89504E47 | file:/path
		//                              DisplayPictureURL=...  Privilege=CanUseCrossPlay:0x20  Stat=Kills:5
		//                              Key=65290 (the account's number; before other lines)
		//   [Friends Epic]             alice=bob          (friends both ways)
		//   [Blocked Epic]             alice=carol        (alice blocks carol)
		//   [TitleFile Epic GlobalConfig.ini]   Content=[Crossplay]\nbDisableCrossplay=true
		bool ApplyConfigText(const FString& Text);

		// Accounts ----------------------------------------------------------------------------

		// Adds an account (numbered after the provider's last one unless Key is given); an existing
		// account of that name is returned as it is. Invalid for an unknown provider.
		FOnlineCloudAccount AddAccount(FName Provider, const FString& AccountName, uint64 Key = 0);
		FOnlineCloudAccount FindAccount(FName Provider, const FString& AccountName) const;
		// The account of an id of the current process; invalid when the id names none.
		FOnlineCloudAccount FindAccount(const FAccountId& AccountId) const;
		// The account's id in the current process; invalid for an unknown account.
		FAccountId GetAccountId(FName Provider, const FString& AccountName) const;
		// Whether the account is signed in in the named process (any process for an empty name).
		bool IsLoggedIn(FName Provider, const FString& AccountName, const FString& ProcessName = FString()) const;

		// Relationships (each raises the relationship-updated event where the changed side is
		// signed in) --------------------------------------------------------------------------

		// One side only: how Local sees Remote.
		void SetRelationship(FName Provider, const FString& Local, const FString& Remote, ERelationship Relationship);
		void MakeFriends(FName Provider, const FString& A, const FString& B);
		void RemoveFriends(FName Provider, const FString& A, const FString& B);
		void SendFriendInvite(FName Provider, const FString& From, const FString& To);
		// Accepter takes up From's invite: both become friends. Refused with a Warning, changing
		// nothing, when Accepter has no invite from From.
		bool AcceptFriendInvite(FName Provider, const FString& Accepter, const FString& From);
		void Block(FName Provider, const FString& Local, const FString& Remote);
		ERelationship GetRelationship(FName Provider, const FString& Local, const FString& Remote) const;

		// Presence, stats, title files --------------------------------------------------------

		// The account's presence as its listeners would receive it (the ids in the current process).
		TOptional<FUserPresence> GetPresence(FName Provider, const FString& AccountName) const;
		void DefineStat(FName Provider, const FString& StatName, EStatModifyMethod Method);
		TOptional<FStatValue> GetStat(FName Provider, const FString& AccountName, const FString& StatName) const;
		void SetTitleFile(FName Provider, const FString& Filename, const TArray<uint8>& Contents);
		void SetTitleFile(FName Provider, const FString& Filename, const FString& Contents);
		void RemoveTitleFile(FName Provider, const FString& Filename);

		// Sessions ----------------------------------------------------------------------------

		// The provider's sessions, by number, in creation order.
		TArray<uint64> GetSessions(FName Provider) const;
		// The session's id in the current process; invalid for an unknown session.
		FOnlineSessionId GetSessionId(FName Provider, uint64 SessionKey) const;
		// The number of the session an id of the current process names; 0 when none.
		uint64 GetSessionKey(const FOnlineSessionId& SessionId) const;
		// The members of a session, by account name, in order.
		TArray<FString> GetSessionMembers(FName Provider, uint64 SessionKey) const;
		TOptional<FSessionSettings> GetSessionSettings(FName Provider, uint64 SessionKey) const;
		// Lets the account join (and find) the session whatever its join policy.
		void InviteToSession(FName Provider, uint64 SessionKey, const FString& AccountName);
		// The number the provider's next session gets (a lobby id, say); numbers only grow.
		void SetNextSessionKey(FName Provider, uint64 Key);
		// The address sessions hosted by a process resolve to ("<process>" by default) and the
		// ports; a connect string is "<address>:<port>".
		void SetProcessAddress(const FString& ProcessName, const FString& Address);
		void SetPorts(int32 GamePort, int32 BeaconPort);

		// External-auth tokens --------------------------------------------------------------

		// How long an issued external-auth token signs in (simulated time; an hour by default).
		// Tokens already issued keep their lifetime. A lifetime that is not positive is refused
		// with a Warning.
		void SetExternalAuthTokenLifetime(const FTimespan& Lifetime);
		FTimespan GetExternalAuthTokenLifetime() const;
		// Tokens issued and not yet expired and forgotten; expired ones are forgotten when a token
		// is issued or redeemed, or here.
		int32 NumExternalAuthTokens();

		// Connectivity ------------------------------------------------------------------------

		// For the named process, or every process for an empty name. Raises the connection-status
		// event where the status changes. While a process is not connected, its calls that need
		// the network fail with "Common.NoConnection".
		void SetConnectionStatus(FName Provider, EOnlineServicesConnectionStatus Status, const FString& ProcessName = FString());

		// Behaviour -----------------------------------------------------------------------------

		// For every call of the provider, or for one call by name ("Login", "FindSessions" ...).
		void SetCallTiming(FName Provider, EOnlineCallTiming Timing);
		void SetCallTiming(FName Provider, FName Call, EOnlineCallTiming Timing);
		void SetLoginEventOrder(FName Provider, ELoginEventOrder Order);
		// Makes matching calls fail with the error, Count times (every time for a negative count).
		// A None provider or call, or an empty process name, matches all. Immediate calls too.
		void FailCalls(FName Provider, FName Call, const FOnlineError& Error, int32 Count = -1, const FString& ProcessName = FString());
		void ClearFailures();
		// Holds matching asynchronous calls: they neither act nor complete until released.
		void HoldCalls(FName Provider, FName Call, const FString& ProcessName = FString());
		// Stops holding new calls; the ones held stay held.
		void StopHolding(FName Provider = NAME_None, FName Call = NAME_None);
		int32 NumHeldCalls(FName Provider = NAME_None, FName Call = NAME_None) const;
		// Lets held calls act and complete now, in their process, in the order they were made;
		// answers how many. With an error they complete with it and change nothing.
		int32 ReleaseHeldCalls(FName Provider = NAME_None, FName Call = NAME_None);
		int32 ReleaseHeldCalls(FName Provider, FName Call, const FOnlineError& Error);

		// Events raised by tests --------------------------------------------------------------

		// A platform-UI join request for the account (invites it to the session), in every process
		// where it is signed in, or only the named one.
		void RaiseUISessionJoinRequested(FName Provider, const FString& AccountName, uint64 SessionKey, const FString& ProcessName = FString());
		void RaiseUISessionJoinRequested(FName Provider, const FString& AccountName, const FOnlineError& Error, const FString& ProcessName = FString());
		// Any event, as given, to the services of one process (ids of that process).
		void RaiseEvent(FProcessContext& Process, FName Provider, const FAuthLoginStatusChanged& Event);
		void RaiseEvent(FProcessContext& Process, FName Provider, const FConnectionStatusChanged& Event);
		void RaiseEvent(FProcessContext& Process, FName Provider, const FRelationshipUpdated& Event);
		void RaiseEvent(FProcessContext& Process, FName Provider, const FPresenceUpdated& Event);
		void RaiseEvent(FProcessContext& Process, FName Provider, const FStatsUpdated& Event);
		void RaiseEvent(FProcessContext& Process, FName Provider, const FSessionUpdated& Event);
		void RaiseEvent(FProcessContext& Process, FName Provider, const FUISessionJoinRequested& Event);

		// The call log --------------------------------------------------------------------------

		const TArray<FOnlineCallRecord>& GetCallLog() const;
		// Calls matching the filters (None / empty match all), in order.
		TArray<FOnlineCallRecord> FindCalls(FName Provider = NAME_None, FName Call = NAME_None, const FString& ProcessName = FString()) const;
		int32 CountCalls(FName Provider = NAME_None, FName Call = NAME_None, const FString& ProcessName = FString()) const;
		void ClearCallLog();

		const std::shared_ptr<FOnlineCloudState>& GetState() const { return State; }

	private:
		std::shared_ptr<FOnlineCloudState> State;
		FOnlineCloud* Previous = nullptr;
	};
}
