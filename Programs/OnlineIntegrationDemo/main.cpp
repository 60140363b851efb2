#include "ChimewellSubsystem.h"
#include "CommonSessionCreationSettings.h"
#include "CustomOnlineSessionSetting.h"
#include "DemoEventPrinter.h"
#include "DemoNetTrace.h"
#include "OnlineFriend.h"
#include "OnlineUserInfo.h"
#include "OnlineUserPresence.h"
#include "CommonSessionStatics.h"
#include "CommonSessionSubsystem.h"
#include "Engine/World.h"
#include "Engine/Engine.h"
#include "OnlineIntegrationControllerComponent.h"
#include "OnlineSessionCoordinatorSubsystem.h"
#include "SessionCreationSequence.h"
#include "SessionInformation.h"
#include "SessionJoiningSequence.h"
#include "CommonUserSubsystem.h"
#include "CoreMinimal.h"
#include "Engine/DataTable.h"
#include "Engine/GameInstance.h"
#include "GameFramework/PlayerController.h"
#include "GameplayTagsManager.h"
#include "GameplayTagContainerViewModel.h"
#include "LocalUserInfo.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Online/OnlineCloud.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationState.h"
#include "OnlineIntegrationSubsystem.h"
#include "OnlinePrivilegeObserver.h"
#include "OnlineUserBackendLink.h"
#include "OnlineSessionBackendLink.h"
#include "Online/Sessions.h"
#include "SessionDefinition.h"
#include "Simulation/Simulation.h"
#include "UObject/SoftObjectPtr.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Runs the demo game on the simulated online platform: a host process starts from the game
// folder, the online integration core starts up, the first local player signs in with the
// authentication sequence "DemoSignIn", a second player tries "DemoWrongPassword", the demo prints
// the parameters each session definition gives a session on each backend, then the second player
// signs in to Steam alone, where the account is age restricted; the demo prints each player's
// privilege checks for every session definition, updates a statistic from a gameplay event, and
// prints what it did. Then the host hosts the "Party" definition (Epic with a Steam mirror) and
// listens; a client process resolves and joins it; two console processes (PSN, then Epic) join and
// the host's coordinator brings them into a PSN mirror that the first hosts; a client becomes the
// host's friend and joins the session it finds through the friend; another finds the session
// full; the mirror host leaves and the mirror is handed over; one client joins through a platform
// invite and another, without the crossplay privilege, is refused; the host publishes the
// session's presence to every player and ends the session, after which it cannot be joined. The
// sessions on each backend, the coordinator's view and every remote call between the processes
// are printed along the way.
//
//   OnlineIntegrationDemo [GameFolder]
//
// The game folder holds Config/DefaultEngine.ini, Config/DefaultGame.ini, and
// Config/DemoOnlineCloud.ini describing the simulated online services and their accounts.
// Exits with 0 on success, 1 when a session scenario step that must succeed fails, and 2 for a bad
// command line or a game folder that cannot be used.

namespace
{
	constexpr int ExitSuccess = 0;
	constexpr int ExitBadGameFolder = 2;
	// A session scenario step that must succeed did not.
	constexpr int ExitDefect = 1;
	// Frames a sign-in may take before the demo gives up on it.
	constexpr int32 MaxSignInFrames = 300;

	void PrintUsage(std::FILE* Stream, const char* Program)
	{
		std::fprintf(Stream,
			"Usage: %s [GameFolder]\n"
			"  GameFolder  folder holding Config/DefaultEngine.ini and Config/DemoOnlineCloud.ini (default: %s)\n",
			Program, OI_DEMO_GAME_DIR);
	}

	int Fail(const FString& Message)
	{
		std::fprintf(stderr, "OnlineIntegrationDemo: %s\n", *Message);
		return ExitBadGameFolder;
	}

	const char* StatusText(EOnlineBackendConnectionStatus Status)
	{
		return Status == EOnlineBackendConnectionStatus::Connected ? "Connected" : "NotConnected";
	}

	void PrintState(const UOnlineIntegrationSubsystem& Subsystem)
	{
		const UOnlineIntegrationState* State = Subsystem.GetOnlineIntegrationState();
		std::printf("Online integration state:\n");
		for (const UOnlineIntegrationBackend* Backend : State->GetBackends())
		{
			std::printf("  backend %s: services %s, %s\n", Backend->GetFName().GetPlainNameString(),
				Backend->GetServiceProviderName().GetPlainNameString(), StatusText(Backend->GetConnectionStatus()));
		}
		const UOnlineIntegrationBackend* Platform = State->GetPlatformBackend();
		const UOnlineIntegrationBackend* External = State->GetExternalBackend();
		std::printf("  platform backend: %s\n", Platform ? Platform->GetFName().GetPlainNameString() : "none");
		std::printf("  external backend: %s\n", External ? External->GetFName().GetPlainNameString() : "none");
		std::printf("  platform traits: %s\n", *State->GetTagContainer()->GetTags().ToStringSimple());
		std::printf("  waits for start input: %s\n", Subsystem.ShouldWaitForStartInput() ? "yes" : "no");
		for (const TObjectPtr<USessionDefinition>& Definition : State->GetSessionDefinitions())
		{
			std::printf("  session definition %s: \"%s\", hosted on %s%s\n", *Definition->GetName(), *Definition->GetDisplayName().ToString(),
				Definition->GetHostingBackend().GetPlainNameString(), Definition->ShouldCreateMirrorSessions() ? ", with mirror sessions" : "");
		}
	}

	const char* LoginStatusText(ECommonUserLoginStatus Status)
	{
		switch (Status)
		{
		case ECommonUserLoginStatus::NotLoggedIn: return "NotLoggedIn";
		case ECommonUserLoginStatus::UsingLocalProfile: return "UsingLocalProfile";
		case ECommonUserLoginStatus::LoggedInReducedFunctionality: return "LoggedInReducedFunctionality";
		case ECommonUserLoginStatus::LoggedIn: return "LoggedIn";
		}
		return "?";
	}

	FString JoinNames(const TArray<FName>& Names)
	{
		FString Text;
		for (const FName& Name : Names)
		{
			Text += Text.IsEmpty() ? Name.ToString() : FString(", ") + Name.ToString();
		}
		return Text;
	}

	bool IsAuthenticationCall(const UE::Online::FOnlineCallRecord& Record)
	{
		return Record.Call == FName("Login") || Record.Call == FName("Logout") || Record.Call == FName("QueryExternalAuthToken");
	}

