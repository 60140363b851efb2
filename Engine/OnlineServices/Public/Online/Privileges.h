/*
 * Lets a caller ask whether a local account may do one thing, such as play online, and learn what
 * stands in the way. Params name the account and a single privilege; the asynchronous result
 * carries a set of reason bits, combined and tested with the operators here.
 */
#pragma once

#include "Online/CoreOnline.h"
#include "Online/OnlineAsyncOpHandle.h"

namespace UE::Online
{
	// Plain consecutive values, not bits, so they can't be combined: each query asks about one
	// privilege.
	enum class EUserPrivileges : uint8
	{
		CanPlay,
		CanPlayOnline,
		CanCommunicateViaTextOnline,
		CanCommunicateViaVoiceOnline,
		CanUseUserGeneratedContent,
		CanUseCrossPlay
	};
	const TCHAR* LexToString(EUserPrivileges Value);

	// Why a privilege is missing; NoFailures when it is granted.
	enum class EPrivilegeResults : uint32
	{
		NoFailures = 0,
		// Each reason has its own bit, so several fit in one result: AgeRestrictionFailure |
		// ChatRestriction is 4 | 64 = 68.
		RequiredPatchAvailable = 1u << 0,
		RequiredSystemUpdate = 1u << 1,
		AgeRestrictionFailure = 1u << 2,
		AccountTypeFailure = 1u << 3,
		UserNotFound = 1u << 4,
		UserNotLoggedIn = 1u << 5,
		ChatRestriction = 1u << 6,
		UGCRestriction = 1u << 7,
		GenericFailure = 1u << 8,
		OnlinePlayRestricted = 1u << 9,
		NetworkConnectionUnavailable = 1u << 10
	};
	constexpr EPrivilegeResults operator|(EPrivilegeResults A, EPrivilegeResults B) { return static_cast<EPrivilegeResults>(static_cast<uint32>(A) | static_cast<uint32>(B)); }
	constexpr EPrivilegeResults operator&(EPrivilegeResults A, EPrivilegeResults B) { return static_cast<EPrivilegeResults>(static_cast<uint32>(A) & static_cast<uint32>(B)); }
	constexpr EPrivilegeResults& operator|=(EPrivilegeResults& A, EPrivilegeResults B) { return A = A | B; }
	// True when at least one bit is shared. Testing for NoFailures always gives false, so compare
	// with == to detect a grant.
	constexpr bool EnumHasAnyFlags(EPrivilegeResults Flags, EPrivilegeResults Test) { return (static_cast<uint32>(Flags) & static_cast<uint32>(Test)) != 0; }

	struct FQueryUserPrivilege
	{
		static constexpr const TCHAR* Name = TEXT("QueryUserPrivilege");
		struct Params
		{
			FAccountId LocalAccountId;
			EUserPrivileges Privilege = EUserPrivileges::CanPlay;
		};
		struct Result
		{
			// Starts as granted; an implementation must set the reason bits to deny.
			EPrivilegeResults PrivilegeResult = EPrivilegeResults::NoFailures;
		};
	};

	class IPrivileges
	{
	public:
		virtual ~IPrivileges() = default;

		// The account's standing for the privilege. A local account that is not signed in here
		// answers UserNotLoggedIn (not an error).
		virtual TOnlineAsyncOpHandle<FQueryUserPrivilege> QueryUserPrivilege(FQueryUserPrivilege::Params&& Params) = 0;
	};
}
