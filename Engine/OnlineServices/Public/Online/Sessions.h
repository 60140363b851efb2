#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"
#include "Online/OnlineEvent.h"
#include "Online/SchemaTypes.h"

namespace UE::Online
{
	enum class ESessionJoinPolicy : uint8
	{
		Public,
		FriendsOnly,
		InviteOnly
	};
	const TCHAR* LexToString(ESessionJoinPolicy Value);

	enum class EOnlineComparisonOp : uint8
	{
		Equals,
		NotEquals,
		GreaterThan,
		GreaterThanEquals,
		LessThan,
		LessThanEquals
	};

	enum class EUISessionJoinRequestedSource : uint8
	{
		Unspecified,
		FromInvitation
	};

	struct FCustomSessionSetting
	{
		FSchemaVariant Data;
		ESchemaAttributeVisibility Visibility = ESchemaAttributeVisibility::Public;
		int32 ID = 0;

		friend bool operator==(const FCustomSessionSetting& A, const FCustomSessionSetting& B)
		{
			return A.Data == B.Data && A.Visibility == B.Visibility && A.ID == B.ID;
		}
	};
	using FCustomSessionSettingsMap = TMap<FSchemaAttributeId, FCustomSessionSetting>;

	struct FSessionSettings
	{
		FSchemaId SchemaName;
		// 0 admits any number of members.
		uint32 NumMaxConnections = 0;
		ESessionJoinPolicy JoinPolicy = ESessionJoinPolicy::Public;
		bool bAllowNewMembers = true;
		FCustomSessionSettingsMap CustomSettings;
	};

	// Changes a session's owner asks for; unset parts stay as they are.
	struct FSessionSettingsUpdate
	{
		TOptional<FSchemaId> SchemaName;
		TOptional<uint32> NumMaxConnections;
		TOptional<ESessionJoinPolicy> JoinPolicy;
		TOptional<bool> bAllowNewMembers;
		FCustomSessionSettingsMap UpdatedCustomSettings;
		TArray<FSchemaAttributeId> RemovedCustomSettings;
	};

	// Changes a session went through, as the session-updated event reports them: only what really
	// changed is set.
	struct FSessionSettingsChanges
	{
		TOptional<FSchemaId> SchemaName;
		TOptional<uint32> NumMaxConnections;
		TOptional<ESessionJoinPolicy> JoinPolicy;
		TOptional<bool> bAllowNewMembers;
		// Settings the session did not have.
		FCustomSessionSettingsMap AddedCustomSettings;
		// Settings whose value changed, with their new value.
		FCustomSessionSettingsMap ChangedCustomSettings;
		TArray<FSchemaAttributeId> RemovedCustomSettings;
	};

	struct FSessionUpdate
	{
		TOptional<FAccountId> OwnerAccountId;
		TArray<FAccountId> AddedSessionMembers;
		TArray<FAccountId> RemovedSessionMembers;
		TOptional<FSessionSettingsChanges> SessionSettingsChanges;
	};

	// A session as this process sees it at the moment it was fetched.
	class ISession
	{
	public:
		virtual ~ISession() = default;

		virtual FAccountId GetOwnerAccountId() const = 0;
		virtual FOnlineSessionId GetSessionId() const = 0;
		virtual uint32 GetNumOpenConnections() const = 0;
		virtual const FSessionSettings& GetSessionSettings() const = 0;
		// The members in the order they joined; the owner first unless it has left.
		virtual const TArray<FAccountId>& GetSessionMembers() const = 0;
		virtual bool IsJoinable() const = 0;
		virtual FString ToLogString() const = 0;
	};

	struct FFindSessionsSearchFilter
	{
		FSchemaAttributeId Key;
		EOnlineComparisonOp ComparisonOp = EOnlineComparisonOp::Equals;
		FSchemaVariant Value;
	};

	struct FCreateSession
	{
		static constexpr const TCHAR* Name = TEXT("CreateSession");
		struct Params
		{
			FAccountId LocalAccountId;
			// The name this process knows the session by ("GameSession").
			FName SessionName;
			FSchemaId SchemaName;
			bool bPresenceEnabled = false;
			bool bIsLANSession = false;
			uint32 NumMaxConnections = 0;
			ESessionJoinPolicy JoinPolicy = ESessionJoinPolicy::Public;
			bool bAllowNewMembers = true;
			FCustomSessionSettingsMap CustomSettings;
		};
		struct Result
		{
		};
	};

	struct FUpdateSessionSettings
	{
		static constexpr const TCHAR* Name = TEXT("UpdateSessionSettings");
		struct Params
		{
			FAccountId LocalAccountId;
			FName SessionName;
			FSessionSettingsUpdate Mutations;
		};
		struct Result
		{
		};
	};

	struct FLeaveSession
	{
		static constexpr const TCHAR* Name = TEXT("LeaveSession");
		struct Params
		{
			FAccountId LocalAccountId;
			FName SessionName;
			// When the owner leaves: end the session for everyone instead of handing it on.
			bool bDestroySession = false;
		};
		struct Result
		{
		};
	};

