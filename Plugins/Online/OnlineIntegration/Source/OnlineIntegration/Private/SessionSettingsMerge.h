#pragma once

#include "CustomOnlineSessionSetting.h"
#include "Online/Sessions.h"

// Merging the custom settings that the online services report for a session (written by the
// session's host, so other players' input) into the settings a session information keeps.
namespace UE::OnlineIntegration
{
	using FCustomSettingsByName = TMap<FName, FCustomOnlineSessionSetting>;

	// What one merge changed, in the order the session information announces it.
	struct FSessionSettingsMergeResult
	{
		TArray<FName> Removed;
		TArray<FCustomOnlineSessionSetting> Added;
		// The settings whose value changed, with their new value.
		TArray<FCustomOnlineSessionSetting> Updated;

		bool HasChanges() const { return !Removed.IsEmpty() || !Added.IsEmpty() || !Updated.IsEmpty(); }
	};

	// One incoming setting: a known name takes a different value (type included); an unknown name
	// is added unless the setting is not public (the module writes public settings only).
	void MergeCustomSetting(FCustomSettingsByName& Stored, FName Name, const UE::Online::FCustomSessionSetting& Incoming, FSessionSettingsMergeResult& Result);

	// A full snapshot: every incoming setting is merged, then every stored name the snapshot does
	// not carry (an ignored name counts as carried) is removed.
	void MergeSessionSnapshot(FCustomSettingsByName& Stored, const UE::Online::FCustomSessionSettingsMap& Incoming, FSessionSettingsMergeResult& Result);

	// An update: its added settings, then its removed names (only those stored), then its changed
	// settings.
	void MergeSessionSettingsChanges(FCustomSettingsByName& Stored, const UE::Online::FSessionSettingsChanges& Changes, FSessionSettingsMergeResult& Result);
}
