#pragma once

#include "CoreMinimal.h"

// A player's id as the legacy online subsystems know it: text of the subsystem's own kind.
class FUniqueNetId
{
public:
	FUniqueNetId(FName InType, FString InId) : Type(InType), Id(std::move(InId)) {}

	// The subsystem kind that issued the id ("EPIC" ...).
	FName GetType() const { return Type; }
	const FString& ToString() const { return Id; }
	bool IsValid() const { return !Id.IsEmpty(); }

	friend bool operator==(const FUniqueNetId& A, const FUniqueNetId& B) { return A.Type == B.Type && A.Id == B.Id; }

private:
	FName Type;
	FString Id;
};

using FUniqueNetIdPtr = TSharedPtr<const FUniqueNetId>;
using FUniqueNetIdRef = TSharedRef<const FUniqueNetId>;

// One player the local user played with, for the recently-played-with list.
struct FReportPlayedWithUser
{
	FReportPlayedWithUser(FUniqueNetIdRef InUserId, FString InPresenceStr) : UserId(std::move(InUserId)), PresenceStr(std::move(InPresenceStr)) {}

	FUniqueNetIdRef UserId;
	// What the player was doing; may be empty.
	FString PresenceStr;
};
