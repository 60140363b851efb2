/*
 * Signs platform users in and out of one provider of a simulated cloud, and issues tokens that let
 * an account of one provider open an account of another. Login turns its parameters into an
 * account key and records a local user under it; Logout and the getters start from that record.
 * QueryExternalAuthToken stores what it issues in the shared cloud state, where a later
 * ExternalAuth login looks it up. Status events are queued in the call's effects instead of being
 * broadcast on the spot. A local user key of 0 means not signed in.
 */
#include "AuthCloud.h"

#include "HAL/PlatformTime.h"
#include "PresenceCloud.h"

namespace UE::Online
{
	const TCHAR* LexToString(ELoginStatus Value)
	{
		switch (Value)
		{
		case ELoginStatus::NotLoggedIn: return TEXT("NotLoggedIn");
		case ELoginStatus::UsingLocalProfile: return TEXT("UsingLocalProfile");
		case ELoginStatus::LoggedInReducedFunctionality: return TEXT("LoggedInReducedFunctionality");
		case ELoginStatus::LoggedIn: return TEXT("LoggedIn");
		}
		// Reached only by a value outside the enum, such as one cast from a number.
		return TEXT("Invalid");
	}

	// Matches without regard to case. Null or unknown text leaves OutValue untouched, so the
	// caller should set a default first.
	void LexFromString(ELoginStatus& OutValue, const TCHAR* InStr)
	{
		for (const ELoginStatus Value : {ELoginStatus::NotLoggedIn, ELoginStatus::UsingLocalProfile, ELoginStatus::LoggedInReducedFunctionality, ELoginStatus::LoggedIn})
		{
			if (InStr && FCString::Stricmp(LexToString(Value), InStr) == 0)
			{
				OutValue = Value;
				return;
			}
		}
	}

	FString FExternalAuthToken::ToLogString() const
	{
		return FString::Printf("%s:%s", Type.GetPlainNameString(), *RedactSecret(Data));
	}

	// A token that is not external is read as text, so the log shows which kind it was but not the
	// secret.
	FString FCredentialsToken::ToLogString() const
	{
		if (const FExternalAuthToken* Token = TryGet<FExternalAuthToken>())
		{
			return Token->ToLogString();
		}
		return FString::Printf("Text:%s", *RedactSecret(Get<FString>()));
	}

	namespace
	{
		// Falls back to "?" so that a log line can still be written when the provider or the
		// account cannot be found.
		FString AccountLogName(const FOnlineServicesCloud& Services, uint64 Key)
		{
			const FCloudProvider* Provider = Services.GetProvider();
			const FCloudAccount* Account = Provider ? Provider->FindAccount(Key) : nullptr;
			return Account ? Account->Name : FString(TEXT("?"));
		}

		// An account that is bound to the platform user in this process, the first one added.
		FCloudAccount* FindBoundAccount(FCloudProvider& Provider, int32 PlatformUserId, const FString& ProcessName, FName CredentialsType)
		{
			const TArray<uint64>* Bound = Provider.AccountsByPlatformUser.Find(PlatformUserId);
			if (!Bound)
			{
				return nullptr;
			}
			for (const uint64 Key : *Bound)
			{
				// Dereferenced unchecked: the keys in AccountsByPlatformUser must belong to
				// accounts that still exist.
				FCloudAccount& Account = *Provider.FindAccount(Key);
				if (!Account.Credentials.Contains(CredentialsType))
				{
					continue;
				}
				for (const FCloudPlatformBinding& Binding : Account.PlatformBindings)
				{
					// A binding with an empty process name holds in all processes; otherwise it
					// counts only in the one it names. The index covers all processes, which is
					// why the binding is checked again here.
					if (Binding.PlatformUserId == PlatformUserId && (Binding.ProcessName.IsEmpty() || Binding.ProcessName == ProcessName))
					{
						return &Account;
					}
				}
			}
			return nullptr;
		}
	}

