/*
 * Turns session definitions, which are editable data, into the parameters the online services take
 * to create or update a session. Custom settings are layered from general to specific, and a later
 * layer replaces an earlier one key by key: the definition's defaults, its settings for the
 * backend, the profile's defaults, the profile's settings for the backend, then those of the
 * creation request. An update of an existing session uses just the two profile layers. The
 * definition also supplies the travel arguments and the net driver, which has to be configured
 * before the travel starts.
 */
#include "SessionDefinition.h"

#include "CommonSessionCreationSettings.h"
#include "Engine/Engine.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationTypes.h"
#include "OnlineSessionIdText.h"
#include "OnlineUserBackendLink.h"

using namespace UE::Online;

IMPLEMENT_UENUM(ECustomSessionSettingType, ONLINEINTEGRATION_PACKAGE, {"None", 0}, {"Bool", 1}, {"Int64", 2}, {"Double", 3}, {"String", 4})

namespace
{
	// Join policies above invite-only (possible in hand-edited assets) count as invite-only.
	ESessionJoinPolicy ToServicesJoinPolicy(ECommonSessionJoinPolicy Policy)
	{
		// The conversion goes by number, so both enums must give the same values to the policies
		// up to invite-only. Reordering either one would silently change who may join.
		const uint8 Value = static_cast<uint8>(Policy);
		return static_cast<ESessionJoinPolicy>(Value > static_cast<uint8>(ECommonSessionJoinPolicy::InviteOnly) ? static_cast<uint8>(ECommonSessionJoinPolicy::InviteOnly) : Value);
	}

	// Later additions of a key replace earlier ones.
	void AddSettings(FCustomSessionSettingsMap& Into, const TMap<FName, FSessionCustomSettingWrapper>& Settings)
	{
		for (const TPair<FName, FSessionCustomSettingWrapper>& Setting : Settings)
		{
			Into.Add(Setting.Key, Setting.Value.ToCustomSessionSetting());
		}
	}
}

IMPLEMENT_USTRUCT(FSessionCustomSettingWrapper, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("Type", &FSessionCustomSettingWrapper::Type);
	Builder.Property("BoolValue", &FSessionCustomSettingWrapper::BoolValue);
	Builder.Property("Int64Value", &FSessionCustomSettingWrapper::Int64Value);
	Builder.Property("DoubleValue", &FSessionCustomSettingWrapper::DoubleValue);
	Builder.Property("StringValue", &FSessionCustomSettingWrapper::StringValue);
}

IMPLEMENT_USTRUCT(FSessionCustomSettingsWrapper, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("CustomSettings", &FSessionCustomSettingsWrapper::CustomSettings);
}

IMPLEMENT_USTRUCT(FSessionSettingsWrapper, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Base<FSessionCustomSettingsWrapper>();
	Builder.Property("JoinPolicy", &FSessionSettingsWrapper::JoinPolicy);
}

IMPLEMENT_USTRUCT(FSessionSettingsProfile, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("Name", &FSessionSettingsProfile::Name, CPF_BlueprintReadOnly);
	Builder.Property("DisplayName", &FSessionSettingsProfile::DisplayName, CPF_BlueprintReadOnly);
	Builder.Property("Description", &FSessionSettingsProfile::Description, CPF_BlueprintReadOnly);
	Builder.Property("DefaultJoinPolicy", &FSessionSettingsProfile::DefaultJoinPolicy, CPF_BlueprintReadOnly);
	Builder.Property("DefaultCustomSettings", &FSessionSettingsProfile::DefaultCustomSettings);
	Builder.Property("PerBackendSessionSettings", &FSessionSettingsProfile::PerBackendSessionSettings);
	Builder.Property("bConsoleInviteOnly", &FSessionSettingsProfile::bConsoleInviteOnly);
}

IMPLEMENT_USTRUCT(FPrivilegeReference, ONLINEINTEGRATION_PACKAGE)
{
	Builder.Property("BackendName", &FPrivilegeReference::BackendName);
	Builder.Property("Privilege", &FPrivilegeReference::Privilege);
	Builder.Property("FailureReasonDescriptions", &FPrivilegeReference::FailureReasonDescriptions);
}

