/*
 * Pins down how an online error is named, compared and printed, and how a result holds either a
 * value or an error. Named errors come from the Errors functions and are read back from their id
 * strings, while bare numbers build errors whose id is the number in hexadecimal. Code zero stands
 * for success on both routes. Details and inner errors add to the log string, and details play no
 * part in equality.
 */
#include "Online/OnlineError.h"
#include "Online/OnlineResult.h"

#include <gtest/gtest.h>

using namespace UE::Online;

TEST(FOnlineError, NamedErrorsCarryTheirIds)
{
	struct FCase
	{
		FOnlineError Error;
		const char* Id;
	};
	// A new named error needs a row here to have its id checked and read back, because the loop
	// below sees just this table.
	const FCase Cases[] = {
		{Errors::Success(), "Common.Success"},
		{Errors::NotFound(), "Common.NotFound"},
		{Errors::Cancelled(), "Common.Cancelled"},
		{Errors::NotImplemented(), "Common.NotImplemented"},
		{Errors::MissingInterface(), "Common.MissingInterface"},
		{Errors::NotConfigured(), "Common.NotConfigured"},
		{Errors::NoConnection(), "Common.NoConnection"},
		{Errors::InvalidCreds(), "Common.InvalidCreds"},
		{Errors::InvalidUser(), "Common.InvalidUser"},
		{Errors::InvalidAuth(), "Common.InvalidAuth"},
		{Errors::AccessDenied(), "Common.AccessDenied"},
		{Errors::TooManyRequests(), "Common.TooManyRequests"},
		{Errors::AlreadyPending(), "Common.AlreadyPending"},
		{Errors::InvalidParams(), "Common.InvalidParams"},
		{Errors::InvalidResults(), "Common.InvalidResults"},
		{Errors::IncompatibleVersion(), "Common.IncompatibleVersion"},
		{Errors::WillRetry(), "Common.WillRetry"},
		{Errors::Timeout(), "Common.Timeout"},
		{Errors::Unknown(), "Common.Unknown"},
		{Errors::AlreadyLoggedIn(), "Auth.AlreadyLoggedIn"},
		{Errors::NotLoggedIn(), "Auth.NotLoggedIn"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Id);
		EXPECT_EQ(Case.Error.GetErrorId(), FString(Case.Id));
		// Of the rows, "Common.Success" alone may report success, so the expected value is worked
		// out from the id.
		EXPECT_EQ(Case.Error.IsSuccess(), FString(Case.Id) == "Common.Success");
		const TOptional<FOnlineError> Read = Errors::FromErrorId(Case.Id);
		// An assertion that stops the test, since the next line dereferences the optional.
		ASSERT_TRUE(Read.IsSet());
		EXPECT_EQ(*Read, Case.Error);
	}
	EXPECT_FALSE(Errors::FromErrorId("Common.Nope").IsSet());
}

TEST(FOnlineError, EveryNamedErrorHasItsOwnCode)
{
	const TArray<FOnlineError>& All = Errors::GetAll();
	for (int32 A = 0; A < All.Num(); ++A)
	{
		// B starts after A, so each pair is compared once and no error is compared with itself.
		// Three errors would give the pairs 0-1, 0-2 and 1-2.
		for (int32 B = A + 1; B < All.Num(); ++B)
		{
			EXPECT_FALSE(All[A] == All[B]) << *All[A].GetErrorId() << " and " << *All[B].GetErrorId();
		}
	}
	EXPECT_EQ(Errors::Success().GetErrorCode(), 0u);
}

TEST(FOnlineError, EqualityIgnoresDetails)
{
	EXPECT_EQ(Errors::NotFound().WithDetails(FString("no such file")), Errors::NotFound());
	EXPECT_FALSE(Errors::NotFound() == Errors::InvalidParams());
	EXPECT_EQ(FOnlineError(), Errors::Success());
}

TEST(FOnlineError, BareNumbersGiveHexadecimalIdsAndLogStrings)
{
	// A travel failure of type 3, 12, and of no failure.
	EXPECT_EQ(FOnlineError(3).GetLogString(), FString("3"));
	// Twelve is "c" in base 16: lower case, with no prefix and no padding.
	EXPECT_EQ(FOnlineError(12).GetLogString(), FString("c"));
	// Zero is the exception to the hexadecimal form and prints a word, not "0".
	EXPECT_EQ(FOnlineError(0).GetLogString(), FString("Success"));
	EXPECT_EQ(FOnlineError(0), Errors::Success());
	EXPECT_EQ(FOnlineError(0x2a).GetErrorId(), FString("2a"));
	EXPECT_FALSE(FOnlineError(3).HasDetails());
	// A platform number never collides with a named error.
	EXPECT_FALSE(FOnlineError(Errors::NotFound().GetErrorCode() & ~Errors::NamedErrorBit) == Errors::NotFound());
}

TEST(FOnlineError, LogStringNamesIdDetailsAndInnerErrors)
{
	EXPECT_EQ(Errors::Success().GetLogString(), FString("Success"));
	EXPECT_EQ(Errors::NotFound().GetLogString(), FString("Common.NotFound"));
	const FOnlineError Detailed = Errors::InvalidCreds().WithDetails(FString("wrong password"));
	EXPECT_EQ(Detailed.GetLogString(), FString("Common.InvalidCreds (wrong password)"));
	// Passing false drops the id and keeps the details in their parentheses.
	EXPECT_EQ(Detailed.GetLogString(false), FString("(wrong password)"));
	EXPECT_EQ(Detailed.GetText().ToString(), FString("wrong password"));

	// The argument becomes the inner error. The log string puts the outer error first and the
	// cause after the arrow.
	const FOnlineError Wrapped = Errors::Unknown(Errors::AlreadyLoggedIn());
	ASSERT_NE(Wrapped.GetInner(), nullptr);
	EXPECT_EQ(Wrapped.GetInner()->GetErrorId(), FString("Auth.AlreadyLoggedIn"));
	EXPECT_EQ(Wrapped.GetLogString(), FString("Common.Unknown <- Auth.AlreadyLoggedIn"));
	EXPECT_EQ(Errors::Success().GetInner(), nullptr);
	EXPECT_TRUE(Errors::Success().GetText().IsEmpty());
}

TEST(TResult, HoldsOneSideAndAnswersNullForTheOther)
{
	const TResult<int32, FOnlineError> Ok(5);
	EXPECT_TRUE(Ok.IsOk());
	EXPECT_FALSE(Ok.IsError());
	EXPECT_EQ(Ok.GetOkValue(), 5);
	EXPECT_EQ(Ok.TryGetErrorValue(), nullptr);

	const TResult<int32, FOnlineError> Failed(Errors::NotFound());
	EXPECT_TRUE(Failed.IsError());
	EXPECT_EQ(Failed.GetErrorValue(), Errors::NotFound());
	EXPECT_EQ(Failed.TryGetOkValue(), nullptr);

	// Copy starts on the error side and is then assigned from a result holding 5, so assignment
	// has to switch sides and not just overwrite a value.
	TResult<int32, FOnlineError> Copy = Failed;
	Copy = Ok;
	EXPECT_EQ(*Copy.TryGetOkValue(), 5);
}
