/*
 * Folds the results that WhenAll delivers into a single bool, false if one call failed.
 */
#include "OnlineCallJoin.h"

namespace UE::OnlineIntegration
{
	TFuture<bool> WhenAllCallsSucceed(TArray<TFuture<bool>>&& Calls)
	{
		return WhenAll(std::move(Calls)).Next([](const TArray<bool>& Results)
		{
			for (const bool bSucceeded : Results)
			{
				if (!bSucceeded)
				{
					return false;
				}
			}
			return true;
		});
	}
}