	// Signs a platform user in with the named sequence through the user subsystem's queue, runs
	// frames until the queue is idle and prints the steps, the online calls as they are made (the
	// services redact secrets), every failure event and the links afterwards. False when the
	// sequence could not be made or did not finish in time.
	bool RunSignIn(FSimulation& Simulation, const UE::Online::FOnlineCloud& Cloud, UGameInstance& GameInstance, const char* SequenceName, int32 PlatformUser)
	{
		UCommonUserSubsystem* Users = GameInstance.GetSubsystem<UCommonUserSubsystem>();
		UChimewellSubsystem* GameplayEvents = GameInstance.GetSubsystem<UChimewellSubsystem>();
		if (!Users || !GameplayEvents)
		{
			std::printf("Sign-in %s: the user subsystem is missing\n", SequenceName);
			return false;
		}
		const FPlatformUserId PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUser);
		const TStrongObjectPtr<UOnlineAuthenticationSequence> Sequence(
			Cast<UOnlineAuthenticationSequence>(Users->CreateAuthenticationSequence(PlatformUserId, FName(SequenceName), false)));
		if (!Sequence)
		{
			std::printf("Sign-in %s: the sequence could not be created\n", SequenceName);
			return false;
		}
		std::printf("Sign-in %s for platform user %d:\n", SequenceName, PlatformUser);
		const TArray<FOnlineBackendAuthenticationSettings>& Steps = Sequence->GetAuthenticationSteps();
		if (Steps.IsEmpty())
		{
			std::printf("  no steps configured in [%s OnlineAuthenticationSequence]\n", SequenceName);
		}
		for (int32 Index = 0; Index < Steps.Num(); ++Index)
		{
			const FOnlineBackendAuthenticationSettings& Step = Steps[Index];
			std::printf("  step %d: %s, login types %s", Index + 1, Step.ServiceProvider.GetPlainNameString(), *JoinNames(Step.LoginTypes));
			if (!Step.ExternalAuthTokenServiceProvider.IsNone())
			{
				std::printf(", external-auth token from %s for \"%s\"", Step.ExternalAuthTokenServiceProvider.GetPlainNameString(), *Step.ExternalAuthTokenPayload);
			}
			std::printf("\n");
		}

