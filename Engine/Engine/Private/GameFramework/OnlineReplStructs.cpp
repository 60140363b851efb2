/*
 * Turns a replicated player id into log text: its type, then its bytes as hex, or INVALID.
 */
#include "GameFramework/OnlineReplStructs.h"

FString FUniqueNetIdRepl::ToString() const
{
	if (!IsValid())
	{
		return "INVALID";
	}
	if (!bOnlineServicesId)
	{
		return OtherType.ToString() + ":" + BytesToHex(ReplicationData.GetData(), ReplicationData.Num());
	}
	return BytesToHex(&OnlineServicesType, 1) + BytesToHex(ReplicationData.GetData(), ReplicationData.Num());
}
