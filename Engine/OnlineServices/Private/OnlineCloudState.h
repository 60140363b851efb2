#pragma once

#include "Online/OnlineCloud.h"

#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <vector>

namespace UE::Online
{
	class FOnlineServicesCloud;

	struct FCloudCredential
	{
		FString Id;
		FString Token;
	};

	struct FCloudPlatformBinding
	{
		int32 PlatformUserId = INDEX_NONE;
		// Empty: every process.
		FString ProcessName;
		bool bSignedInAtStart = false;
	};

	struct FCloudExternalLink
	{
		FName IssuerProvider;
		FString IssuerAccountName;
	};

	// What an account publishes; its status only shows while it is signed in somewhere.
	struct FCloudPresence
	{
		EUserPresenceStatus Status = EUserPresenceStatus::Online;
		EUserPresenceJoinability Joinability = EUserPresenceJoinability::Public;
		EUserPresenceGameStatus GameStatus = EUserPresenceGameStatus::PlayingThisGame;
		FString StatusString;
		FString RichPresenceString;
		FPresenceProperties Properties;
	};

	// What Login finds accounts by: a credential type's id, and an issuer's account.
	struct FCloudCredentialKey
	{
		FName Type;
		FString Id;
		friend bool operator==(const FCloudCredentialKey& A, const FCloudCredentialKey& B) { return A.Type == B.Type && A.Id == B.Id; }
		friend uint32 GetTypeHash(const FCloudCredentialKey& Key) { return HashCombine(GetTypeHash(Key.Type), GetTypeHash(Key.Id)); }
	};

	struct FCloudExternalLinkKey
	{
		FName IssuerProvider;
		FString IssuerAccountName;
		friend bool operator==(const FCloudExternalLinkKey& A, const FCloudExternalLinkKey& B) { return A.IssuerProvider == B.IssuerProvider && A.IssuerAccountName == B.IssuerAccountName; }
		friend uint32 GetTypeHash(const FCloudExternalLinkKey& Key) { return HashCombine(GetTypeHash(Key.IssuerProvider), GetTypeHash(Key.IssuerAccountName)); }
	};

	struct FCloudRelationship
	{
		ERelationship Relationship = ERelationship::NotFriend;
		// When the entry was made: the order the social queries list entries in.
		uint64 Order = 0;
	};

	// Friends, pending invites and nothing else make up a friends list.
	inline bool IsFriendListEntry(ERelationship Relationship)
	{
		return Relationship == ERelationship::Friend || Relationship == ERelationship::InviteSent || Relationship == ERelationship::InviteReceived;
	}

	struct FCloudAccount
	{
		uint64 Key = 0;
		// Its place among the provider's accounts, counted from 1 as they are added.
		uint64 Order = 0;
		FString Name;
		FString DisplayName;
		TMap<FName, FCloudCredential> Credentials;
		bool bPersistentAuthEverywhere = false;
		TSet<FString> PersistentAuthStored;
		TSet<FString> PersistentAuthForgotten;
		TArray<FCloudPlatformBinding> PlatformBindings;
		TArray<FCloudExternalLink> ExternalLinks;
		TArray<uint8> AvatarImage;
		FString AvatarFilePath;
		FString DisplayPictureURL;
		TMap<EUserPrivileges, EPrivilegeResults> Privileges;
		TMap<FString, FStatValue> Stats;
		FCloudPresence Presence;
		// How this account sees others; NotFriend when absent. Change it through SetRelationship.
		TMap<uint64, FCloudRelationship> Relationships;
		// The keys of the friend-list entries (friends and invites) and of the blocked accounts,
		// by the order of their entries in Relationships: what the social queries read, so that a
		// query costs what it returns and not what the account knows.
		std::map<uint64, uint64> FriendListKeysByOrder;
		std::map<uint64, uint64> BlockedKeysByOrder;
		uint64 LastRelationshipOrder = 0;

		bool HasStoredAuth(const FString& ProcessName) const
		{
			return PersistentAuthStored.Contains(ProcessName) || (bPersistentAuthEverywhere && !PersistentAuthForgotten.Contains(ProcessName));
		}
		ERelationship GetRelationship(uint64 Other) const
		{
			const FCloudRelationship* Found = Relationships.Find(Other);
			return Found ? Found->Relationship : ERelationship::NotFriend;
		}
		// NotFriend removes the entry; another value keeps an existing entry's place.
		void SetRelationship(uint64 Other, ERelationship New);
	};

