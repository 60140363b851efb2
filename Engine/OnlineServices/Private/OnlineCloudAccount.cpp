/*
 * Implements a chainable handle for editing one account in a shared cloud state. The handle holds
 * a weak pointer, a provider name and a key, and looks the account up again on each call, so it
 * stores no pointer into the state. The setters pass a small lambda to Edit, which does the lookup
 * and returns the handle for the next call in the chain.
 */
#include "Online/OnlineCloud.h"

#include "OnlineCloudState.h"

#include <type_traits>

namespace UE::Online
{
	// Nothing is checked here, so a handle can name an account that does not exist; IsValid finds
	// that out later. Key drives the lookup, while InName serves the error message in Edit.
	FOnlineCloudAccount::FOnlineCloudAccount(std::weak_ptr<FOnlineCloudState> InState, FName InProvider, FString InName, uint64 InKey)
		: State(std::move(InState))
		, Provider(InProvider)
		, Name(std::move(InName))
		, Key(InKey)
	{
	}

	bool FOnlineCloudAccount::IsValid() const
	{
		const std::shared_ptr<FOnlineCloudState> Locked = State.lock();
		const FCloudProvider* Found = Locked ? Locked->FindProvider(Provider) : nullptr;
		return Found && Found->FindAccount(Key) != nullptr;
	}

	FAccountId FOnlineCloudAccount::GetId() const
	{
		const std::shared_ptr<FOnlineCloudState> Locked = State.lock();
		const FCloudProvider* Found = Locked ? Locked->FindProvider(Provider) : nullptr;
		// The id comes from the provider's Type and the account key, not from the account name. A
		// handle whose state, provider or account is gone yields a default FAccountId.
		return Found && Found->FindAccount(Key) ? FOnlineIdRegistryRegistry::Get().FindOrAddAccountId(Found->Type, Key) : FAccountId();
	}

	template <typename FunctionType>
	FOnlineCloudAccount& FOnlineCloudAccount::Edit(FunctionType&& Function)
	{
		// Locked has to live until Function returns, because Found and Account point into the
		// state it keeps alive.
		const std::shared_ptr<FOnlineCloudState> Locked = State.lock();
		FCloudProvider* Found = Locked ? Locked->FindProvider(Provider) : nullptr;
		if (FCloudAccount* Account = Found ? Found->FindAccount(Key) : nullptr)
		{
			// The callback's signature picks the call at compile time: lambdas that change the
			// account through a provider method take both arguments, plain field writes take only
			// the account.
			if constexpr (std::is_invocable_v<FunctionType, FCloudProvider&, FCloudAccount&>)
			{
				Function(*Found, *Account);
			}
			else
			{
				Function(*Account);
			}
		}
		else
		{
			UE_LOG(LogOnlineServices, Error, "FOnlineCloudAccount: account '%s' of '%s' does not exist", *Name, Provider.GetPlainNameString());
		}
		// The handle is returned after a failed lookup too, so a chain carries on and each further
		// setter logs its own error.
		return *this;
	}

	FOnlineCloudAccount& FOnlineCloudAccount::DisplayName(const FString& InDisplayName)
	{
		return Edit([&](FCloudAccount& Account) { Account.DisplayName = InDisplayName; });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::Credential(FName Type, const FString& Id, const FString& Token)
	{
		return Edit([&](FCloudProvider& InProvider, FCloudAccount& Account) { InProvider.SetCredential(Account, Type, FCloudCredential{Id, Token}); });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::PersistentAuth(bool bStoredEverywhere)
	{
		return Edit([&](FCloudProvider& InProvider, FCloudAccount& Account)
		{
			Account.bPersistentAuthEverywhere = bStoredEverywhere;
			// An existing credential of this type keeps its id and token, and only the flag above
			// changes. Without one, an empty credential is registered.
			if (!Account.Credentials.Contains(LoginCredentialsType::PersistentAuth))
			{
				InProvider.SetCredential(Account, LoginCredentialsType::PersistentAuth, FCloudCredential());
			}
		});
	}

	FOnlineCloudAccount& FOnlineCloudAccount::PlatformUser(int32 PlatformUserId, const FString& ProcessName, bool bSignedInAtStart)
	{
		return Edit([&](FCloudProvider& InProvider, FCloudAccount& Account) { InProvider.AddPlatformBinding(Account, FCloudPlatformBinding{PlatformUserId, ProcessName, bSignedInAtStart}); });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::AcceptExternalAuth(FName IssuerProvider, const FString& IssuerAccountName)
	{
		return Edit([&](FCloudProvider& InProvider, FCloudAccount& Account) { InProvider.AddExternalLink(Account, FCloudExternalLink{IssuerProvider, IssuerAccountName}); });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::Avatar(const TArray<uint8>& EncodedImage)
	{
		return Edit([&](FCloudAccount& Account) { Account.AvatarImage = EncodedImage; });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::AvatarFile(const FString& LocalFilePath)
	{
		// Only the path is stored, nothing is read here. AvatarImage is a separate field and keeps
		// its value.
		return Edit([&](FCloudAccount& Account) { Account.AvatarFilePath = LocalFilePath; });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::DisplayPictureURL(const FString& Url)
	{
		return Edit([&](FCloudAccount& Account) { Account.DisplayPictureURL = Url; });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::Privilege(EUserPrivileges InPrivilege, EPrivilegeResults Result)
	{
		return Edit([&](FCloudAccount& Account) { Account.Privileges.Add(InPrivilege, Result); });
	}

	FOnlineCloudAccount& FOnlineCloudAccount::Stat(const FString& StatName, const FStatValue& Value)
	{
		return Edit([&](FCloudAccount& Account) { Account.Stats.Add(StatName, Value); });
	}
}