IMPLEMENT_UCLASS(USessionDefinition, ONLINEINTEGRATION_PACKAGE, CLASS_PerObjectConfig)
{
	Builder.Property("bCreateOnlineSession", &USessionDefinition::bCreateOnlineSession, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("DisplayName", &USessionDefinition::DisplayName, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("DescriptionText", &USessionDefinition::DescriptionText, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("bIsServerSession", &USessionDefinition::bIsServerSession);
	Builder.Property("HostingBackend", &USessionDefinition::HostingBackend);
	Builder.Property("DefaultCustomSettings", &USessionDefinition::DefaultCustomSettings);
	Builder.Property("PerBackendDefaultCustomSettings", &USessionDefinition::PerBackendDefaultCustomSettings);
	Builder.Property("SessionSettingsProfiles", &USessionDefinition::SessionSettingsProfiles, CPF_BlueprintReadOnly);
	Builder.Property("DefaultSettingsProfile", &USessionDefinition::DefaultSettingsProfile, CPF_BlueprintReadOnly);
	Builder.Property("bCreateMirrorSessions", &USessionDefinition::bCreateMirrorSessions);
	Builder.Property("DefaultTravelArguments", &USessionDefinition::DefaultTravelArguments);
	Builder.Property("NetDriverClassName", &USessionDefinition::NetDriverClassName);
	Builder.Property("RequiredPrivileges", &USessionDefinition::RequiredPrivileges);
	Builder.Property("bConditionsFulfilled", &USessionDefinition::bConditionsFulfilled, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("FailureReason", &USessionDefinition::FailureReason, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("GetProfile", &USessionDefinition::GetProfile, FUNC_BlueprintCallable);
}

// Custom-setting values ---------------------------------------------------------------------------

FSessionCustomSettingWrapper FSessionCustomSettingWrapper::MakeBool(bool Value)
{
	// The Make functions set the type and the one field that belongs to it. The other value fields
	// keep their defaults and are not read.
	FSessionCustomSettingWrapper Wrapper;
	Wrapper.Type = ECustomSessionSettingType::Bool;
	Wrapper.BoolValue = Value;
	return Wrapper;
}

FSessionCustomSettingWrapper FSessionCustomSettingWrapper::MakeInt64(int64 Value)
{
	FSessionCustomSettingWrapper Wrapper;
	Wrapper.Type = ECustomSessionSettingType::Int64;
	Wrapper.Int64Value = Value;
	return Wrapper;
}

FSessionCustomSettingWrapper FSessionCustomSettingWrapper::MakeDouble(double Value)
{
	FSessionCustomSettingWrapper Wrapper;
	Wrapper.Type = ECustomSessionSettingType::Double;
	Wrapper.DoubleValue = Value;
	return Wrapper;
}

FSessionCustomSettingWrapper FSessionCustomSettingWrapper::MakeString(const FString& Value)
{
	FSessionCustomSettingWrapper Wrapper;
	Wrapper.Type = ECustomSessionSettingType::String;
	Wrapper.StringValue = Value;
	return Wrapper;
}

// Reads just the field that Type names. With Type Int64, Int64Value 5 and BoolValue true, the
// result holds the integer 5 and the bool is ignored.
FSchemaVariant FSessionCustomSettingWrapper::ToSchemaVariant() const
{
	switch (Type)
	{
	case ECustomSessionSettingType::Bool: return FSchemaVariant(BoolValue);
	case ECustomSessionSettingType::Int64: return FSchemaVariant(Int64Value);
	case ECustomSessionSettingType::Double: return FSchemaVariant(DoubleValue);
	case ECustomSessionSettingType::String: return FSchemaVariant(StringValue);
	case ECustomSessionSettingType::None: break;
	}
	// Reached for None and for a number outside the enum. AddSettings still adds the key then,
	// with an empty value.
	return FSchemaVariant();
}

FCustomSessionSetting FSessionCustomSettingWrapper::ToCustomSessionSetting() const
{
	FCustomSessionSetting Setting;
	Setting.Data = ToSchemaVariant();
	// Set explicitly for settings that come from a definition or profile. The crossplay group, the
	// main session id and the settings of a creation request are built without this function and
	// keep the default visibility.
	Setting.Visibility = ESchemaAttributeVisibility::Public;
	Setting.ID = 0;
	return Setting;
}

// Keys --------------------------------------------------------------------------------------------

namespace UE::OnlineIntegration::SessionKeys
{
	// The fixed keys are function-local statics: each name is built on the first call, so static
	// initialisers elsewhere can use it whatever the order of initialisation, and later calls
	// return the same object.
	const FName& CommonSessionId()
	{
		static const FName Name("CommonSessionId");
		return Name;
	}

	const FName& LastGameSessionUpdateTimestampUTC()
	{
		static const FName Name("LastGameSessionUpdateTimestampUTC");
		return Name;
	}

	const FName& ConsoleInviteOnly()
	{
		static const FName Name("ConsoleInviteOnly");
		return Name;
	}

	const FName& SessionBackend()
	{
		static const FName Name("SessionBackend");
		return Name;
	}

	const FName& CrossplayGroup()
	{
		static const FName Name("CrossplayGroup");
		return Name;
	}

	const FName& CustomJoinInfo()
	{
		static const FName Name("CUSTOMJOININFO");
		return Name;
	}

	const FName& AllowedCrossPlay()
	{
		static const FName Name("Session.CustomAttribute.AllowedCrossPlay");
		return Name;
	}

	const FName& OriginLocalPlatformName()
	{
		static const FName Name("Session.CustomAttribute.OriginLocalPlatformName");
		return Name;
	}

	const FName& GameSessionSchema()
	{
		static const FName Name("GameSession");
		return Name;
	}

	// The key under which a session carries the id of a session on another provider. A provider
	// named "Foo" gives "SessionId-Foo". Sessions already advertised use this text, so changing
	// the format breaks the look-up between different builds.
	FName SessionIdKey(const FString& ProviderName)
	{
		return FName(*FString::Printf("SessionId-%s", *ProviderName));
	}

	FName SessionIdKey(EOnlineServices Services)
	{
		return SessionIdKey(FString(LexToString(Services)));
	}
}

// Definition --------------------------------------------------------------------------------------

void USessionDefinition::PostInitProperties()
{
	Super::PostInitProperties();
}

// The first profile of that name wins, so a duplicate further down is never found. The pointer
// leads into SessionSettingsProfiles and must not be kept across a change of that array.
const FSessionSettingsProfile* USessionDefinition::FindProfile(FName ProfileName) const
{
	for (const FSessionSettingsProfile& Profile : SessionSettingsProfiles)
	{
		if (Profile.Name == ProfileName)
		{
			return &Profile;
		}
	}
	return nullptr;
}

// Copies the profile out, so the result stays good when the definition changes. OutProfile is left
// as it was when the name is unknown.
bool USessionDefinition::GetProfile(FName ProfileName, FSessionSettingsProfile& OutProfile) const
{
	const FSessionSettingsProfile* Profile = FindProfile(ProfileName);
	if (!Profile)
	{
		return false;
	}
	OutProfile = *Profile;
	return true;
}

TMap<FString, FString> USessionDefinition::GetTravelArguments() const
{
	TMap<FString, FString> Arguments = DefaultTravelArguments;
	if (!NetDriverClassName.IsEmpty())
	{
		// A definition that names a net driver class is one the host listens with. The key has an
		// empty value because "listen" is a bare travel option; an entry of that name in the
		// defaults is replaced.
		Arguments.Add(FString("listen"), FString());
	}
	return Arguments;
}

// Must run before the travel, since the engine picks the driver class from these definitions when
// it creates the net driver. Without a class name the engine's current definitions stay.
void USessionDefinition::ConfigureNetDriverBeforeTravel(const FCommonSessionCreationSettings& CreationSettings) const
{
	UEngine* Engine = GEngine;
	if (NetDriverClassName.IsEmpty() || !Engine)
	{
		return;
	}
	// The whole list is replaced, so until the defaults are put back the engine knows just the
	// game net driver. The migration sequence restores them after the map has loaded.
	Engine->NetDriverDefinitions.Reset();
	Engine->NetDriverDefinitions.Add(FNetDriverDefinition(NAME_GameNetDriver, FName(NetDriverClassName), NAME_None, -1));
}

// Fills in just the mutations. The caller must still set the account and the session name, as
// USessionInformation::ApplyProfile does. An unknown profile gives parameters that change nothing.
FUpdateSessionSettings::Params USessionDefinition::MakeSessionSettingsUpdateParams(FName BackendName, FName ProfileName) const
{
	FUpdateSessionSettings::Params Params;
	const FSessionSettingsProfile* Profile = FindProfile(ProfileName);
	if (!Profile)
	{
		return Params;
	}
	FSessionSettingsUpdate& Update = Params.Mutations;
	AddSettings(Update.UpdatedCustomSettings, Profile->DefaultCustomSettings);
	Update.JoinPolicy = ToServicesJoinPolicy(Profile->DefaultJoinPolicy);
	// Backend settings go over the profile's key by key: with A=1 and B=2 in the profile and B=3
	// for the backend, the update holds A=1 and B=3. The join policy has no "unset" state, so a
	// backend entry that exists for its custom settings alone still replaces the profile's policy.
	if (const FSessionSettingsWrapper* BackendSettings = Profile->PerBackendSessionSettings.Find(BackendName))
	{
		AddSettings(Update.UpdatedCustomSettings, BackendSettings->CustomSettings);
		Update.JoinPolicy = ToServicesJoinPolicy(BackendSettings->JoinPolicy);
	}
	return Params;
}

// Builds the parameters for one backend; a session mirrored on several backends needs one call for
// each. MainSessionId is set for a session that has to point to another one. Without a definition
// or a valid backend the result is default parameters and a logged error, so callers cannot tell
// failure from the return type.
FCreateSession::Params USessionDefinition::MakeSessionCreationParams(const USessionDefinition* Definition, FName ProfileName, ULocalUserInfo* Host,
	int32 MaxPlayerCount, const TOptional<FString>& MainSessionId, UOnlineIntegrationBackend* Backend)
{
	FCreateSession::Params Params;
	if (!Definition || !IsValid(Backend))
	{
		UE_LOG(LogCommonSession, Error, "MakeSessionCreationParams needs a session definition and a backend");
		return Params;
	}
	const FName& ProviderName = Backend->GetServiceProviderName();

	AddSettings(Params.CustomSettings, Definition->DefaultCustomSettings);
	// Added after the definition's defaults, so it replaces a default of the same key, and before
	// the more specific layers, which can still override it.
	FCustomSessionSetting CrossplayGroup;
	CrossplayGroup.Data = FSchemaVariant(static_cast<int64>(Backend->GetCrossplayGroup()));
	Params.CustomSettings.Add(UE::OnlineIntegration::SessionKeys::CrossplayGroup(), CrossplayGroup);
	if (const FSessionCustomSettingsWrapper* BackendDefaults = Definition->PerBackendDefaultCustomSettings.Find(ProviderName))
	{
		AddSettings(Params.CustomSettings, BackendDefaults->CustomSettings);
	}

	// Holds when the profile is unknown. Otherwise the profile's policy replaces it, and a backend
	// entry in the profile replaces that in turn.
	Params.JoinPolicy = ESessionJoinPolicy::Public;
	if (const FSessionSettingsProfile* Profile = Definition->FindProfile(ProfileName))
	{
		AddSettings(Params.CustomSettings, Profile->DefaultCustomSettings);
		Params.JoinPolicy = ToServicesJoinPolicy(Profile->DefaultJoinPolicy);
		if (const FSessionSettingsWrapper* BackendSettings = Profile->PerBackendSessionSettings.Find(ProviderName))
		{
			AddSettings(Params.CustomSettings, BackendSettings->CustomSettings);
			Params.JoinPolicy = ToServicesJoinPolicy(BackendSettings->JoinPolicy);
		}
	}

	Params.SessionName = NAME_GameSession;
	const UOnlineUserBackendLink* HostLink = IsValid(Host) ? Host->GetUserBackend(Backend) : nullptr;
	// Does not stop the build: the parameters are still returned complete, but with an invalid
	// account id.
	if (!HostLink)
	{
		UE_LOG(LogCommonSession, Error, "MakeSessionCreationParams: the host has no account on %s", *ProviderName.ToString());
	}
	Params.LocalAccountId = HostLink ? HostLink->GetAccountId() : FAccountId();
	Params.SchemaName = UE::OnlineIntegration::SessionKeys::GameSessionSchema();
	Params.bPresenceEnabled = true;
	// Clamped before the cast, because a negative count would wrap to a huge unsigned one: -1
	// would become 4294967295. Zero and negative counts both give 0.
	Params.NumMaxConnections = static_cast<uint32>(MaxPlayerCount > 0 ? MaxPlayerCount : 0);

	if (MainSessionId.IsSet())
	{
		const TSharedPtr<IOnlineServices>& Services = Backend->GetServices();
		const bool bXbox = Services && Services->GetServicesProvider() == EOnlineServices::Xbox;
		// Xbox sessions carry the main id under one fixed key. On other services the key names the
		// provider of the main session, read from the id's own text, and not the provider this
		// session is created on. The value is the full id text in both cases.
		const FName Key = bXbox ? UE::OnlineIntegration::SessionKeys::CustomJoinInfo()
			: UE::OnlineIntegration::SessionKeys::SessionIdKey(UE::OnlineIntegration::MakeOnlineSessionId(*MainSessionId).GetOnlineServicesType());
		FCustomSessionSetting MainId;
		MainId.Data = FSchemaVariant(*MainSessionId);
		Params.CustomSettings.Add(Key, MainId);
	}
	return Params;
}

// Takes the definition, profile, host and player count from the creation request and adds the
// request's own settings to the result.
FCreateSession::Params USessionDefinition::MakeSessionCreationParams(const FCommonSessionCreationSettings& CreationSettings, const TOptional<FString>& MainSessionId,
	UOnlineIntegrationBackend* Backend)
{
	FCreateSession::Params Params = MakeSessionCreationParams(CreationSettings.SessionDefinition.Get(), CreationSettings.SessionProfile, CreationSettings.Host.Get(),
		CreationSettings.MaxPlayerCount, MainSessionId, Backend);
	// Added last, so the request has the final word over each layer below it, including the
	// crossplay group and the main session id when it uses one of those keys.
	for (const FCustomOnlineSessionSetting& Setting : CreationSettings.CustomSessionSettings)
	{
		FCustomSessionSetting Custom;
		Custom.Data = Setting.Data;
		Params.CustomSettings.Add(Setting.Name, Custom);
	}
	return Params;
}
