#pragma once

#include "CoreUObject.h"
#include "Online/SchemaTypes.h"

// One named custom setting of a game session as the session information keeps it; Name equals
// its key in the information's CustomSettings.
struct FCustomOnlineSessionSetting
{
	DECLARE_USTRUCT(FCustomOnlineSessionSetting)

	FCustomOnlineSessionSetting() = default;
	FCustomOnlineSessionSetting(FName InName, UE::Online::FSchemaVariant InData) : Name(InName), Data(std::move(InData)) {}

	FName Name;
	// Empty, or one bool, 64-bit integer, double or string with its type; not reflected.
	UE::Online::FSchemaVariant Data;

	friend bool operator==(const FCustomOnlineSessionSetting& A, const FCustomOnlineSessionSetting& B) { return A.Name == B.Name && A.Data == B.Data; }
};
