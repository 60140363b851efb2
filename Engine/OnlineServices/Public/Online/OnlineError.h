#pragma once

#include "CoreMinimal.h"

namespace UE::Online
{
	// The error of an online call. Success is an error too: code 0, id "Common.Success".
	//
	// Every error has a numeric code and an id text: the named errors of Errors:: ("Common.NotFound",
	// "Auth.AlreadyLoggedIn" ...) carry their own code; an error made from a bare number (a platform
	// or engine failure code) has that number as its code and its lowercase hexadecimal text as id.
	// Optional details text and an optional wrapped inner error add context. Two errors are equal
	// when their codes are, whatever their details.
	class FOnlineError
	{
	public:
		using ErrorCodeType = uint64;

		// Success.
		FOnlineError() = default;
		// An error from a bare number, without details; 0 is success.
		explicit FOnlineError(ErrorCodeType InErrorCode);
		// A named error.
		FOnlineError(ErrorCodeType InErrorCode, const TCHAR* InErrorId);

		ErrorCodeType GetErrorCode() const { return ErrorCode; }
		// "Common.NotFound", "Common.Success"; a bare number's lowercase hexadecimal text.
		FString GetErrorId() const;
		// The details text; empty when the error has none.
		const FText& GetText() const { return Details; }
		bool HasDetails() const { return !Details.IsEmpty(); }
		// The wrapped error, or null.
		const FOnlineError* GetInner() const { return Inner.get(); }
		// "Success" for success. Otherwise the id (the prefix, left out when bIncludePrefix is false
		// and there are details), the details in parentheses, and " <- " and the inner error's log
		// string when there is one: "Common.InvalidCreds (wrong password) <- Auth.NotLoggedIn".
		FString GetLogString(bool bIncludePrefix = true) const;

		FOnlineError WithDetails(const FText& InDetails) const;
		FOnlineError WithDetails(const FString& InDetails) const { return WithDetails(FText::FromString(InDetails)); }
		FOnlineError WithInner(const FOnlineError& InInner) const;

		bool IsSuccess() const { return ErrorCode == 0; }

		friend bool operator==(const FOnlineError& A, const FOnlineError& B) { return A.ErrorCode == B.ErrorCode; }

	private:
		ErrorCodeType ErrorCode = 0;
		const TCHAR* ErrorId = nullptr;
		FText Details;
		std::shared_ptr<const FOnlineError> Inner;
	};

	// The named errors. Each factory also takes an inner error to wrap.
	namespace Errors
	{
		// Codes of named errors carry this bit, so no bare platform number can be mistaken for one.
		inline constexpr FOnlineError::ErrorCodeType NamedErrorBit = 1ull << 63;

		enum class ECategory : uint32
		{
			Common = 1,
			Auth = 2
		};

#define UE_ONLINE_DECLARE_ERROR(Name) \
	FOnlineError Name(); \
	FOnlineError Name(const FOnlineError& InInner);

		FOnlineError Success();
		UE_ONLINE_DECLARE_ERROR(Unknown)
		UE_ONLINE_DECLARE_ERROR(Cancelled)
		UE_ONLINE_DECLARE_ERROR(NotImplemented)
		UE_ONLINE_DECLARE_ERROR(NotConfigured)
		UE_ONLINE_DECLARE_ERROR(MissingInterface)
		UE_ONLINE_DECLARE_ERROR(NoConnection)
		UE_ONLINE_DECLARE_ERROR(RequestFailure)
		UE_ONLINE_DECLARE_ERROR(InvalidCreds)
		UE_ONLINE_DECLARE_ERROR(InvalidUser)
		UE_ONLINE_DECLARE_ERROR(InvalidAuth)
		UE_ONLINE_DECLARE_ERROR(AccessDenied)
		UE_ONLINE_DECLARE_ERROR(TooManyRequests)
		UE_ONLINE_DECLARE_ERROR(AlreadyPending)
		UE_ONLINE_DECLARE_ERROR(InvalidParams)
		UE_ONLINE_DECLARE_ERROR(InvalidResults)
		UE_ONLINE_DECLARE_ERROR(IncompatibleVersion)
		UE_ONLINE_DECLARE_ERROR(InvalidState)
		UE_ONLINE_DECLARE_ERROR(NotFound)
		UE_ONLINE_DECLARE_ERROR(WillRetry)
		UE_ONLINE_DECLARE_ERROR(Timeout)
		UE_ONLINE_DECLARE_ERROR(AlreadyLoggedIn)
		UE_ONLINE_DECLARE_ERROR(NotLoggedIn)

#undef UE_ONLINE_DECLARE_ERROR

		// The named error of that id text ("Common.NotFound", case-insensitive); unset for an id that
		// names none. Lets configuration text and tests name errors.
		TOptional<FOnlineError> FromErrorId(const FString& ErrorId);
		// Every named error, in declaration order (success first).
		const TArray<FOnlineError>& GetAll();
	}
}