	// Follows the token to the account it was issued for, then to the account linked to that one
	// in this provider. When there is no link, the provider may create an account and link it. The
	// order of the checks decides which error the caller sees.
	TResult<uint64, FOnlineError> FAuthCloud::FindExternalAuthAccount(const FAuthLogin::Params& Params)
	{
		FCloudProvider& Provider = *Services.GetProvider();
		FOnlineCloudState& Cloud = Services.GetCloud();
		const FExternalAuthToken* Token = Params.CredentialsToken.TryGet<FExternalAuthToken>();
		if (!Token || Token->Data.IsEmpty())
		{
			return Errors::InvalidCreds().WithDetails(FString(TEXT("an ExternalAuth login needs an external-auth token")));
		}
		// Must run before the lookup, so that a token past its time is not found and is reported
		// as expired.
		Cloud.ForgetExpiredTokens(FPlatformTime::Seconds());
		const FIssuedToken* Issued = Cloud.IssuedTokens.Find(Token->Data);
		if (!Issued)
		{
			return Errors::InvalidCreds().WithDetails(FString(TEXT("the external-auth token was not issued by any provider, or has expired")));
		}
		// An empty audience means the token is accepted by whichever provider it is shown to.
		if (!Issued->Audience.IsEmpty() && !(Issued->Audience == Provider.Name.ToString()))
		{
			return Errors::InvalidAuth().WithDetails(FString::Printf("the token was issued for '%s'", *Issued->Audience));
		}
		// The token stores only a provider name and a key, so the account may have gone since it
		// was issued.
		const FCloudProvider* Issuer = Cloud.FindProvider(Issued->IssuerProvider);
		const FCloudAccount* IssuerAccount = Issuer ? Issuer->FindAccount(Issued->AccountKey) : nullptr;
		if (!IssuerAccount)
		{
			return Errors::InvalidCreds().WithDetails(FString(TEXT("the token's account no longer exists")));
		}
		if (const TArray<uint64>* Linked = Provider.AccountsByExternalLink.Find(FCloudExternalLinkKey{Issued->IssuerProvider, IssuerAccount->Name}); Linked && !Linked->IsEmpty())
		{
			// With several linked accounts, the first in the list is used.
			return (*Linked)[0];
		}
		if (!Provider.bCreateAccountsOnExternalAuth)
		{
			return Errors::InvalidUser().WithDetails(FString::Printf("no account is linked to %s account '%s'", Issued->IssuerProvider.GetPlainNameString(), *IssuerAccount->Name));
		}
		FString NewName = IssuerAccount->Name;
		if (Provider.FindAccountByName(NewName))
		{
			// If "Alpha" is taken here, an account "Alpha" issued by provider "Main" becomes
			// "Alpha@Main". Should that be taken too, it is left to AddAccount to refuse.
			NewName = FString::Printf("%s@%s", *IssuerAccount->Name, Issued->IssuerProvider.GetPlainNameString());
		}
		FCloudAccount* Created = Provider.AddAccount(NewName, 0);
		if (!Created)
		{
			return Errors::InvalidUser().WithDetails(FString(TEXT("no account could be created for the token")));
		}
		Created->DisplayName = IssuerAccount->DisplayName;
		// Stored under the issuer's account name, not NewName, because that is the key used by the
		// lookup above. The next login with a token for the same account then finds this one
		// instead of creating another.
		Provider.AddExternalLink(*Created, FCloudExternalLink{Issued->IssuerProvider, IssuerAccount->Name});
		Provider.SetCredential(*Created, LoginCredentialsType::ExternalAuth, FCloudCredential());
		UE_LOG(LogOnlineServices, Log, "[%s] %s created account '%s' for %s account '%s'", *Services.GetProcessName(), Provider.Name.GetPlainNameString(), *NewName, Issued->IssuerProvider.GetPlainNameString(), *IssuerAccount->Name);
		return Created->Key;
	}

