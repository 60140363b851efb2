/*
 * Updates and reads the stats stored on the provider's account records. UpdateStats first resolves
 * the target accounts, then merges each value through Combine, and last posts an event to the
 * endpoints where the updater or an updated account is signed in. QueryStats reads the same
 * records directly, so no earlier query is needed and nothing is cached in this process.
 */
#include "StatsCloud.h"

namespace UE::Online
{
	namespace
	{
		// Guards AsDouble, which calls GetDouble on whatever is not an Int64 and so must be given
		// numbers only.
		bool IsNumber(const FStatValue& Value)
		{
			return Value.GetType() == ESchemaAttributeType::Int64 || Value.GetType() == ESchemaAttributeType::Double;
		}

		// Int64 values beyond 2^53 can be rounded: 9007199254740993 becomes 9007199254740992.
		double AsDouble(const FStatValue& Value)
		{
			return Value.GetType() == ESchemaAttributeType::Int64 ? static_cast<double>(Value.GetInt64()) : Value.GetDouble();
		}

		FString DescribeStats(const FOnlineServicesCloud& Services, const FUpdateStats::Params& Params)
		{
			FString Out = FString::Printf("LocalAccountId=%s", *Services.Describe(Params.LocalAccountId));
			for (const FUserStats& User : Params.UpdateUsersStats)
			{
				Out += FString::Printf(" %s:", *Services.Describe(User.AccountId));
				for (const TPair<FString, FStatValue>& Pair : User.Stats)
				{
					Out += FString::Printf(" %s=%s", *Pair.Key, *Pair.Value.ToLogString());
				}
			}
			return Out;
		}
	}

	// The update simply replaces the stored value when there is none yet, when either side is not
	// a number, or when the method is Set. Otherwise two Int64 values sum as integers and a mix
	// sums as doubles: stored 5 with update 3 gives Int64 8, with update 0.5 it gives Double 5.5.
	FStatValue FStatsCloud::Combine(const FStatValue* Stored, const FStatValue& Update, EStatModifyMethod Method)
	{
		if (!Stored || !IsNumber(*Stored) || !IsNumber(Update) || Method == EStatModifyMethod::Set)
		{
			return Update;
		}
		const bool bIntegers = Stored->GetType() == ESchemaAttributeType::Int64 && Update.GetType() == ESchemaAttributeType::Int64;
		switch (Method)
		{
		case EStatModifyMethod::Sum:
			return bIntegers ? FStatValue(Stored->GetInt64() + Update.GetInt64()) : FStatValue(AsDouble(*Stored) + AsDouble(Update));
		case EStatModifyMethod::Largest:
			// Only the comparison uses doubles; the winner is returned in its own type, so stored
			// Int64 5 against update Double 7.5 gives Double 7.5. On a tie the stored value stays,
			// here and in Smallest.
			return AsDouble(Update) > AsDouble(*Stored) ? Update : *Stored;
		case EStatModifyMethod::Smallest:
			return AsDouble(Update) < AsDouble(*Stored) ? Update : *Stored;
		// Set has already returned above; the case is here so that the switch names it.
		case EStatModifyMethod::Set:
			break;
		}
		return Update;
	}

	TOnlineAsyncOpHandle<FUpdateStats> FStatsCloud::UpdateStats(FUpdateStats::Params&& Params)
	{
		// Must be built before the next statement, which moves Params into the handler.
		FString Summary = DescribeStats(Services, Params);
		return Services.RunAsync<FUpdateStats>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FUpdateStats>
		{
			const uint64 LocalKey = Services.GetLocalUserKey(Params.LocalAccountId);
			if (LocalKey == 0)
			{
				return Errors::NotLoggedIn();
			}
			FCloudProvider& Provider = *Services.GetProvider();
			struct FUserUpdate
			{
				uint64 AccountKey;
				TMap<FString, FStatValue> Stats;
			};
			// All targets are resolved before the first write, so one unknown account fails the
			// whole call and leaves every stat as it was.
			TArray<FUserUpdate> Updates;
			for (const FUserStats& User : Params.UpdateUsersStats)
			{
				const FCloudAccount* Account = Services.FindAccount(User.AccountId);
				if (!Account)
				{
					return Errors::NotFound().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(User.AccountId)));
				}
				Updates.Add(FUserUpdate{Account->Key, User.Stats});
			}
			for (const FUserUpdate& Update : Updates)
			{
				FCloudAccount& Account = *Provider.FindAccount(Update.AccountKey);
				for (const TPair<FString, FStatValue>& Pair : Update.Stats)
				{
					const EStatModifyMethod* Method = Provider.StatDefinitions.Find(Pair.Key);
					// A stat without a definition is summed. For the first value of a stat, Find
					// returns null and Combine stores the update as it is.
					Account.Stats.Add(Pair.Key, Combine(Account.Stats.Find(Pair.Key), Pair.Value, Method ? *Method : EStatModifyMethod::Sum));
				}
			}

