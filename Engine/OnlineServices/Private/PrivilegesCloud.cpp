/*
 * Answers what an account is allowed to do, such as play online or use voice chat. The query looks
 * up the account, checks the connection and the local sign-in in that order, and reads the
 * account's configured results last. An unknown account is an error, while being offline or signed
 * out comes back as an ordinary result.
 */
#include "PrivilegesCloud.h"

namespace UE::Online
{
	const TCHAR* LexToString(EUserPrivileges Value)
	{
		switch (Value)
		{
		case EUserPrivileges::CanPlay: return TEXT("CanPlay");
		case EUserPrivileges::CanPlayOnline: return TEXT("CanPlayOnline");
		case EUserPrivileges::CanCommunicateViaTextOnline: return TEXT("CanCommunicateViaTextOnline");
		case EUserPrivileges::CanCommunicateViaVoiceOnline: return TEXT("CanCommunicateViaVoiceOnline");
		case EUserPrivileges::CanUseUserGeneratedContent: return TEXT("CanUseUserGeneratedContent");
		case EUserPrivileges::CanUseCrossPlay: return TEXT("CanUseCrossPlay");
		}
		return TEXT("Invalid");
	}

	TOnlineAsyncOpHandle<FQueryUserPrivilege> FPrivilegesCloud::QueryUserPrivilege(FQueryUserPrivilege::Params&& Params)
	{
		// The summary copies its two values because Params is moved into the query's own lambda
		// below.
		FOnlineCallParams Summary = FOnlineCallParams::Deferred([Local = Services.LogId(Params.LocalAccountId), Privilege = Params.Privilege]
		{
			return FString::Printf("LocalAccountId=%s Privilege=%s", *Local.ToString(), LexToString(Privilege));
		});
		// Offline is an answer here, not a failure.
		return Services.RunAsync<FQueryUserPrivilege>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryUserPrivilege>
		{
			const FCloudAccount* Account = Services.FindAccount(Params.LocalAccountId);
			if (!Account)
			{
				return Errors::InvalidParams().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(Params.LocalAccountId)));
			}
			if (!Services.IsConnected())
			{
				return FQueryUserPrivilege::Result{EPrivilegeResults::NetworkConnectionUnavailable};
			}
			if (!Services.IsLocalUser(Account->Key))
			{
				return FQueryUserPrivilege::Result{EPrivilegeResults::UserNotLoggedIn};
			}
			// A privilege with no entry on the account counts as granted: the result is
			// NoFailures.
			const EPrivilegeResults* Configured = Account->Privileges.Find(Params.Privilege);
			return FQueryUserPrivilege::Result{Configured ? *Configured : EPrivilegeResults::NoFailures};
		}, false);
	}
}