	struct FFindSessions
	{
		static constexpr const TCHAR* Name = TEXT("FindSessions");
		struct Params
		{
			FAccountId LocalAccountId;
			// 0 for no limit.
			uint32 MaxResults = 0;
			bool bFindLAN = false;
			TArray<FFindSessionsSearchFilter> Filters;
			// Look up this one session (found whatever its join policy).
			TOptional<FOnlineSessionId> SessionId;
			// Look up the sessions this account is a member of.
			TOptional<FAccountId> TargetUser;
		};
		struct Result
		{
			TArray<FOnlineSessionId> FoundSessionIds;
		};
	};

	struct FJoinSession
	{
		static constexpr const TCHAR* Name = TEXT("JoinSession");
		struct Params
		{
			FAccountId LocalAccountId;
			FName SessionName;
			FOnlineSessionId SessionId;
			bool bPresenceEnabled = false;
		};
		struct Result
		{
		};
	};

	// Registers an account (not necessarily local) as a member of the session this process knows
	// by SessionName.
	struct FAddSessionMember
	{
		static constexpr const TCHAR* Name = TEXT("AddSessionMember");
		struct Params
		{
			FAccountId LocalAccountId;
			FName SessionName;
		};
		struct Result
		{
		};
	};

	struct FRemoveSessionMember
	{
		static constexpr const TCHAR* Name = TEXT("RemoveSessionMember");
		struct Params
		{
			FAccountId LocalAccountId;
			FName SessionName;
		};
		struct Result
		{
		};
	};

	struct FGetSessionByName
	{
		static constexpr const TCHAR* Name = TEXT("GetSessionByName");
		struct Params
		{
			FName LocalName;
		};
		struct Result
		{
			TSharedRef<const ISession> Session;
		};
	};

	struct FGetSessionById
	{
		static constexpr const TCHAR* Name = TEXT("GetSessionById");
		struct Params
		{
			FOnlineSessionId SessionId;
		};
		struct Result
		{
			TSharedRef<const ISession> Session;
		};
	};

	struct FGetResolvedConnectString
	{
		static constexpr const TCHAR* Name = TEXT("GetResolvedConnectString");
		struct Params
		{
			FAccountId LocalAccountId;
			FOnlineLobbyId LobbyId;
			FOnlineSessionId SessionId;
			// NAME_GamePort or "BeaconPort".
			FName PortType;
		};
		struct Result
		{
			FString ResolvedConnectString;
		};
	};

	struct FSessionUpdated
	{
		// The name this process knows the session by.
		FName SessionName;
		FSessionUpdate SessionUpdate;
	};

	// The player asked the platform's own interface to join a session (for example from an invite).
	struct FUISessionJoinRequested
	{
		FAccountId LocalAccountId;
		// The session to join, or why there is none.
		TResult<FOnlineSessionId, FOnlineError> Result = TResult<FOnlineSessionId, FOnlineError>(Errors::InvalidParams());
		EUISessionJoinRequestedSource JoinRequestedSource = EUISessionJoinRequestedSource::Unspecified;
	};

	class ISessions
	{
	public:
		virtual ~ISessions() = default;

		// Creates a session owned by the local account, its first member, known here by SessionName.
		virtual TOnlineAsyncOpHandle<FCreateSession> CreateSession(FCreateSession::Params&& Params) = 0;
		// Only the owner may change the settings; every process that knows the session is told.
		virtual TOnlineAsyncOpHandle<FUpdateSessionSettings> UpdateSessionSettings(FUpdateSessionSettings::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FLeaveSession> LeaveSession(FLeaveSession::Params&& Params) = 0;
		// A search that finds nothing succeeds with no ids.
		virtual TOnlineAsyncOpHandle<FFindSessions> FindSessions(FFindSessions::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FJoinSession> JoinSession(FJoinSession::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FAddSessionMember> AddSessionMember(FAddSessionMember::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FRemoveSessionMember> RemoveSessionMember(FRemoveSessionMember::Params&& Params) = 0;
		// Immediate; "Common.NotFound" when this process knows no session by that name.
		virtual TOnlineResult<FGetSessionByName> GetSessionByName(FGetSessionByName::Params&& Params) const = 0;
		// Immediate; "Common.NotFound" for a session that does not exist (any more).
		virtual TOnlineResult<FGetSessionById> GetSessionById(FGetSessionById::Params&& Params) const = 0;
		// Immediate: the address a client travels to.
		virtual TOnlineResult<FGetResolvedConnectString> GetResolvedConnectString(FGetResolvedConnectString::Params&& Params) const = 0;

		// Raised in every process that knows the session by a name when it changes. A session
		// that ends (its owner destroys it, or its last member leaves) is reported once more to
		// the processes that still knew it, with every member removed; the name then names no
		// session, so GetSessionByName and GetSessionById answer "Common.NotFound".
		virtual TOnlineEvent<void(const FSessionUpdated&)> OnSessionUpdated() = 0;
		virtual TOnlineEvent<void(const FUISessionJoinRequested&)> OnUISessionJoinRequested() = 0;
	};
}