			// Every process where the updater or an updated account is signed in hears of it.
			FOnlineCloudState& Cloud = Services.GetCloud();
			for (const std::shared_ptr<FOnlineServicesCloud>& Endpoint : Cloud.GetEndpoints(Services.GetProviderName()))
			{
				// The conditions are folded into one flag, so an endpoint gets a single event even
				// when several of the accounts are signed in there.
				bool bConcerned = Endpoint->IsLocalUser(LocalKey);
				for (const FUserUpdate& Update : Updates)
				{
					bConcerned = bConcerned || Endpoint->IsLocalUser(Update.AccountKey);
				}
				if (!bConcerned)
				{
					continue;
				}
				// Updates is captured by copy because the event may outlive this handler. Keys
				// travel instead of account ids, and each target turns them into ids of its own.
				Cloud.PostEvent(*Endpoint, [LocalKey, Updates](FOnlineServicesCloud& Target)
				{
					FStatsUpdated Event;
					Event.LocalAccountId = Target.ToAccountId(LocalKey);
					for (const FUserUpdate& Update : Updates)
					{
						// Carries the values as submitted, not the combined totals: adding 3 to a
						// stored 5 reports 3, while QueryStats returns 8.
						Event.UpdateUsersStats.Add(FUserStats{Target.ToAccountId(Update.AccountKey), Update.Stats});
					}
					Target.GetStats().BroadcastStatsUpdated(Event);
				});
			}
			return FUpdateStats::Result{};
		});
	}

	TOnlineAsyncOpHandle<FQueryStats> FStatsCloud::QueryStats(FQueryStats::Params&& Params)
	{
		FString Summary = FString::Printf("LocalAccountId=%s TargetAccountId=%s StatNames=%s", *Services.Describe(Params.LocalAccountId), *Services.Describe(Params.TargetAccountId),
			*FString::Join(Params.StatNames, ","));
		return Services.RunAsync<FQueryStats>(std::move(Summary), [this, Params = std::move(Params)](FCallEffects&) -> TOnlineResult<FQueryStats>
		{
			if (Services.GetLocalUserKey(Params.LocalAccountId) == 0)
			{
				return Errors::NotLoggedIn();
			}
			const FCloudAccount* Target = Services.FindAccount(Params.TargetAccountId);
			if (!Target)
			{
				return Errors::NotFound().WithDetails(FString::Printf("%s is not an account of these services", *Services.Describe(Params.TargetAccountId)));
			}
			const FCloudProvider& Provider = *Services.GetProvider();
			FQueryStats::Result Result;
			// A name that is neither stored nor defined is left out of the result without an
			// error, so callers must check for the names they asked for.
			auto AddStat = [&](const FString& Name)
			{
				if (const FStatValue* Value = Target->Stats.Find(Name))
				{
					Result.Stats.Add(Name, *Value);
				}
				else if (Provider.StatDefinitions.Contains(Name))
				{
					// A defined stat the account never had starts at zero.
					Result.Stats.Add(Name, FStatValue(static_cast<int64>(0)));
				}
			};
			// No names means everything stored on the account. Defined stats it never had are not
			// filled in with zero here, as they are when asked for by name.
			if (Params.StatNames.IsEmpty())
			{
				for (const TPair<FString, FStatValue>& Pair : Target->Stats)
				{
					Result.Stats.Add(Pair.Key, Pair.Value);
				}
			}
			for (const FString& Name : Params.StatNames)
			{
				AddStat(Name);
			}
			return Result;
		});
	}
}