	struct FCloudSession
	{
		uint64 Key = 0;
		uint64 OwnerKey = 0;
		TArray<uint64> Members;
		FSessionSettings Settings;
		bool bIsLANSession = false;
		bool bPresenceEnabled = false;
		// The process that created it: where its connect string points.
		FString HostProcess;
		TSet<uint64> Invited;
		// Raised on every change, so that processes can keep their view until it changes.
		uint64 Version = 1;

		bool IsFull() const { return Settings.NumMaxConnections != 0 && static_cast<uint32>(Members.Num()) >= Settings.NumMaxConnections; }
	};

	struct FCloudProvider
	{
		FName Name;
		EOnlineServices Type = EOnlineServices::None;
		EOnlineInterfaces Interfaces = EOnlineInterfaces::All;
		EOnlineCallTiming Timing = EOnlineCallTiming::NextTick;
		TMap<FName, EOnlineCallTiming> CallTimings;
		ELoginEventOrder LoginEventOrder = ELoginEventOrder::AfterCompletion;
		TArray<FName> SupportedCredentialTypes;
		bool bCreateAccountsOnExternalAuth = false;
		bool bEnforceJoinPolicy = true;
		TMap<uint64, FCloudAccount> Accounts;
		TMap<FString, uint64> AccountKeysByName;
		uint64 LastAccountKey = 0;
		uint64 NumAccountsAdded = 0;
		// Keys of the accounts with a credential of that id, bound to a platform user, or linked to
		// an issuer's account, each in the order the accounts were added: what Login looks up, so
		// that it does not grow with the accounts. Change credentials, bindings and links through
		// the provider so that these stay right.
		TMap<FCloudCredentialKey, TArray<uint64>> AccountsByCredentialId;
		TMap<int32, TArray<uint64>> AccountsByPlatformUser;
		TMap<FCloudExternalLinkKey, TArray<uint64>> AccountsByExternalLink;
		TMap<FString, EStatModifyMethod> StatDefinitions;
		TMap<FString, TArray<uint8>> TitleFiles;
		TMap<uint64, FCloudSession> Sessions;
		uint64 NextSessionKey = 1;
		EOnlineServicesConnectionStatus ConnectionStatus = EOnlineServicesConnectionStatus::Connected;
		TMap<FString, EOnlineServicesConnectionStatus> ProcessConnectionStatus;

		FCloudAccount* FindAccount(uint64 Key) { return Accounts.Find(Key); }
		const FCloudAccount* FindAccount(uint64 Key) const { return Accounts.Find(Key); }
		FCloudAccount* FindAccountByName(const FString& AccountName)
		{
			const uint64* Key = AccountKeysByName.Find(AccountName);
			return Key ? Accounts.Find(*Key) : nullptr;
		}
		const FCloudAccount* FindAccountByName(const FString& AccountName) const
		{
			const uint64* Key = AccountKeysByName.Find(AccountName);
			return Key ? Accounts.Find(*Key) : nullptr;
		}
		EOnlineCallTiming GetTiming(FName Call) const
		{
			const EOnlineCallTiming* Found = CallTimings.Find(Call);
			return Found ? *Found : Timing;
		}
		EOnlineServicesConnectionStatus GetConnectionStatus(const FString& ProcessName) const
		{
			const EOnlineServicesConnectionStatus* Found = ProcessConnectionStatus.Find(ProcessName);
			return Found ? *Found : ConnectionStatus;
		}
		bool AcceptsCredentialType(FName Type) const
		{
			return SupportedCredentialTypes.IsEmpty() || SupportedCredentialTypes.Contains(Type);
		}
		// Adds an account; Key 0 numbers it after the last one. Null when the name or key is taken.
		FCloudAccount* AddAccount(const FString& AccountName, uint64 Key);
		// Sets (or replaces) the account's credential of that type.
		void SetCredential(FCloudAccount& Account, FName Type, const FCloudCredential& Credential);
		void AddPlatformBinding(FCloudAccount& Account, const FCloudPlatformBinding& Binding);
		void AddExternalLink(FCloudAccount& Account, const FCloudExternalLink& Link);

	private:
		// Adds the account's key to a list of keys kept in the order the accounts were added.
		void AddInOrder(TArray<uint64>& Keys, const FCloudAccount& Account) const;
	};