	// With a credentials id, the account is searched by type and id; without one, the account
	// bound to the platform user in this process is taken. Either way the token must match, and
	// persistent authentication must also be stored for this process.
	TResult<uint64, FOnlineError> FAuthCloud::FindLoginAccount(const FAuthLogin::Params& Params)
	{
		FCloudProvider& Provider = *Services.GetProvider();
		if (Params.CredentialsType == LoginCredentialsType::ExternalAuth)
		{
			return FindExternalAuthAccount(Params);
		}
		const FString* TokenText = Params.CredentialsToken.TryGet<FString>();
		const FString LoginToken = TokenText ? *TokenText : FString();
		// A credential with no token of its own accepts whatever was sent; otherwise the texts
		// must be equal, including case.
		auto TokenMatches = [&LoginToken](const FCloudCredential& Credential)
		{
			return Credential.Token.IsEmpty() || Credential.Token.Equals(LoginToken, ESearchCase::CaseSensitive);
		};

		FCloudAccount* Account = nullptr;
		if (!Params.CredentialsId.IsEmpty())
		{
			// The accounts with that id, in the order they were added.
			const TArray<uint64>* WithId = Provider.AccountsByCredentialId.Find(FCloudCredentialKey{Params.CredentialsType, Params.CredentialsId});
			const bool bIdKnown = WithId && !WithId->IsEmpty();
			// Several accounts can share an id, and the token picks among them: with stored tokens
			// "a" and "b", a login with "b" passes over the first account and takes the second.
			for (int32 Index = 0; bIdKnown && Index < WithId->Num(); ++Index)
			{
				FCloudAccount& Candidate = *Provider.FindAccount((*WithId)[Index]);
				// FindChecked relies on the index listing only accounts that have a credential of
				// this type.
				if (TokenMatches(Candidate.Credentials.FindChecked(Params.CredentialsType)))
				{
					Account = &Candidate;
					break;
				}
			}
			if (!Account)
			{
				// A known id with no matching token is a credentials error, while an unknown id is
				// a user error.
				return bIdKnown ? Errors::InvalidCreds() : Errors::InvalidUser().WithDetails(FString::Printf("no %s account '%s'", Params.CredentialsType.GetPlainNameString(), *Params.CredentialsId));
			}
		}
		else
		{
			Account = FindBoundAccount(Provider, Params.PlatformUserId.GetInternalId(), Services.GetProcessName(), Params.CredentialsType);
			if (!Account)
			{
				return Errors::InvalidUser().WithDetails(FString::Printf("no account signs in with %s for platform user %d", Params.CredentialsType.GetPlainNameString(), Params.PlatformUserId.GetInternalId()));
			}
			// Only the first bound account is tried; unlike the search by id, a wrong token does
			// not move on to the next.
			if (!TokenMatches(Account->Credentials.FindChecked(Params.CredentialsType)))
			{
				return Errors::InvalidCreds();
			}
		}
		// Checked last, so a wrong id or token is reported ahead of missing stored authentication.
		if (Params.CredentialsType == LoginCredentialsType::PersistentAuth && !Account->HasStoredAuth(Services.GetProcessName()))
		{
			return Errors::InvalidAuth().WithDetails(FString(TEXT("no stored authentication on this device")));
		}
		return Account->Key;
	}

