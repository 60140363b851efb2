#pragma once

#include "GenericPlatform/PlatformUserId.h"
#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"
#include "Online/OnlineEvent.h"
#include "Online/SchemaTypes.h"

#include <variant>

namespace UE::Online
{
	enum class ELoginStatus : uint8
	{
		NotLoggedIn = 0,
		UsingLocalProfile = 1,
		LoggedInReducedFunctionality = 2,
		LoggedIn = 3
	};
	const TCHAR* LexToString(ELoginStatus Value);
	void LexFromString(ELoginStatus& OutValue, const TCHAR* InStr);

	// The credential types a login may name. Which ones a provider accepts, and what their id and
	// token mean, belong to the provider (see FOnlineCloud).
	namespace LoginCredentialsType
	{
		inline const FName Auto = TEXT("Auto");
		inline const FName Password = TEXT("Password");
		inline const FName ExchangeCode = TEXT("ExchangeCode");
		inline const FName PersistentAuth = TEXT("PersistentAuth");
		inline const FName Developer = TEXT("Developer");
		inline const FName RefreshToken = TEXT("RefreshToken");
		inline const FName AccountPortal = TEXT("AccountPortal");
		inline const FName ExternalAuth = TEXT("ExternalAuth");
	}

	namespace ExternalLoginType
	{
		// The type of the tokens the in-memory services issue.
		inline const FName IdToken = TEXT("IdToken");
	}

	enum class EExternalAuthTokenMethod : uint8
	{
		Primary,
		Secondary
	};

	// A token one provider issues for its signed-in account and another accepts as an ExternalAuth
	// login. Secret: log it only through ToLogString.
	struct FExternalAuthToken
	{
		FName Type;
		FString Data;

		// The type and a redacted form of the data ("IdToken:<redacted, 32 chars>").
		FString ToLogString() const;
		friend bool operator==(const FExternalAuthToken& A, const FExternalAuthToken& B)
		{
			return A.Type == B.Type && A.Data.Equals(B.Data, ESearchCase::CaseSensitive);
		}
	};

	// A login's token: a text (a password, a developer credential name ...) or an external-auth
	// token. Secret: log it only through ToLogString.
	class FCredentialsToken
	{
	public:
		FCredentialsToken() = default;
		FCredentialsToken(const FString& Text) : Storage(Text) {}
		FCredentialsToken(FString&& Text) : Storage(std::move(Text)) {}
		FCredentialsToken(const TCHAR* Text) : Storage(FString(Text)) {}
		FCredentialsToken(const FExternalAuthToken& Token) : Storage(Token) {}
		FCredentialsToken(FExternalAuthToken&& Token) : Storage(std::move(Token)) {}

		template <typename T>
		bool IsType() const { return std::holds_alternative<T>(Storage); }
		template <typename T>
		const T& Get() const
		{
			check(IsType<T>());
			return std::get<T>(Storage);
		}
		template <typename T>
		const T* TryGet() const { return std::get_if<T>(&Storage); }
		template <typename T>
		void Set(const T& Value) { Storage = Value; }
		template <typename T, typename... ArgTypes>
		void Emplace(ArgTypes&&... Args) { Storage.template emplace<T>(std::forward<ArgTypes>(Args)...); }

		// Redacted: "Text:<redacted, 6 chars>", "Text:<empty>" or the token's own log string.
		FString ToLogString() const;

	private:
		std::variant<FString, FExternalAuthToken> Storage;
	};

	namespace AccountAttributeData
	{
		// The account's display name, a string.
		inline const FSchemaAttributeId DisplayName = TEXT("DisplayName");
	}

	// A local user of the services: who is signed in for which platform user, and how.
	struct FAccountInfo
	{
		FAccountId AccountId;
		FPlatformUserId PlatformUserId;
		ELoginStatus LoginStatus = ELoginStatus::NotLoggedIn;
		TMap<FSchemaAttributeId, FSchemaVariant> Attributes;
	};

