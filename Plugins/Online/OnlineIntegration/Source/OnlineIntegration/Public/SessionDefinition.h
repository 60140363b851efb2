#pragma once

#include "MVVMViewModelBase.h"
#include "Online/Sessions.h"
#include "OnlineIntegrationTypes.h"

class UOnlineIntegrationBackend;
class ULocalUserInfo;
struct FCommonSessionCreationSettings;

// Which value field of a custom-setting wrapper counts. Stored in four bytes, unlike the module's
// other enumerations.
enum class ECustomSessionSettingType : int32
{
	None = 0,
	Bool = 1,
	Int64 = 2,
	Double = 3,
	String = 4
};

// One typed custom-setting value of a definition asset.
struct FSessionCustomSettingWrapper
{
	DECLARE_USTRUCT(FSessionCustomSettingWrapper)

	FSessionCustomSettingWrapper() = default;
	static FSessionCustomSettingWrapper MakeBool(bool Value);
	static FSessionCustomSettingWrapper MakeInt64(int64 Value);
	static FSessionCustomSettingWrapper MakeDouble(double Value);
	static FSessionCustomSettingWrapper MakeString(const FString& Value);

	ECustomSessionSettingType GetType() const { return Type; }
	// The value of the field Type selects; an empty variant for None or a value outside the
	// enumeration. The other fields are ignored.
	UE::Online::FSchemaVariant ToSchemaVariant() const;
	// The services' setting of that value, with visibility and id zero.
	UE::Online::FCustomSessionSetting ToCustomSessionSetting() const;

private:
	ECustomSessionSettingType Type = ECustomSessionSettingType::None;
	bool BoolValue = false;
	int64 Int64Value = 0;
	double DoubleValue = 0.0;
	FString StringValue;
};

struct FSessionCustomSettingsWrapper
{
	DECLARE_USTRUCT(FSessionCustomSettingsWrapper)

	TMap<FName, FSessionCustomSettingWrapper> CustomSettings;
};

// A profile's settings on one backend. An entry that does not set its join policy makes that
// backend's sessions invite-only.
struct FSessionSettingsWrapper : public FSessionCustomSettingsWrapper
{
	DECLARE_USTRUCT(FSessionSettingsWrapper)

	ECommonSessionJoinPolicy JoinPolicy = ECommonSessionJoinPolicy::InviteOnly;
};

// A named set of session settings that the host applies when creating a session or later.
struct FSessionSettingsProfile
{
	DECLARE_USTRUCT(FSessionSettingsProfile)

	FName Name;
	FText DisplayName;
	FText Description;
	ECommonSessionJoinPolicy DefaultJoinPolicy = ECommonSessionJoinPolicy::InviteOnly;
	// On every backend.
	TMap<FName, FSessionCustomSettingWrapper> DefaultCustomSettings;
	// Keyed by a backend's service-provider name; the entry's join policy replaces
	// DefaultJoinPolicy on that backend.
	TMap<FName, FSessionSettingsWrapper> PerBackendSessionSettings;
	// While the session's current profile has it, local users publish "ConsoleInviteOnly".
	bool bConsoleInviteOnly = true;
};

// A privilege a player needs on one backend to play a kind of session.
struct FPrivilegeReference
{
	DECLARE_USTRUCT(FPrivilegeReference)

	// The name of an online services type, as in a backend's ServiceProviderName.
	FName BackendName;
	ECommonUserPrivilege Privilege = ECommonUserPrivilege::CanPlay;
	// Why the privilege is missing, per privilege result.
	TMap<ECommonUserPrivilegeResult, FText> FailureReasonDescriptions;
};

// The keys and names of session custom settings and presence properties that the module writes
// and reads; each made once and shared.
namespace UE::OnlineIntegration::SessionKeys
{
	// "CommonSessionId": declared; nothing uses it.
	const FName& CommonSessionId();
	// "LastGameSessionUpdateTimestampUTC": presence property, the time of the last game-session
	// update in whole seconds since 1970 (UTC).
	const FName& LastGameSessionUpdateTimestampUTC();
	// "ConsoleInviteOnly": presence property present while the session's profile is
	// console-invite-only.
	const FName& ConsoleInviteOnly();
	// "SessionBackend": the hosting backend's provider name (string).
	const FName& SessionBackend();
	// "CrossplayGroup": the backend's crossplay group (64-bit integer).
	const FName& CrossplayGroup();
	// "CUSTOMJOININFO": the main session's id text on backends of the Xbox services type.
	const FName& CustomJoinInfo();
	// "Session.CustomAttribute.AllowedCrossPlay" (bool), from definitions and creation settings.
	const FName& AllowedCrossPlay();
	// "Session.CustomAttribute.OriginLocalPlatformName" (string), likewise.
	const FName& OriginLocalPlatformName();
	// "GameSession": the schema of every session the module creates.
	const FName& GameSessionSchema();
	// "SessionId-<provider>": the id text of the session on that provider's backend.
	FName SessionIdKey(const FString& ProviderName);
	FName SessionIdKey(UE::Online::EOnlineServices Services);
}