	struct FIssuedToken
	{
		FName IssuerProvider;
		uint64 AccountKey = 0;
		// The provider meant to accept it; empty for any.
		FString Audience;
		// Platform seconds (simulated) from which on it is refused and forgotten.
		double ExpiresAt = 0.0;
	};

	// Issued tokens by expiry, soonest first, so forgetting the expired ones looks at those only.
	struct FTokenExpiry
	{
		double ExpiresAt = 0.0;
		FString Data;
		friend bool operator>(const FTokenExpiry& A, const FTokenExpiry& B) { return A.ExpiresAt > B.ExpiresAt; }
	};

	struct FFaultRule
	{
		FName Provider;
		FName Call;
		FString Process;
		FOnlineError Error;
		int32 Remaining = -1;
	};

	struct FHoldRule
	{
		FName Provider;
		FName Call;
		FString Process;
	};

	struct FHeldCall
	{
		FName Provider;
		FName Call;
		FString Process;
		// Acts and completes the call in its process; with an error, completes with it instead.
		std::function<void(const FOnlineError*)> Release;
	};

	// Everything the cloud of a run holds. The services of every process share it.
	struct FOnlineCloudState
	{
		TMap<FName, FCloudProvider> Providers;
		EOnlineServices DefaultServices = EOnlineServices::None;
		EOnlineServices PlatformServices = EOnlineServices::None;
		TMap<FString, FIssuedToken> IssuedTokens;
		std::priority_queue<FTokenExpiry, std::vector<FTokenExpiry>, std::greater<>> TokenExpiries;
		// An hour, as real services' identity tokens last.
		FTimespan ExternalAuthTokenLifetime = FTimespan::FromHours(1.0);
		uint64 TokenCounter = 0;
		TArray<FOnlineCallRecord> CallLog;
		TArray<FFaultRule> Faults;
		TArray<FHoldRule> Holds;
		TArray<FHeldCall> HeldCalls;
		TArray<std::weak_ptr<FOnlineServicesCloud>> Endpoints;
		TMap<FString, FString> ProcessAddresses;
		int32 GamePort = 7777;
		int32 BeaconPort = 15000;

		// The state of the run's active cloud; null when there is none.
		static std::shared_ptr<FOnlineCloudState> GetActive();

		FCloudProvider* FindProvider(FName Name) { return Providers.Find(Name); }
		const FCloudProvider* FindProvider(FName Name) const { return Providers.Find(Name); }
		FCloudProvider* FindProvider(EOnlineServices Type);
		const FCloudProvider* FindProvider(EOnlineServices Type) const;

		// Forgets the issued tokens that have expired by Now (platform seconds).
		void ForgetExpiredTokens(double Now);

		void RegisterEndpoint(const std::shared_ptr<FOnlineServicesCloud>& Endpoint);
		void UnregisterEndpoint(const FOnlineServicesCloud* Endpoint);
		// The live services of the provider (every provider for None), in the order they were made.
		TArray<std::shared_ptr<FOnlineServicesCloud>> GetEndpoints(FName Provider = NAME_None, const FString& ProcessName = FString()) const;

		// Whether the account is signed in in any process (or the named one).
		bool IsLoggedIn(FName Provider, uint64 AccountKey, const FString& ProcessName = FString()) const;

		void Record(const FString& Process, FName Provider, FName Call, FOnlineCallParams Params);
		// The error a fault rule makes this call fail with, consuming one of its uses.
		TOptional<FOnlineError> TakeFault(FName Provider, FName Call, const FString& Process);
		bool ShouldHold(FName Provider, FName Call, const FString& Process) const;

		// Delivers an event to one process's services: at once when the provider completes in the
		// call, otherwise on that process's next tick. Deliver builds the payload in that process.
		void PostEvent(FOnlineServicesCloud& Target, std::function<void(FOnlineServicesCloud&)> Deliver);

		FString GetProcessAddress(const FString& ProcessName) const
		{
			const FString* Found = ProcessAddresses.Find(ProcessName);
			return Found ? *Found : ProcessName;
		}
	};

	// A redacted form of a secret: its length only.
	FString RedactSecret(const FString& Secret);
	// What RedactSecret writes for a secret of that many characters.
	FString RedactSecretOfLength(int32 Length);
}