	// Refusals come in a fixed order: invalid platform user, user already signed in, unsupported
	// credentials type, no matching account, account already in use. No local user is added before
	// all of these have passed, though an ExternalAuth lookup may have created an account by then.
	TOnlineAsyncOpHandle<FAuthLogin> FAuthCloud::Login(FAuthLogin::Params&& Params)
	{
		// The record keeps the secret's length, never the secret.
		const FExternalAuthToken* ExternalToken = Params.CredentialsToken.TryGet<FExternalAuthToken>();
		// The text is built later, after Params has been moved into the operation, so the values
		// it needs are copied here.
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([PlatformUser = Params.PlatformUserId.GetInternalId(), Type = Params.CredentialsType, Id = Params.CredentialsId,
			ExternalType = ExternalToken ? ExternalToken->Type : FName(), bExternal = ExternalToken != nullptr,
			SecretLength = ExternalToken ? ExternalToken->Data.Len() : Params.CredentialsToken.Get<FString>().Len()]
		{
			const FString Token = bExternal ? FString::Printf("%s:%s", ExternalType.GetPlainNameString(), *RedactSecretOfLength(SecretLength)) : FString::Printf("Text:%s", *RedactSecretOfLength(SecretLength));
			return FString::Printf("PlatformUserId=%d CredentialsType=%s CredentialsId=%s CredentialsToken=%s", PlatformUser, Type.GetPlainNameString(), *Id, *Token);
		});
		return Services.RunAsync<FAuthLogin>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects& Effects) -> TOnlineResult<FAuthLogin>
		{
			FCloudProvider& Provider = *Services.GetProvider();
			if (!Params.PlatformUserId.IsValid())
			{
				return Errors::InvalidParams().WithDetails(FString(TEXT("no platform user")));
			}
			if (Services.FindLocalUser(Params.PlatformUserId))
			{
				return Errors::AlreadyLoggedIn();
			}
			if (!Provider.AcceptsCredentialType(Params.CredentialsType))
			{
				return Errors::NotImplemented().WithDetails(FString::Printf("credentials type '%s' is not supported", Params.CredentialsType.GetPlainNameString()));
			}
			TResult<uint64, FOnlineError> Found = FindLoginAccount(Params);
			if (Found.IsError())
			{
				UE_LOG(LogOnlineServices, Log, "[%s] %s login of platform user %d with %s refused: %s", *Services.GetProcessName(), Provider.Name.GetPlainNameString(),
					Params.PlatformUserId.GetInternalId(), Params.CredentialsType.GetPlainNameString(), *Found.GetErrorValue().GetLogString());
				return Found.GetErrorValue();
			}
			const uint64 Key = Found.GetOkValue();
			// The earlier check was for the platform user; this one keeps two platform users of
			// the process from sharing an account.
			if (Services.IsLocalUser(Key))
			{
				return Errors::AlreadyLoggedIn().WithDetails(FString(TEXT("the account is signed in for another platform user")));
			}
			FCloudAccount& Account = *Provider.FindAccount(Key);
			// Signing in by other means stores authentication for this process, which a later
			// PersistentAuth login requires. The two sets are changed together so that the process
			// is not in both.
			if (Params.CredentialsType != LoginCredentialsType::PersistentAuth)
			{
				Account.PersistentAuthStored.Add(Services.GetProcessName());
				Account.PersistentAuthForgotten.Remove(Services.GetProcessName());
			}
			const FOnlineServicesCloud::FLocalUser& User = Services.AddLocalUser(Params.PlatformUserId, Key);
			UE_LOG(LogOnlineServices, Log, "[%s] %s: platform user %d signed in as '%s'", *Services.GetProcessName(), Provider.Name.GetPlainNameString(), Params.PlatformUserId.GetInternalId(), *Account.Name);
			const TSharedRef<FAccountInfo> AccountInfo = User.AccountInfo;
			// The provider decides whether listeners hear of the new status before or after the
			// operation completes.
			Effects.bOwnEventsFirst = Provider.LoginEventOrder == ELoginEventOrder::BeforeCompletion;
			// The lambda shares ownership of the account info, so the event still has it if the
			// user signs out before it is sent.
			Effects.OwnEvents.Add([this, AccountInfo] { LoginStatusChanged.Broadcast(FAuthLoginStatusChanged{AccountInfo, ELoginStatus::LoggedIn}); });
			FPresenceCloud::NotifyPresenceChanged(Services.GetCloud(), Provider.Name, Key);
			return FAuthLogin::Result{AccountInfo};
		});
	}

	TOnlineAsyncOpHandle<FAuthLogout> FAuthCloud::Logout(FAuthLogout::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s bDestroyAuth=%d", *Services.Describe(Params.LocalAccountId), Params.bDestroyAuth ? 1 : 0);
		return Services.RunAsync<FAuthLogout>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects& Effects) -> TOnlineResult<FAuthLogout>
		{
			const uint64 Key = Services.GetLocalUserKey(Params.LocalAccountId);
			if (Key == 0)
			{
				return Errors::NotLoggedIn();
			}
			FCloudProvider& Provider = *Services.GetProvider();
			// Taken before the local user is removed, because the status change and the event
			// below still need it.
			const TSharedRef<FAccountInfo> AccountInfo = Services.FindLocalUser(Key)->AccountInfo;
			Services.RemoveLocalUser(Key);
			// The info object is shared, so callers that kept it from an earlier call see the new
			// status too.
			AccountInfo->LoginStatus = ELoginStatus::NotLoggedIn;
			// Moves this process from the stored set to the forgotten one, the reverse of what
			// Login does. Without the flag, the stored authentication stays for the next sign-in.
			if (Params.bDestroyAuth)
			{
				FCloudAccount& Account = *Provider.FindAccount(Key);
				Account.PersistentAuthStored.Remove(Services.GetProcessName());
				Account.PersistentAuthForgotten.Add(Services.GetProcessName());
			}
			UE_LOG(LogOnlineServices, Log, "[%s] %s: '%s' signed out", *Services.GetProcessName(), Provider.Name.GetPlainNameString(), *AccountLogName(Services, Key));
			Effects.bOwnEventsFirst = Provider.LoginEventOrder == ELoginEventOrder::BeforeCompletion;
			Effects.OwnEvents.Add([this, AccountInfo] { LoginStatusChanged.Broadcast(FAuthLoginStatusChanged{AccountInfo, ELoginStatus::NotLoggedIn}); });
			FPresenceCloud::NotifyPresenceChanged(Services.GetCloud(), Provider.Name, Key);
			return FAuthLogout::Result{};
		}, false);
	}

	// Issues a new token for a signed-in account and records it in the cloud state shared by the
	// providers. The result carries the same text that serves as the lookup key.
	TOnlineAsyncOpHandle<FAuthQueryExternalAuthToken> FAuthCloud::QueryExternalAuthToken(FAuthQueryExternalAuthToken::Params&& Params)
	{
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), bPrimary = Params.Method == EExternalAuthTokenMethod::Primary, Payload = Params.Payload]
		{
			return FString::Printf("LocalAccountId=%s Method=%s Payload=%s", *Local.ToString(), bPrimary ? "Primary" : "Secondary", *Payload);
		});
		return Services.RunAsync<FAuthQueryExternalAuthToken>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FAuthQueryExternalAuthToken>
		{
			const uint64 Key = Services.GetLocalUserKey(Params.LocalAccountId);
			if (Key == 0)
			{
				return Errors::NotLoggedIn();
			}
			FOnlineCloudState& Cloud = Services.GetCloud();
			// The counter belongs to the shared cloud state, so two tokens never get the same
			// serial even when different providers issue them.
			const uint64 Serial = ++Cloud.TokenCounter;
			// Unguessable enough for a simulation, and never logged.
			const uint32 Mix = HashCombine(::GetTypeHash(Key), HashCombine(::GetTypeHash(Serial), GetTypeHash(Services.GetProviderName())));
			const FString Data = FString::Printf("%s.%llu.%08x%08x", Services.GetProviderName().GetPlainNameString(), static_cast<unsigned long long>(Serial), Mix, Mix * 2654435761u);
			const double Now = FPlatformTime::Seconds();
			Cloud.ForgetExpiredTokens(Now);
			// With the clock at 100 and a lifetime of 60 seconds, the token expires at 160.
			const double ExpiresAt = Now + Cloud.ExternalAuthTokenLifetime.GetTotalSeconds();
			// The payload becomes the audience that FindExternalAuthAccount compares with its
			// provider's name; leave it empty for a token that is not tied to one provider.
			Cloud.IssuedTokens.Add(Data, FIssuedToken{Services.GetProviderName(), Key, Params.Payload, ExpiresAt});
			// Add both entries together with the same time and text: the map serves the login
			// lookup, and this one records when the token has to go.
			Cloud.TokenExpiries.push(FTokenExpiry{ExpiresAt, Data});
			return FAuthQueryExternalAuthToken::Result{FExternalAuthToken{ExternalLoginType::IdToken, Data}};
		});
	}

	TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> FAuthCloud::GetLocalOnlineUserByPlatformUserId(FAuthGetLocalOnlineUserByPlatformUserId::Params&& Params) const
	{
		return Services.RunSync<FAuthGetLocalOnlineUserByPlatformUserId>(FOnlineCallParams::Deferred([PlatformUser = Params.PlatformUserId.GetInternalId()] { return FString::Printf("PlatformUserId=%d", PlatformUser); }),
			[&]() -> TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId>
		{
			if (const FOnlineServicesCloud::FLocalUser* User = Services.FindLocalUser(Params.PlatformUserId))
			{
				return FAuthGetLocalOnlineUserByPlatformUserId::Result{User->AccountInfo};
			}
			return Errors::NotFound();
		});
	}

	TOnlineResult<FAuthGetLocalOnlineUserByOnlineAccountId> FAuthCloud::GetLocalOnlineUserByOnlineAccountId(FAuthGetLocalOnlineUserByOnlineAccountId::Params&& Params) const
	{
		return Services.RunSync<FAuthGetLocalOnlineUserByOnlineAccountId>(Services.LocalAccountSummary(Params.LocalAccountId),
			[&]() -> TOnlineResult<FAuthGetLocalOnlineUserByOnlineAccountId>
		{
			const uint64 Key = Services.GetLocalUserKey(Params.LocalAccountId);
			if (Key == 0)
			{
				return Errors::NotFound();
			}
			// Dereferenced without a check, since a key other than 0 means that the local user
			// exists.
			return FAuthGetLocalOnlineUserByOnlineAccountId::Result{Services.FindLocalUser(Key)->AccountInfo};
		});
	}

	// With nobody signed in, the result is an empty list and not an error.
	TOnlineResult<FAuthGetAllLocalOnlineUsers> FAuthCloud::GetAllLocalOnlineUsers(FAuthGetAllLocalOnlineUsers::Params&& Params) const
	{
		return Services.RunSync<FAuthGetAllLocalOnlineUsers>(FString(), [&]() -> TOnlineResult<FAuthGetAllLocalOnlineUsers>
		{
			FAuthGetAllLocalOnlineUsers::Result Result;
			for (const FOnlineServicesCloud::FLocalUser& User : Services.GetLocalUsers())
			{
				Result.AccountInfo.Add(User.AccountInfo);
			}
			return Result;
		});
	}
}