// One configured kind of game session the game can host; an asset listed in the online
// integration subsystem's SessionDefinitions. The module never changes a definition.
class USessionDefinition : public UMVVMViewModelBase
{
	DECLARE_UCLASS(USessionDefinition, UMVVMViewModelBase)
	UE_MVVM_FIELDS(bCreateOnlineSession, DisplayName, DescriptionText, bConditionsFulfilled, FailureReason)
public:
	// Offered to the game; the module does not read it.
	bool bCreateOnlineSession = false;

	const FText& GetDisplayName() const { return DisplayName; }
	const FText& GetDescriptionText() const { return DescriptionText; }
	const FName& GetHostingBackend() const { return HostingBackend; }
	const FName& GetDefaultSettingsProfile() const { return DefaultSettingsProfile; }
	bool ShouldCreateMirrorSessions() const { return bCreateMirrorSessions; }
	const TMap<FString, FString>& GetDefaultTravelArguments() const { return DefaultTravelArguments; }
	const FString& GetNetDriverClassName() const { return NetDriverClassName; }
	const TMap<FName, FSessionCustomSettingWrapper>& GetDefaultCustomSettings() const { return DefaultCustomSettings; }
	const TMap<FName, FSessionCustomSettingsWrapper>& GetPerBackendDefaultCustomSettings() const { return PerBackendDefaultCustomSettings; }
	const TArray<FSessionSettingsProfile>& GetSessionSettingsProfiles() const { return SessionSettingsProfiles; }
	const TArray<FPrivilegeReference>& GetRequiredPrivileges() const { return RequiredPrivileges; }

	// Copies the first profile of that name into OutProfile; false, OutProfile untouched, when
	// there is none.
	bool GetProfile(FName ProfileName, FSessionSettingsProfile& OutProfile) const;
	// The first profile of that name without a copy; null when there is none.
	const FSessionSettingsProfile* FindProfile(FName ProfileName) const;

	// The definition's travel arguments, with "listen" (no value) when it names a net driver class.
	TMap<FString, FString> GetTravelArguments() const;
	// With a net driver class, the engine's net-driver definitions become that one class as the
	// game net driver; without one, they stay as they are. The settings are not consulted.
	void ConfigureNetDriverBeforeTravel(const FCommonSessionCreationSettings& CreationSettings) const;
	// The profile's settings changes on the backend of that provider: its custom settings and join
	// policy, the backend's entry winning. Empty for a profile the definition does not have. The
	// caller sets the account and the session name.
	UE::Online::FUpdateSessionSettings::Params MakeSessionSettingsUpdateParams(FName BackendName, FName ProfileName) const;

	// The creation parameters of a session of the definition on Backend, created by Host: the
	// definition's settings, the backend's crossplay group, the backend's defaults, then the
	// profile and its entry for the backend, later sources winning. A main-session id text makes
	// it a mirror session of that main session.
	static UE::Online::FCreateSession::Params MakeSessionCreationParams(const USessionDefinition* Definition, FName ProfileName, ULocalUserInfo* Host,
		int32 MaxPlayerCount, const TOptional<FString>& MainSessionId, UOnlineIntegrationBackend* Backend);
	// The same from creation settings, whose custom settings win over everything else.
	static UE::Online::FCreateSession::Params MakeSessionCreationParams(const FCommonSessionCreationSettings& CreationSettings, const TOptional<FString>& MainSessionId,
		UOnlineIntegrationBackend* Backend);

protected:
	void PostInitProperties() override;

	FText DisplayName;
	FText DescriptionText;
	bool bIsServerSession = false;
	// Provider name of the backend that hosts the main session; None hosts without one.
	FName HostingBackend;
	// On every backend.
	TMap<FName, FSessionCustomSettingWrapper> DefaultCustomSettings;
	// Keyed by a backend's service-provider name.
	TMap<FName, FSessionCustomSettingsWrapper> PerBackendDefaultCustomSettings;
	// Looked up by name from the front; the first match wins.
	TArray<FSessionSettingsProfile> SessionSettingsProfiles;
	// Offered to the game, which passes a profile name when it hosts.
	FName DefaultSettingsProfile;
	bool bCreateMirrorSessions = false;
	// Options of the host's travel URL.
	TMap<FString, FString> DefaultTravelArguments;
	// When set: the net driver class the host installs before travelling, and the option "listen".
	FString NetDriverClassName;
	// Watched by the privilege observers.
	TArray<FPrivilegeReference> RequiredPrivileges;
	bool bConditionsFulfilled = false;
	FText FailureReason;
};
