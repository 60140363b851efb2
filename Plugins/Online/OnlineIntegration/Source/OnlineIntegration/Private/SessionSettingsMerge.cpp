/*
 * Brings a stored map of custom session settings in line with what the services report, as a whole
 * snapshot or as a list of changes, and appends each difference to the caller's result. Both
 * routes send incoming values through MergeCustomSetting, which decides between update, add and
 * ignore.
 */
#include "SessionSettingsMerge.h"

using namespace UE::Online;

namespace UE::OnlineIntegration
{
	void MergeCustomSetting(FCustomSettingsByName& Stored, FName Name, const FCustomSessionSetting& Incoming, FSessionSettingsMergeResult& Result)
	{
		if (FCustomOnlineSessionSetting* Existing = Stored.Find(Name))
		{
			if (!(Existing->Data == Incoming.Data))
			{
				Existing->Data = Incoming.Data;
				Result.Updated.Add(*Existing);
			}
			return;
		}
		// Reached for unknown names only: a stored name takes new data above whatever the incoming
		// visibility.
		if (Incoming.Visibility != ESchemaAttributeVisibility::Public)
		{
			return;
		}
		Result.Added.Add(Stored.Add(Name, FCustomOnlineSessionSetting(Name, Incoming.Data)));
	}

	void MergeSessionSnapshot(FCustomSettingsByName& Stored, const FCustomSessionSettingsMap& Incoming, FSessionSettingsMergeResult& Result)
	{
		for (const TPair<FSchemaAttributeId, FCustomSessionSetting>& Pair : Incoming)
		{
			MergeCustomSetting(Stored, Pair.Key, Pair.Value, Result);
		}
		// One look-up per stored name instead of a list of every name taken apart as names are met.
		Stored.RemoveAll([&Incoming, &Result](const TPair<FName, FCustomOnlineSessionSetting>& Pair)
		{
			if (Incoming.Contains(Pair.Key))
			{
				return false;
			}
			Result.Removed.Add(Pair.Key);
			return true;
		});
	}

	void MergeSessionSettingsChanges(FCustomSettingsByName& Stored, const FSessionSettingsChanges& Changes, FSessionSettingsMergeResult& Result)
	{
		for (const TPair<FSchemaAttributeId, FCustomSessionSetting>& Pair : Changes.AddedCustomSettings)
		{
			MergeCustomSetting(Stored, Pair.Key, Pair.Value, Result);
		}
		// A stored name that is also in the changed list is reported as removed here, then added
		// again below if its setting is public.
		for (const FSchemaAttributeId& Name : Changes.RemovedCustomSettings)
		{
			if (Stored.Remove(Name) > 0)
			{
				Result.Removed.Add(Name);
			}
		}
		for (const TPair<FSchemaAttributeId, FCustomSessionSetting>& Pair : Changes.ChangedCustomSettings)
		{
			MergeCustomSetting(Stored, Pair.Key, Pair.Value, Result);
		}
	}
}
