#include "GameFramework/OnlineReplStructs.h"

FString FUniqueNetIdRepl::ToString() const
{
	if (!IsValid())
	{
		return "INVALID";
	}
	return BytesToHex(&OnlineServicesType, 1) + BytesToHex(ReplicationData.GetData(), ReplicationData.Num());
}