		const FDelegateHandle Listener = GameplayEvents->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([](const FGameplayEvent& Event)
		{
			const FString Payload = Event.Payload.GetType() == EVariantTypes::String ? Event.Payload.GetValue<FString>() : FString();
			std::printf("  failure event %s: %s\n", Event.GameplayTag.GetTagName().GetPlainNameString(), *Payload);
		}));

		int32 PrintedCalls = Cloud.GetCallLog().Num();
		auto PrintNewCalls = [&Cloud, &Simulation, &PrintedCalls]
		{
			const TArray<UE::Online::FOnlineCallRecord>& CallLog = Cloud.GetCallLog();
			for (; PrintedCalls < CallLog.Num(); ++PrintedCalls)
			{
				const UE::Online::FOnlineCallRecord& Record = CallLog[PrintedCalls];
				if (IsAuthenticationCall(Record))
				{
					std::printf("  frame %lld: %s %s (%s)\n", static_cast<long long>(Simulation.GetFrameNumber()), Record.Provider.GetPlainNameString(),
						Record.Call.GetPlainNameString(), *Record.GetParams());
				}
			}
		};

		Users->EnqueueAuthenticationSequence(Sequence.Get());
		PrintNewCalls();
		int32 Frames = 0;
		while (Users->IsProcessingAuthenticationSequences() && Frames < MaxSignInFrames)
		{
			Simulation.Tick();
			++Frames;
			PrintNewCalls();
		}
		GameplayEvents->RemoveOnGameplayEventDelegate(Listener);

		const bool bFinished = Sequence->IsFinished();
		std::printf("  %s after %d frames with %d login error(s)\n", bFinished ? "finished" : "still running", Frames, Sequence->GetErrors().Num());
		const ULocalUserInfo* User = Users->GetUserInfoForPlatformUser(PlatformUserId);
		if (!User)
		{
			std::printf("  no local user for platform user %d\n", PlatformUser);
			return bFinished;
		}
		for (const UOnlineUserBackendLink* Link : User->GetUserBackends())
		{
			const UOnlineIntegrationBackend* Backend = Link->GetOnlineBackend();
			std::printf("  link %s: %s, nickname \"%s\"\n", Backend ? Backend->GetServiceProviderName().GetPlainNameString() : "?",
				LoginStatusText(Link->GetLoginStatus()), *Link->GetNickname());
		}
		return bFinished;
	}

	// Privileges ---------------------------------------------------------------------------------

	// Prints, for every local user and session definition, whether the user may play it and each
	// failed privilege check with its text.
	void PrintPrivilegeChecks(UGameInstance& GameInstance)
	{
		const UCommonUserSubsystem* Users = GameInstance.GetSubsystem<UCommonUserSubsystem>();
		std::printf("Privilege checks:\n");
		for (int32 Index = 0; Users && Index < Users->GetMaxLocalPlayers(); ++Index)
		{
			const ULocalUserInfo* User = Users->GetUserInfoForLocalPlayerIndex(Index);
			if (!User)
			{
				continue;
			}
			for (const FTrackedSessionDefinition& Tracked : User->TrackedSessionDefinitions)
			{
				const UOnlinePrivilegeObserver* Observer = Tracked.PrivilegeObserver.Get();
				if (!Observer || !Tracked.SessionDefinition)
				{
					continue;
				}
				std::printf("  player %d, %s: %s\n", Index, *Tracked.SessionDefinition->GetName(), Observer->IsAvailable() ? "available" : "not available");
				for (const UFailedPrivilegeCheckResult* Check : Observer->GetFailedPrivilegeChecks())
				{
					std::printf("    failed check on %s: %s is %s (\"%s\")\n", Check->Backend ? Check->Backend->GetServiceProviderName().GetPlainNameString() : "?",
						*StaticEnum<ECommonUserPrivilege>()->GetNameStringByValue(static_cast<int64>(Check->Privilege)),
						*StaticEnum<ECommonUserPrivilegeResult>()->GetNameStringByValue(static_cast<int64>(Check->Result)), *Check->FailureDescription.ToString());
				}
			}
		}
	}

	// Statistics -------------------------------------------------------------------------------

	// Registers the game's stat table, dispatches the gameplay event it maps for the first
	// player's controller, and prints the stat as the services then hold it for each account.
	void UpdateStatisticFromGameplayEvent(FSimulation& Simulation, const UE::Online::FOnlineCloud& Cloud, UGameInstance& GameInstance)
	{
		UCommonUserSubsystem* Users = GameInstance.GetSubsystem<UCommonUserSubsystem>();
		UChimewellSubsystem* GameplayEvents = GameInstance.GetSubsystem<UChimewellSubsystem>();
		// The game's tag, registered before the table that names it is read.
		const FGameplayTag MatchWon = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Demo.Event.MatchWon"));
		UDataTable* StatTable = TSoftObjectPtr<UDataTable>(FString("/Game/Stats/DemoStats.DemoStats")).LoadSynchronous();
		const ULocalUserInfo* User = Users ? Users->GetUserInfoForLocalPlayerIndex(0) : nullptr;
		APlayerController* Controller = GameInstance.GetFirstLocalPlayerController();
		if (!Users || !GameplayEvents || !StatTable || !User || !Controller)
		{
			std::printf("Statistics: the stat table, the first player or its controller is missing\n");
			return;
		}
		Users->RegisterStats(StatTable);

		FGameplayEvent Event;
		Event.GameplayTag = MatchWon;
		Event.InvolvedObjects.Add(Controller);
		Event.Payload = FVariant(static_cast<int32>(1));
		const FString StatId = Users->GetStatIdForGameplayEvent(Event.GameplayTag);
		std::printf("Statistics: gameplay event %s feeds stat %s\n", Event.GameplayTag.GetTagName().GetPlainNameString(), *StatId);
		GameplayEvents->DispatchGameplayEvent(Event);
		Simulation.RunFrames(2);

		for (const UOnlineUserBackendLink* Link : User->GetUserBackends())
		{
			const UE::Online::FOnlineCloudAccount Account = Cloud.FindAccount(Link->GetAccountId());
			if (!Account.IsValid())
			{
				continue;
			}
			const TOptional<UE::Online::FStatValue> Value = Cloud.GetStat(Account.GetProvider(), Account.GetName(), StatId);
			std::printf("  %s account %s: %s = %s\n", Account.GetProvider().GetPlainNameString(), *Account.GetName(), *StatId, Value ? *Value->ToLogString() : "not set");
		}
	}

	const char* JoinPolicyText(UE::Online::ESessionJoinPolicy Policy)
	{
		return UE::Online::LexToString(Policy);
	}

	void PrintCreationParams(const UE::Online::FCreateSession::Params& Params)
	{
		std::printf("      join policy %s, at most %u connections, schema %s, presence %s, creator %s\n", JoinPolicyText(Params.JoinPolicy), Params.NumMaxConnections,
			Params.SchemaName.GetPlainNameString(), Params.bPresenceEnabled ? "on" : "off", *UE::Online::ToLogString(Params.LocalAccountId));
		for (const TPair<FName, UE::Online::FCustomSessionSetting>& Setting : Params.CustomSettings)
		{
			std::printf("      %s = %s\n", Setting.Key.GetPlainNameString(), *Setting.Value.Data.ToLogString());
		}
	}

	ULocalUserInfo* FirstUser(UGameInstance& GameInstance)
	{
		UCommonUserSubsystem* Users = GameInstance.GetSubsystem<UCommonUserSubsystem>();
		return Users ? Users->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0)) : nullptr;
	}

	bool IsConnected(const UGameInstance& GameInstance)
	{
		const UWorld* World = GameInstance.GetWorld();
		return World && World->GetNetMode() == NM_Client;
	}

	bool IsConnected(FGameProcess& Process)
	{
		FProcessScope Scope(Process.GetContext());
		return Process.GetGameInstance() && IsConnected(*Process.GetGameInstance());
	}

	// What each loaded session definition would create on each backend for the first player, per
	// profile: a mirror session (of an example main-session id) on the hosting backend's mirror
	// backends, a main session elsewhere.
	void PrintSessionDefinitions(UGameInstance& GameInstance)
	{
		const UOnlineIntegrationSubsystem* Subsystem = GameInstance.GetSubsystem<UOnlineIntegrationSubsystem>();
		const UOnlineIntegrationState* State = Subsystem ? Subsystem->GetOnlineIntegrationState() : nullptr;
		ULocalUserInfo* Host = FirstUser(GameInstance);
		if (!State || !Host)
		{
			std::printf("Session definitions: no first player to host\n");
			return;
		}
		constexpr int32 MaxPlayers = 8;
		std::printf("Session creation parameters for platform user 0, %d players:\n", MaxPlayers);
		for (const TObjectPtr<USessionDefinition>& Definition : State->GetSessionDefinitions())
		{
			std::printf("  %s, hosted on %s, default profile %s:\n", *Definition->GetName(), Definition->GetHostingBackend().GetPlainNameString(),
				Definition->GetDefaultSettingsProfile().GetPlainNameString());
			const UOnlineIntegrationBackend* Hosting = State->GetBackendByProvider(Definition->GetHostingBackend());
			const FString ExampleMainId = FString::Printf("%s://0100000000000000", Definition->GetHostingBackend().GetPlainNameString());
			for (const FSessionSettingsProfile& Profile : Definition->GetSessionSettingsProfiles())
			{
				for (const TObjectPtr<UOnlineIntegrationBackend>& Backend : State->GetBackendList())
				{
					const bool bMirror = Hosting && Hosting != Backend.Get() && Definition->ShouldCreateMirrorSessions() && Hosting->GetMirrorSessionBackends().Contains(Backend->GetServiceProviderName());
					const TOptional<FString> MainId = bMirror ? TOptional<FString>(ExampleMainId) : TOptional<FString>();
					std::printf("    profile %s on %s%s:\n", Profile.Name.GetPlainNameString(), Backend->GetServiceProviderName().GetPlainNameString(),
						bMirror ? *FString::Printf(", mirror of %s", *ExampleMainId) : "");
					PrintCreationParams(USessionDefinition::MakeSessionCreationParams(Definition.Get(), Profile.Name, Host, MaxPlayers, MainId, Backend.Get()));
				}
			}
			const TMap<FString, FString> TravelArguments = Definition->GetTravelArguments();
			FString Options;
			for (const TPair<FString, FString>& Argument : TravelArguments)
			{
				Options += Argument.Value.IsEmpty() ? FString::Printf("?%s", *Argument.Key) : FString::Printf("?%s=%s", *Argument.Key, *Argument.Value);
			}
			std::printf("    travel options %s\n", *Options);
		}
	}

	// Sessions -------------------------------------------------------------------------------

	// The run's services, for naming the accounts of the host's controller components.
	const UE::Online::FOnlineCloud* GCloudForDemo = nullptr;

	const FString TimestampKey = UE::OnlineIntegration::SessionKeys::LastGameSessionUpdateTimestampUTC().ToString();

	// Each process's printer of failure events, join failures, telemetry and friends, kept in the
	// root set and let go in its own process before the processes shut down.
	struct FWatchedProcess
	{
		FGameProcess* Process = nullptr;
		UDemoEventPrinter* Printer = nullptr;
	};
	TArray<FWatchedProcess> GWatchedProcesses;

	UDemoEventPrinter* Watch(FGameProcess& Process)
	{
		for (const FWatchedProcess& Watched : GWatchedProcesses)
		{
			if (Watched.Process == &Process)
			{
				return Watched.Printer;
			}
		}
		FProcessScope Scope(Process.GetContext());
		UGameInstance* GameInstance = Process.GetGameInstance();
		if (!GameInstance)
		{
			return nullptr;
		}
		UDemoEventPrinter* Printer = NewObject<UDemoEventPrinter>();
		Printer->AddToRoot();
		Printer->Watch(*GameInstance);
		GWatchedProcesses.Add(FWatchedProcess{&Process, Printer});
		return Printer;
	}

	void ReleaseWatchers()
	{
		for (const FWatchedProcess& Watched : GWatchedProcesses)
		{
			FProcessScope Scope(Watched.Process->GetContext());
			Watched.Printer->RemoveFromRoot();
		}
		GWatchedProcesses.Reset();
	}

	// The sessions each provider holds, with their members, join policy, room and custom
	// settings (where a mirror names its main session), and the members' presence timestamps.
	void PrintSessions(const UE::Online::FOnlineCloud& Cloud, const char* When)
	{
		std::printf("Sessions %s:\n", When);
		for (const char* ProviderName : {"Epic", "Steam", "PSN"})
		{
			const FName Provider(ProviderName);
			if (!Cloud.HasProvider(Provider))
			{
				continue;
			}
			const TArray<uint64> Keys = Cloud.GetSessions(Provider);
			if (Keys.IsEmpty())
			{
				std::printf("  %s: none\n", ProviderName);
			}
			for (const uint64 Key : Keys)
			{
				const TOptional<UE::Online::FSessionSettings> Settings = Cloud.GetSessionSettings(Provider, Key);
				const UE::Online::FOnlineSessionId Id = Cloud.GetSessionId(Provider, Key);
				std::printf("  %s session %s", ProviderName, Id.IsValid() ? *UCommonSessionSubsystem::OnlineSessionIdToString(Id) : *FString::Printf("#%llu", static_cast<unsigned long long>(Key)));
				if (Settings)
				{
					std::printf(": join policy %s, at most %u connections", UE::Online::LexToString(Settings->JoinPolicy), Settings->NumMaxConnections);
				}
				std::printf("\n");
				for (const FString& Member : Cloud.GetSessionMembers(Provider, Key))
				{
					const TOptional<UE::Online::FUserPresence> Presence = Cloud.GetPresence(Provider, Member);
					const FString Timestamp = Presence ? Presence->Properties.FindRef(TimestampKey) : FString();
					std::printf("    member %s, presence %s=%s\n", *Member, *TimestampKey, Timestamp.IsEmpty() ? "unset" : *Timestamp);
				}
				if (Settings)
				{
					for (const TPair<FName, UE::Online::FCustomSessionSetting>& Setting : Settings->CustomSettings)
					{
						std::printf("    %s = %s\n", Setting.Key.GetPlainNameString(), *Setting.Value.Data.ToLogString());
					}
				}
			}
		}
	}

	// What the listen host's coordinator knows of each backend's players and mirror session. On a
	// backend where the game session lives natively, the first player of the host's world (the
	// host's own) is the host of that native session; elsewhere a client hosts a mirror.
	void PrintCoordinator(FGameProcess& Host)
	{
		FProcessScope Scope(Host.GetContext());
		UWorld* World = Host.GetGameInstance()->GetWorld();
		const UOnlineSessionCoordinatorSubsystem* Coordinator = World ? World->GetSubsystem<UOnlineSessionCoordinatorSubsystem>() : nullptr;
		if (!Coordinator)
		{
			std::printf("Coordinator: none on the host\n");
			return;
		}
		std::printf("Coordinator on the host:\n");
		const ULocalUserInfo* HostUser = FirstUser(*Host.GetGameInstance());
		const UOnlineUserInfo* HostOnlineUser = HostUser ? HostUser->GetOnlineUserInfo() : nullptr;
		const UOnlineUserBackendLink* HostLink = HostOnlineUser ? HostOnlineUser->GetPrimaryBackendLink() : nullptr;
		const UE::Online::FOnlineCloudAccount HostAccount = HostLink ? GCloudForDemo->FindAccount(HostLink->GetAccountId()) : UE::Online::FOnlineCloudAccount();
		const FString HostName = FString::Printf("the host's own player (%s)", HostAccount.IsValid() ? *HostAccount.GetName() : "?");
		auto NameOf = [&HostName](const UOnlineIntegrationControllerComponent* Component)
		{
			const UE::Online::FOnlineCloudAccount Account = Component ? GCloudForDemo->FindAccount(Component->GetPlatformAccountId()) : UE::Online::FOnlineCloudAccount();
			// The host's own controller registers no platform account with itself.
			return Account.IsValid() ? Account.GetName() : (Component ? HostName : FString("none"));
		};
		for (const TPair<FName, FPerBackendSessionMemberData>& Entry : Coordinator->GetPerBackendSessionMemberData())
		{
			const FPerBackendSessionMemberData& Data = Entry.Value;
			FString Members;
			for (const TObjectPtr<UOnlineIntegrationControllerComponent>& Member : Data.Members)
			{
				Members += (Members.IsEmpty() ? FString() : FString(", ")) + NameOf(Member.Get());
			}
			FString Hosting;
			if (Data.bHasNativeSession)
			{
				Hosting = Data.bIsMainSessionBackend ? FString("main session (native)") : FString("mirror session the host made (native)");
				if (Data.Host)
				{
					Hosting += FString::Printf(", host of the native session: %s", *NameOf(Data.Host.Get()));
				}
			}
			else
			{
				Hosting = FString::Printf("no native session, mirror %s hosted by %s", Data.MirrorSessionIdStr.IsEmpty() ? "none" : *Data.MirrorSessionIdStr, *NameOf(Data.Host.Get()));
				if (Data.PendingHost)
				{
					Hosting += FString::Printf(", asked to host: %s", *NameOf(Data.PendingHost.Get()));
				}
			}
			std::printf("  %s: %s, members %s\n", Entry.Key.GetPlainNameString(), *Hosting, Members.IsEmpty() ? "none" : *Members);
		}
	}

	USessionDefinition* FindDefinition(UGameInstance& GameInstance, const char* Name)
	{
		const UOnlineIntegrationSubsystem* Subsystem = GameInstance.GetSubsystem<UOnlineIntegrationSubsystem>();
		const UOnlineIntegrationState* State = Subsystem ? Subsystem->GetOnlineIntegrationState() : nullptr;
		for (const TObjectPtr<USessionDefinition>& Definition : State ? State->GetSessionDefinitions() : TArray<TObjectPtr<USessionDefinition>>())
		{
			if (Definition->GetName() == Name)
			{
				return Definition.Get();
			}
		}
		return nullptr;
	}

	// Hosts the definition for platform user 0 through the creation sequence and runs frames
	// until it finished. The main session's id text, empty when hosting failed.
	FString HostSession(FSimulation& Simulation, UGameInstance& GameInstance, USessionDefinition* Definition, int32 MaxPlayers)
	{
		UCommonSessionSubsystem* Sessions = GameInstance.GetSubsystem<UCommonSessionSubsystem>();
		FCommonSessionCreationSettings Settings;
		Settings.SessionDefinition = Definition;
		Settings.Host = FirstUser(GameInstance);
		Settings.MapID = FTopLevelAssetPath(FString("/Game/Maps/Arena.Arena"));
		Settings.MaxPlayerCount = MaxPlayers;
		Settings.SessionProfile = Definition ? Definition->GetDefaultSettingsProfile() : NAME_None;
		const TStrongObjectPtr<USessionCreationSequence> Sequence(Sessions && Settings.Host ? Sessions->CreateSessionCreationSequence(Settings) : nullptr);
		std::printf("Host hosts %s (profile %s) for at most %d players; travel URL %s\n", Definition ? *Definition->GetName() : "?", Settings.SessionProfile.GetPlainNameString(), MaxPlayers,
			*Settings.ConstructTravelURL({}));
		if (!Sequence || !Sequence->Start())
		{
			std::printf("  the creation sequence was refused\n");
			return FString();
		}
		int32 Frames = 0;
		while (!Sequence->IsFinished() && Frames < MaxSignInFrames)
		{
			Simulation.Tick();
			++Frames;
		}
		std::printf("  %s after %d frames\n", Sequence->IsFinished() ? "finished" : "still running", Frames);
		for (const TPair<FName, TSharedRef<const UE::Online::ISession>>& Created : Sequence->GetCreatedSessions())
		{
			std::printf("  created on %s: %s\n", Created.Key.GetPlainNameString(), *UCommonSessionSubsystem::OnlineSessionIdToString(Created.Value->GetSessionId()));
		}
		const TSharedRef<const UE::Online::ISession>* Main = Sequence->GetCreatedSessions().Find(Definition->GetHostingBackend());
		UWorld* World = GameInstance.GetWorld();
		std::printf("  host world %s, %s\n", World ? *World->GetMapName() : "none", World && World->GetNetMode() == NM_ListenServer ? "listening" : "not listening");
		return Main ? UCommonSessionSubsystem::OnlineSessionIdToString((*Main)->GetSessionId()) : FString();
	}

	// Joins the session through the joining sequence and prints how it went; true when the
	// sequence travelled.
	bool JoinResolved(FSimulation& Simulation, UGameInstance& GameInstance, USessionInformation* Session)
	{
		const FString Name = FProcessContext::Current().GetName();
		for (const TObjectPtr<UOnlineSessionBackendLink>& Link : Session->GetBackends())
		{
			const UOnlineIntegrationBackend* Backend = Link ? Link->GetOnlineBackend() : nullptr;
			std::printf("  session on %s: %s\n", Backend ? Backend->GetServiceProviderName().GetPlainNameString() : "?",
				Link && Link->GetSessionId().IsValid() ? *UCommonSessionSubsystem::OnlineSessionIdToString(Link->GetSessionId()) : "no session");
		}
		UWorld* World = GameInstance.GetWorld();
		APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
		const TStrongObjectPtr<USessionJoiningSequence> Join(Cast<USessionJoiningSequence>(UCommonSessionStatics::JoinSession(Player, Session)));
		if (!Join)
		{
			std::printf("  the join was refused\n");
			return false;
		}
		int32 Frames = 0;
		while (!Join->IsFinished() && Frames < MaxSignInFrames)
		{
			Simulation.Tick();
			++Frames;
		}
		std::printf("  join %s after %d frames with %d error(s)", Join->IsFinished() ? "finished" : "still running", Frames, Join->GetTaggedErrors().Num());
		std::printf(", travel URL %s\n", Join->GetTravelURL().IsEmpty() ? "none" : *Join->GetTravelURL());
		for (const FTaggedOnlineError& Error : Join->GetTaggedErrors())
		{
			std::printf("    error %s: %s\n", Error.ErrorTag.GetTagName().GetPlainNameString(), *Error.OnlineError.GetLogString());
		}
		Simulation.RunFrames(10);
		std::printf("  %s %s\n", *Name, IsConnected(GameInstance) ? "is connected to the host" : "is not connected");
		return !Join->GetTravelURL().IsEmpty();
	}

	// The client resolves the main session by its id and joins it; true when it travelled.
	bool ResolveAndJoin(FSimulation& Simulation, UGameInstance& GameInstance, const FString& MainId)
	{
		UCommonSessionSubsystem* Sessions = GameInstance.GetSubsystem<UCommonSessionSubsystem>();
		ULocalUserInfo* User = FirstUser(GameInstance);
		const FString Name = FProcessContext::Current().GetName();
		if (!Sessions || !User)
		{
			std::printf("%s: no signed-in player to join with\n", *Name);
			return false;
		}
		std::printf("%s resolves %s\n", *Name, *MainId);
		TSharedPtr<TStrongObjectPtr<USessionInformation>> Resolved = MakeShared<TStrongObjectPtr<USessionInformation>>();
		TSharedPtr<bool> bAnswered = MakeShared<bool>(false);
		Sessions->ResolveOnlineSession(User, UCommonSessionSubsystem::MakeOnlineSessionId(MainId)).Next([Resolved, bAnswered](USessionInformation* Information)
		{
			Resolved->Reset(Information);
			*bAnswered = true;
		});
		Simulation.RunUntil([&] { return *bAnswered; }, MaxSignInFrames);
		if (!Resolved->Get())
		{
			std::printf("  not resolved\n");
			return false;
		}
		return JoinResolved(Simulation, GameInstance, Resolved->Get());
	}

	// Starts a client process from the game folder and signs its player in.
	FGameProcess& StartClient(FSimulation& Simulation, const UE::Online::FOnlineCloud& Cloud, const FString& GameDir, const char* Name,
		const char* SequenceName = "DemoSignIn", const FString& EngineText = FString())
	{
		FGameProcessParams Params;
		Params.Name = Name;
		Params.GameFolder = GameDir;
		if (!EngineText.IsEmpty())
		{
			Params.ConfigTexts.Add({FString("Engine"), EngineText});
		}
		std::printf("Starting process %s from %s\n", Name, *GameDir);
		FGameProcess& Client = Simulation.AddProcess(Params);
		{
			FProcessScope Scope(Client.GetContext());
			if (UGameInstance* GameInstance = Client.GetGameInstance())
			{
				RunSignIn(Simulation, Cloud, *GameInstance, SequenceName, 0);
			}
		}
		// From here on (the sign-in prints its own).
		Watch(Client);
		return Client;
	}

	// Friends and presence ---------------------------------------------------------------------

	UOnlineFriend* FindFriend(const ULocalUserInfo& User, const char* Nickname)
	{
		for (UOnlineFriend* Friend : User.GetFriends())
		{
			if (UDemoEventPrinter::FriendName(Friend) == Nickname)
			{
				return Friend;
			}
		}
		return nullptr;
	}

	// Every field of the friend's presence on each backend, properties in key order.
	void PrintFriendPresence(const UOnlineFriend& Friend)
	{
		if (Friend.GetPresenceMap().IsEmpty())
		{
			std::printf("  no presence of %s yet\n", *UDemoEventPrinter::FriendName(&Friend));
		}
		for (const auto& Entry : Friend.GetPresenceMap())
		{
			const UOnlineIntegrationBackend* Backend = Entry.Key.Get();
			const UOnlineUserPresence* Presence = Friend.GetPresence(Backend);
			if (!Presence)
			{
				continue;
			}
			std::printf("  presence of %s on %s: status %s, joinability %s, game status %s, status \"%s\", rich presence \"%s\"\n", *UDemoEventPrinter::FriendName(&Friend),
				DemoBackendName(Backend), *DemoEnumText(Presence->GetStatus()), *DemoEnumText(Presence->GetJoinability()), *DemoEnumText(Presence->GetGameStatus()),
				*Presence->GetStatusString(), *Presence->GetRichPresenceString());
			TArray<FString> Keys;
			for (const TPair<FString, FString>& Property : Presence->GetProperties())
			{
				Keys.Add(Property.Key);
			}
			Keys.Sort();
			for (const FString& Key : Keys)
			{
				std::printf("    %s = %s\n", *Key, *Presence->GetProperties().FindRef(Key));
			}
		}
		std::printf("  %s is %splaying this game\n", *UDemoEventPrinter::FriendName(&Friend), Friend.IsPlayingThisGame() ? "" : "not ");
	}

	// A client's player and the host's become friends on Epic: the client sends the request from
	// its platform's friends list, the host's player accepts it there; both processes follow it.
	// The client then reads the host's presence and joins the session it finds through the friend.
	bool BecomeFriendsAndJoin(FSimulation& Simulation, UE::Online::FOnlineCloud& Cloud, FGameProcess& Host, FGameProcess& Client, const char* ClientAccount)
	{
		{
			FProcessScope Scope(Host.GetContext());
			Watch(Host)->WatchFriends(*FirstUser(*Host.GetGameInstance()));
		}
		{
			FProcessScope Scope(Client.GetContext());
			Watch(Client)->WatchFriends(*FirstUser(*Client.GetGameInstance()));
		}
		std::printf("%s's %s sends alice a friend request on Epic\n", *Client.GetName(), ClientAccount);
		Cloud.SendFriendInvite(FName("Epic"), FString(ClientAccount), FString("alice"));
		Simulation.RunFrames(5);
		std::printf("alice accepts it on the Host\n");
		if (!Cloud.AcceptFriendInvite(FName("Epic"), FString("alice"), FString(ClientAccount)))
		{
			std::printf("  the request was not there to accept\n");
			return false;
		}
		Simulation.RunFrames(5);

		FProcessScope Scope(Client.GetContext());
		UGameInstance* GameInstance = Client.GetGameInstance();
		ULocalUserInfo* User = FirstUser(*GameInstance);
		UOnlineFriend* Friend = User ? FindFriend(*User, "Alice") : nullptr;
		if (!Friend)
		{
			std::printf("  %s has no friend Alice\n", *Client.GetName());
			return false;
		}
		std::printf("%s sees its friend Alice (%s):\n", *Client.GetName(), *UDemoEventPrinter::RelationshipText(Friend));
		PrintFriendPresence(*Friend);
		// Epic searches for a friend's session itself; the presence's timestamp started it.
		Simulation.RunUntil([Friend] { return Friend->GetGameSession() != nullptr; }, 30);
		const TStrongObjectPtr<USessionInformation> Session(Friend->GetGameSession());
		if (!Session)
		{
			std::printf("  no session found through the friend\n");
			return false;
		}
		std::printf("%s finds Alice's session through the friend and joins it\n", *Client.GetName());
		return JoinResolved(Simulation, *GameInstance, Session.Get());
	}

	// The host changes a custom setting of its session: it goes to every backend, and the
	// session's presence is published to the host's players and, through the coordinator, to
	// every registered player, each of whom writes the timestamp into its own presence.
	void ChangeSettingAndPublishPresence(FSimulation& Simulation, FGameProcess& Host)
	{
		FProcessScope Scope(Host.GetContext());
		UGameInstance* GameInstance = Host.GetGameInstance();
		ULocalUserInfo* User = FirstUser(*GameInstance);
		USessionInformation* Session = User ? User->GetGameSession() : nullptr;
		APlayerController* Player = GameInstance->GetFirstLocalPlayerController();
		if (!Session || !Player)
		{
			std::printf("  the host has no game session\n");
			return;
		}
		std::printf("The host sets Round = 2 on its session\n");
		Session->UpdateCustomSettings(Player, {FCustomOnlineSessionSetting(FName("Round"), UE::Online::FSchemaVariant(static_cast<int64>(2)))});
		Simulation.RunFrames(5);
	}

	// A platform-UI join request: the player accepts an invite to the host's main session in
	// the platform's own interface; the services report it to the game, whose invite flow checks
	// the player's privileges and the session's crossplay rules and joins or reports a failure.
	enum class EInviteOutcome
	{
		Joined,
		Refused,
		Nothing,
	};

	EInviteOutcome AcceptInvite(FSimulation& Simulation, UE::Online::FOnlineCloud& Cloud, FGameProcess& Client, const char* Account, const FString& MainId)
	{
		UDemoEventPrinter* Printer = Watch(Client);
		const int32 FailuresBefore = Printer ? Printer->GetNumJoinFailures() : 0;
		uint64 SessionKey = 0;
		{
			FProcessScope Scope(Client.GetContext());
			SessionKey = Cloud.GetSessionKey(UCommonSessionSubsystem::MakeOnlineSessionId(MainId));
		}
		std::printf("%s's %s accepts an invite to %s in the platform's interface\n", *Client.GetName(), Account, *MainId);
		Cloud.RaiseUISessionJoinRequested(FName("Epic"), FString(Account), SessionKey, Client.GetName());
		const bool bEnded = Simulation.RunUntil([&] { return IsConnected(Client) || (Printer && Printer->GetNumJoinFailures() > FailuresBefore); }, 120);
		Simulation.RunFrames(5);
		if (IsConnected(Client))
		{
			std::printf("  %s joined through the invite and is connected to the host\n", *Client.GetName());
			return EInviteOutcome::Joined;
		}
		if (bEnded)
		{
			std::printf("  %s was refused the session and stays where it was\n", *Client.GetName());
			return EInviteOutcome::Refused;
		}
		std::printf("  nothing came of the invite: %s is not connected and no failure was reported\n", *Client.GetName());
		return EInviteOutcome::Nothing;
	}

	// The session scenarios. False on a real defect: a step that must succeed did not.
	bool RunSessionScenarios(FSimulation& Simulation, UE::Online::FOnlineCloud& Cloud, const FString& GameDir, FGameProcess& Host)
	{
		bool bOk = true;
		UGameInstance* HostGame = Host.GetGameInstance();
		USessionDefinition* Party = FindDefinition(*HostGame, "Party");
		if (!Party)
		{
			std::printf("Sessions: the Party definition is missing\n");
			return false;
		}
		GCloudForDemo = &Cloud;
		Watch(Host);
		// Every remote call between the processes from here on.
		FDemoNetTrace NetTrace(Simulation.GetNetwork());
		// Room for the host and four clients: the fifth finds the session full.
		const FString MainId = HostSession(Simulation, *HostGame, Party, 5);
		if (MainId.IsEmpty())
		{
			std::printf("Sessions: hosting failed\n");
			return false;
		}
		PrintSessions(Cloud, "after hosting");

		std::printf("Scenario 1: a client on the host's platform resolves the session and joins\n");
		FGameProcess& Client1 = StartClient(Simulation, Cloud, GameDir, "Client1");
		{
			FProcessScope Scope(Client1.GetContext());
			if (!ResolveAndJoin(Simulation, *Client1.GetGameInstance(), MainId))
			{
				std::printf("Scenario 1 FAILED: the client did not join\n");
				bOk = false;
			}
		}
		Simulation.RunFrames(10);
		PrintSessions(Cloud, "after Client1 joined");

		std::printf("Scenario 2: two console players join and are brought into a mirror session on PSN\n");
		FString ConsoleCloud;
		if (!FFileHelper::LoadFileToString(ConsoleCloud, *(GameDir / "Config/DemoOnlineCloudConsole.ini")) || !Cloud.ApplyConfigText(ConsoleCloud))
		{
			std::printf("Scenario 2 FAILED: the console services in Config/DemoOnlineCloudConsole.ini could not be read\n");
			return false;
		}
		const FString ConsoleBackends("[/Script/OnlineIntegration.OnlineIntegrationSubsystem]\n!BackendIds=ClearArray\n+BackendIds=PSNBackend\n+BackendIds=EpicBackend\n");
		FGameProcess* Consoles[2] = {};
		const char* ConsoleNames[2] = {"Console1", "Console2"};
		for (int32 Index = 0; Index < 2; ++Index)
		{
			Consoles[Index] = &StartClient(Simulation, Cloud, GameDir, ConsoleNames[Index], "DemoSignInConsole", ConsoleBackends);
			FProcessScope Scope(Consoles[Index]->GetContext());
			if (!ResolveAndJoin(Simulation, *Consoles[Index]->GetGameInstance(), MainId))
			{
				std::printf("Scenario 2 FAILED: %s did not join\n", ConsoleNames[Index]);
				bOk = false;
			}
			Simulation.RunFrames(15);
		}
		Simulation.RunFrames(10);
		PrintCoordinator(Host);
		PrintSessions(Cloud, "after the console players joined");

		std::printf("Scenario 3: a client becomes the host's friend, reads its presence and joins the session it finds through the friend\n");
		FGameProcess& Client3 = StartClient(Simulation, Cloud, GameDir, "Client3");
		if (!BecomeFriendsAndJoin(Simulation, Cloud, Host, Client3, "gina"))
		{
			std::printf("Scenario 3 FAILED: the friend did not join\n");
			bOk = false;
		}
		Simulation.RunFrames(10);

		std::printf("Second scenario: a join that fails: a client finds the session full\n");
		FGameProcess& Client2 = StartClient(Simulation, Cloud, GameDir, "Client2");
		{
			FProcessScope Scope(Client2.GetContext());
			if (ResolveAndJoin(Simulation, *Client2.GetGameInstance(), MainId))
			{
				std::printf("Second scenario FAILED: the client joined a full session\n");
				bOk = false;
			}
		}
		PrintSessions(Cloud, "after Client2's join failed");

		std::printf("Scenario 4: the mirror host leaves and the mirror is handed over\n");
		{
			FProcessScope Scope(Consoles[0]->GetContext());
			UWorld* World = Consoles[0]->GetGameInstance()->GetWorld();
			std::printf("Console1 travels to /Game/Maps/Offline\n");
			if (!World || !GEngine->SetClientTravel(World, TEXT("/Game/Maps/Offline"), TRAVEL_Absolute))
			{
				std::printf("Scenario 4 FAILED: Console1 could not leave\n");
				bOk = false;
			}
		}
		Simulation.RunFrames(30);
		PrintCoordinator(Host);
		PrintSessions(Cloud, "after the mirror host left");

		std::printf("Scenario 5: a client accepts a platform invite to the host's session and joins through the invite flow\n");
		FGameProcess& Client4 = StartClient(Simulation, Cloud, GameDir, "Client4");
		if (AcceptInvite(Simulation, Cloud, Client4, "hank", MainId) != EInviteOutcome::Joined)
		{
			std::printf("Scenario 5 FAILED: the invited client did not join\n");
			bOk = false;
		}

		std::printf("Scenario 6: a client without the crossplay privilege accepts an invite to the crossplay session\n");
		FGameProcess& Client5 = StartClient(Simulation, Cloud, GameDir, "Client5");
		if (AcceptInvite(Simulation, Cloud, Client5, "ivy", MainId) != EInviteOutcome::Refused)
		{
			std::printf("Scenario 6 FAILED: the invite was not refused with a join failure\n");
			bOk = false;
		}
		Simulation.RunFrames(10);
		PrintCoordinator(Host);

		std::printf("Scenario 7: the host changes its session's settings and publishes the session's presence to every player\n");
		ChangeSettingAndPublishPresence(Simulation, Host);
		Simulation.RunFrames(10);
		PrintSessions(Cloud, "after the host published its presence");

		std::printf("The host ends the session\n");
		{
			FProcessScope Scope(Host.GetContext());
			UCommonSessionSubsystem* Sessions = HostGame->GetSubsystem<UCommonSessionSubsystem>();
			ULocalUserInfo* User = FirstUser(*HostGame);
			const UOnlineIntegrationState* State = HostGame->GetSubsystem<UOnlineIntegrationSubsystem>()->GetOnlineIntegrationState();
			for (const char* Provider : {"Steam", "Epic"})
			{
				if (UOnlineIntegrationBackend* Backend = State->GetBackendByProvider(FName(Provider)))
				{
					Sessions->DestroySession(User, NAME_GameSession, Backend);
				}
			}
		}
		Simulation.RunFrames(10);
		PrintSessions(Cloud, "after the host ended the session");

		std::printf("Second scenario, again: a join that fails: the session is gone\n");
		{
			FProcessScope Scope(Client2.GetContext());
			if (ResolveAndJoin(Simulation, *Client2.GetGameInstance(), MainId))
			{
				std::printf("Second scenario FAILED: the client joined a session that is gone\n");
				bOk = false;
			}
		}
		std::printf("%d remote calls between the processes\n", NetTrace.GetNumCalls());
		return bOk;
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC > 1 && (std::strcmp(ArgV[1], "-h") == 0 || std::strcmp(ArgV[1], "--help") == 0))
	{
		PrintUsage(stdout, ArgV[0]);
		return ExitSuccess;
	}
	if (ArgC > 2)
	{
		PrintUsage(stderr, ArgV[0]);
		return ExitBadGameFolder;
	}

	// Lines stay in order with the log on stderr when both go to one file.
	std::setvbuf(stdout, nullptr, _IOLBF, 0);
	const FString GameDir(ArgC > 1 ? ArgV[1] : OI_DEMO_GAME_DIR);
	const std::filesystem::path GamePath(*GameDir);
	std::error_code Error;
	if (!std::filesystem::is_directory(GamePath, Error))
	{
		return Fail(FString::Printf("game folder '%s' does not exist or is not a folder", *GameDir));
	}
	for (const char* Required : {"DefaultEngine.ini", "DemoOnlineCloud.ini"})
	{
		if (!std::filesystem::is_regular_file(GamePath / "Config" / Required, Error))
		{
			return Fail(FString::Printf("game folder '%s' has no Config/%s", *GameDir, Required));
		}
	}

	// Every line of the run, named after the simulated process it comes from.
	FLog::SetConsoleVerbosity(ELogVerbosity::Log);
	FLog::SetConsolePrefix([] { return FString::Printf("[%s] ", *FProcessContext::Current().GetName()); });

	// The simulated online platform, shared by every process of the run.
	UE::Online::FOnlineCloud Cloud;
	FString CloudText;
	if (!FFileHelper::LoadFileToString(CloudText, *(GameDir / "Config/DemoOnlineCloud.ini")) || !Cloud.ApplyConfigText(CloudText))
	{
		return Fail(FString::Printf("the simulated online services in '%s/Config/DemoOnlineCloud.ini' could not be read", *GameDir));
	}

	FSimulation Simulation;
	FGameProcessParams Params;
	Params.Name = "Host";
	Params.GameFolder = GameDir;
	std::printf("Starting process Host from %s\n", *GameDir);
	FGameProcess& Host = Simulation.AddProcess(Params);
	FProcessScope HostScope(Host.GetContext());
	UGameInstance* GameInstance = Host.GetGameInstance();
	UOnlineIntegrationSubsystem* Subsystem = GameInstance ? GameInstance->GetSubsystem<UOnlineIntegrationSubsystem>() : nullptr;
	if (!Subsystem || !Subsystem->GetOnlineIntegrationState())
	{
		return Fail(FString::Printf("the online integration core did not start from '%s'", *GameDir));
	}
	if (Subsystem->GetBackendIds().IsEmpty())
	{
		return Fail(FString::Printf("'%s/Config/DefaultEngine.ini' configures no online backends", *GameDir));
	}
	PrintState(*Subsystem);

	RunSignIn(Simulation, Cloud, *GameInstance, "DemoSignIn", 0);
	RunSignIn(Simulation, Cloud, *GameInstance, "DemoWrongPassword", 1);
	PrintSessionDefinitions(*GameInstance);
	RunSignIn(Simulation, Cloud, *GameInstance, "DemoSecondPlayerSteam", 1);
	Simulation.RunFrames(2);
	PrintPrivilegeChecks(*GameInstance);
	UpdateStatisticFromGameplayEvent(Simulation, Cloud, *GameInstance);

	const bool bSessionsOk = RunSessionScenarios(Simulation, Cloud, GameDir, Host);
	ReleaseWatchers();

	Simulation.RunFrames(3);
	std::printf("Ran %lld frames; shutting down\n", static_cast<long long>(Simulation.GetFrameNumber()));
	return bSessionsOk ? ExitSuccess : ExitDefect;
}
