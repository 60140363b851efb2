/*
 * Builds online errors as plain values and turns them into ids and log text. An error has a
 * numeric code and may carry an id, details and an inner error that caused it; the With methods
 * return changed copies and leave the original alone. The named errors are generated by one macro,
 * each with a plain form and a form that wraps a cause. GetAll lists them by hand, and FromErrorId
 * searches that list.
 */
#include "Online/OnlineError.h"

namespace UE::Online
{
	FOnlineError::FOnlineError(ErrorCodeType InErrorCode)
		: ErrorCode(InErrorCode)
	{
	}

	FOnlineError::FOnlineError(ErrorCodeType InErrorCode, const TCHAR* InErrorId)
		: ErrorCode(InErrorCode)
		, ErrorId(InErrorId)
	{
	}

	// Errors built from a bare code have no id text, so the code itself is written in hexadecimal
	// without a prefix: 255 gives "ff".
	FString FOnlineError::GetErrorId() const
	{
		if (ErrorId)
		{
			return FString(ErrorId);
		}
		if (ErrorCode == 0)
		{
			return FString(TEXT("Common.Success"));
		}
		return FString::Printf("%llx", static_cast<unsigned long long>(ErrorCode));
	}

	FString FOnlineError::GetLogString(bool bIncludePrefix) const
	{
		// A zero code with an inner error does not stop here, so the cause still reaches the log.
		if (ErrorCode == 0 && !Inner)
		{
			return FString(TEXT("Success"));
		}
		FString Out;
		// Without details the id is written even if no prefix was asked for, otherwise the text
		// would be empty. NotFound with details "gone" gives "Common.NotFound (gone)" with the
		// prefix and "(gone)" without.
		if (bIncludePrefix || Details.IsEmpty())
		{
			Out = GetErrorId();
		}
		if (!Details.IsEmpty())
		{
			Out += Out.IsEmpty() ? FString(TEXT("(")) : FString(TEXT(" ("));
			Out += Details.ToString();
			Out += TEXT(")");
		}
		if (Inner)
		{
			Out += TEXT(" <- ");
			// Recursion writes the whole chain, outermost first, such as "Common.RequestFailure <-
			// Common.Timeout".
			Out += Inner->GetLogString(bIncludePrefix);
		}
		return Out;
	}

	FOnlineError FOnlineError::WithDetails(const FText& InDetails) const
	{
		FOnlineError Copy = *this;
		Copy.Details = InDetails;
		return Copy;
	}

	FOnlineError FOnlineError::WithInner(const FOnlineError& InInner) const
	{
		FOnlineError Copy = *this;
		// The cause is copied along with its own chain and replaces an inner error set earlier. It
		// is const, so copies of the outer error can share it.
		Copy.Inner = std::make_shared<const FOnlineError>(InInner);
		return Copy;
	}

	namespace Errors
	{
		namespace
		{
			// The value fills the low 32 bits and the category starts at bit 32, which keeps
			// Unknown and AlreadyLoggedIn apart although both have the value 1.
			constexpr FOnlineError::ErrorCodeType MakeCode(ECategory Category, uint32 Value)
			{
				return NamedErrorBit | (static_cast<FOnlineError::ErrorCodeType>(Category) << 32) | Value;
			}
		}

		FOnlineError Success()
		{
			return FOnlineError();
		}

// An error added with this macro must also be entered in GetAll, or FromErrorId will not find it.
// Its value must be unused within its category.
#define UE_ONLINE_DEFINE_ERROR(Name, Category, Value, IdText) \
	FOnlineError Name() \
	{ \
		return FOnlineError(MakeCode(ECategory::Category, Value), TEXT(IdText)); \
	} \
	FOnlineError Name(const FOnlineError& InInner) \
	{ \
		return Name().WithInner(InInner); \
	}

		UE_ONLINE_DEFINE_ERROR(Unknown, Common, 1, "Common.Unknown")
		UE_ONLINE_DEFINE_ERROR(Cancelled, Common, 2, "Common.Cancelled")
		UE_ONLINE_DEFINE_ERROR(NotImplemented, Common, 3, "Common.NotImplemented")
		UE_ONLINE_DEFINE_ERROR(NotConfigured, Common, 4, "Common.NotConfigured")
		UE_ONLINE_DEFINE_ERROR(MissingInterface, Common, 5, "Common.MissingInterface")
		UE_ONLINE_DEFINE_ERROR(NoConnection, Common, 6, "Common.NoConnection")
		UE_ONLINE_DEFINE_ERROR(RequestFailure, Common, 7, "Common.RequestFailure")
		UE_ONLINE_DEFINE_ERROR(InvalidCreds, Common, 8, "Common.InvalidCreds")
		UE_ONLINE_DEFINE_ERROR(InvalidUser, Common, 9, "Common.InvalidUser")
		UE_ONLINE_DEFINE_ERROR(InvalidAuth, Common, 10, "Common.InvalidAuth")
		UE_ONLINE_DEFINE_ERROR(AccessDenied, Common, 11, "Common.AccessDenied")
		UE_ONLINE_DEFINE_ERROR(TooManyRequests, Common, 12, "Common.TooManyRequests")
		UE_ONLINE_DEFINE_ERROR(AlreadyPending, Common, 13, "Common.AlreadyPending")
		UE_ONLINE_DEFINE_ERROR(InvalidParams, Common, 14, "Common.InvalidParams")
		UE_ONLINE_DEFINE_ERROR(InvalidResults, Common, 15, "Common.InvalidResults")
		UE_ONLINE_DEFINE_ERROR(IncompatibleVersion, Common, 16, "Common.IncompatibleVersion")
		UE_ONLINE_DEFINE_ERROR(InvalidState, Common, 17, "Common.InvalidState")
		UE_ONLINE_DEFINE_ERROR(NotFound, Common, 18, "Common.NotFound")
		UE_ONLINE_DEFINE_ERROR(WillRetry, Common, 19, "Common.WillRetry")
		UE_ONLINE_DEFINE_ERROR(Timeout, Common, 20, "Common.Timeout")
		UE_ONLINE_DEFINE_ERROR(AlreadyLoggedIn, Auth, 1, "Auth.AlreadyLoggedIn")
		UE_ONLINE_DEFINE_ERROR(NotLoggedIn, Auth, 2, "Auth.NotLoggedIn")

#undef UE_ONLINE_DEFINE_ERROR

		const TArray<FOnlineError>& GetAll()
		{
			static const TArray<FOnlineError> All = {
				Success(), Unknown(), Cancelled(), NotImplemented(), NotConfigured(), MissingInterface(), NoConnection(),
				RequestFailure(), InvalidCreds(), InvalidUser(), InvalidAuth(), AccessDenied(), TooManyRequests(),
				AlreadyPending(), InvalidParams(), InvalidResults(), IncompatibleVersion(), InvalidState(), NotFound(),
				WillRetry(), Timeout(), AlreadyLoggedIn(), NotLoggedIn()};
			return All;
		}

		// "Common.Success" gives a set optional holding the success value, while an unknown id
		// gives an unset one, so callers must check for a result before looking at the code. Ids
		// in the hexadecimal form are not turned back into codes.
		TOptional<FOnlineError> FromErrorId(const FString& ErrorId)
		{
			for (const FOnlineError& Error : GetAll())
			{
				if (Error.GetErrorId() == ErrorId)
				{
					return Error;
				}
			}
			return TOptional<FOnlineError>();
		}
	}
}