	struct FAuthLogin
	{
		static constexpr const TCHAR* Name = TEXT("Login");
		struct Params
		{
			FPlatformUserId PlatformUserId;
			FName CredentialsType;
			FString CredentialsId;
			FCredentialsToken CredentialsToken;
			TArray<FString> Scopes;
		};
		struct Result
		{
			TSharedRef<FAccountInfo> AccountInfo;
		};
	};

	struct FAuthLogout
	{
		static constexpr const TCHAR* Name = TEXT("Logout");
		struct Params
		{
			FAccountId LocalAccountId;
			// Also forget the stored authentication, so that a later PersistentAuth login fails.
			bool bDestroyAuth = false;
		};
		struct Result
		{
		};
	};

	struct FAuthQueryExternalAuthToken
	{
		static constexpr const TCHAR* Name = TEXT("QueryExternalAuthToken");
		struct Params
		{
			FAccountId LocalAccountId;
			EExternalAuthTokenMethod Method = EExternalAuthTokenMethod::Primary;
			// The audience of the token: the name of the provider meant to accept it; empty for any.
			FString Payload;
		};
		struct Result
		{
			FExternalAuthToken ExternalAuthToken;
		};
	};

	struct FAuthGetLocalOnlineUserByPlatformUserId
	{
		static constexpr const TCHAR* Name = TEXT("GetLocalOnlineUserByPlatformUserId");
		struct Params
		{
			FPlatformUserId PlatformUserId;
		};
		struct Result
		{
			TSharedRef<FAccountInfo> AccountInfo;
		};
	};

	struct FAuthGetLocalOnlineUserByOnlineAccountId
	{
		static constexpr const TCHAR* Name = TEXT("GetLocalOnlineUserByOnlineAccountId");
		struct Params
		{
			FAccountId LocalAccountId;
		};
		struct Result
		{
			TSharedRef<FAccountInfo> AccountInfo;
		};
	};

	struct FAuthGetAllLocalOnlineUsers
	{
		static constexpr const TCHAR* Name = TEXT("GetAllLocalOnlineUsers");
		struct Params
		{
		};
		struct Result
		{
			TArray<TSharedRef<FAccountInfo>> AccountInfo;
		};
	};

	// A local user's login status changed (login, logout, or loss of the login).
	struct FAuthLoginStatusChanged
	{
		TSharedRef<FAccountInfo> AccountInfo;
		ELoginStatus LoginStatus;
	};

	class IAuth
	{
	public:
		virtual ~IAuth() = default;

		// Signs the platform user in. Fails with "Auth.AlreadyLoggedIn" when the platform user is
		// already signed in to these services in this process. The login-status event follows or
		// precedes the completion, as the provider is configured.
		virtual TOnlineAsyncOpHandle<FAuthLogin> Login(FAuthLogin::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FAuthLogout> Logout(FAuthLogout::Params&& Params) = 0;
		virtual TOnlineAsyncOpHandle<FAuthQueryExternalAuthToken> QueryExternalAuthToken(FAuthQueryExternalAuthToken::Params&& Params) = 0;
		// Immediate; "Common.NotFound" when the platform user is not signed in here.
		virtual TOnlineResult<FAuthGetLocalOnlineUserByPlatformUserId> GetLocalOnlineUserByPlatformUserId(FAuthGetLocalOnlineUserByPlatformUserId::Params&& Params) const = 0;
		virtual TOnlineResult<FAuthGetLocalOnlineUserByOnlineAccountId> GetLocalOnlineUserByOnlineAccountId(FAuthGetLocalOnlineUserByOnlineAccountId::Params&& Params) const = 0;
		virtual TOnlineResult<FAuthGetAllLocalOnlineUsers> GetAllLocalOnlineUsers(FAuthGetAllLocalOnlineUsers::Params&& Params) const = 0;
		virtual TOnlineEvent<void(const FAuthLoginStatusChanged&)> OnLoginStatusChanged() = 0;
	};
}
