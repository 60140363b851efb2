/*
 * Replays a scripted road of online calls again and again, each time disturbing one call in one
 * way, and collects what goes wrong. A plain run records the calls, GetCallSites reduces them to
 * distinct sites, and each site is then run with each mode. A road starts its processes and
 * operations through FOnlineSweepRun, which counts how often each tracked operation finishes. The
 * driver ticks until the road is at rest, checks those counts, shuts the processes down, and looks
 * for objects still rooted and for broken promises. Problems are gathered as text, and only
 * ExpectSweepLeavesNothingBehind turns them into a test failure.
 */
#include "OnlineIntegrationTestSupport/OnlineFaultSweep.h"
#include "OnlineIntegrationTestSupport/SessionCreationTest.h"

#include "GameFramework/GameUserSettings.h"

#include "Async/Future.h"
#include "CommonSessionCreationSettings.h"
#include "CommonSessionSubsystem.h"
#include "CommonUserSubsystem.h"
#include "LocalUserInfoPrivate.h"
#include "Engine/Engine.h"
#include "OnlineAsyncOperation.h"
#include "SessionCreationSequence.h"
#include "SessionDefinition.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace UE::Online;

FString FOnlineSweepCallSite::Describe() const
{
	return FString::Printf("%s %s.%s", *Process, Provider.GetPlainNameString(), Call.GetPlainNameString());
}

// In the entries below, the number after the fault is the frames to wait before the release, and
// the one after that is how many calls fail.
const TArray<FOnlineSweepMode>& GetOnlineSweepModes()
{
	static const TArray<FOnlineSweepMode> Modes{
		{"failed with an error", EOnlineSweepFault::Fail},
		// The first call fails, later ones (a retry, the other player's) go through.
		{"failed once", EOnlineSweepFault::Fail, 0, 1},
		{"held and released after 3 frames", EOnlineSweepFault::HoldThenRelease, 3},
		{"held past the process's shutdown", EOnlineSweepFault::HoldPastShutdown},
		{"never released", EOnlineSweepFault::NeverRelease},
		{"completed inside the call", EOnlineSweepFault::CompleteInCall},
	};
	return Modes;
}

// Keeps the order in which the sites were first called. A log of A Login, A Login, B Login gives
// two sites, because process, provider and call together make up a site.
TArray<FOnlineSweepCallSite> GetCallSites(const TArray<FOnlineCallRecord>& CallLog)
{
	TArray<FOnlineSweepCallSite> Sites;
	for (const FOnlineCallRecord& Record : CallLog)
	{
		const FOnlineSweepCallSite Site{Record.Process, Record.Provider, Record.Call};
		if (!Sites.Contains(Site))
		{
			Sites.Add(Site);
		}
	}
	return Sites;
}

// The run ------------------------------------------------------------------------------------

namespace
{
	// Rooted objects of the current process.
	TArray<UObject*> GetRootedObjects()
	{
		TArray<UObject*> Rooted;
		for (UObject* Object : GetObjectsOfClass(UObject::StaticClass()))
		{
			if (Object->IsRooted())
			{
				Rooted.Add(Object);
			}
		}
		return Rooted;
	}
}

FOnlineSweepRun::FOnlineSweepRun() = default;

// Cleans up whatever ShutDownProcesses has not already taken down, newest process first. The
// entered scope has to go before the processes it refers to.
FOnlineSweepRun::~FOnlineSweepRun()
{
	EnteredScope.reset();
	for (auto It = Processes.rbegin(); It != Processes.rend(); ++It)
	{
		(*It)->ReleaseKept();
	}
	Processes.clear();
}

// Processes must be started here and not on the simulation directly, since the fault is installed
// and the rooted objects are recorded along the way.
FTestProcess& FOnlineSweepRun::StartProcess(const FString& Name, const FBackendConfig& Backends, const FString& ExtraEngineIni)
{
	Backends.AddProvidersTo(GetCloud());
	// Runs once, after the first process's providers are in the cloud and before that process
	// exists, so even a call made during startup meets the fault.
	if (BeforeFirstProcess)
	{
		const std::function<void()> Before = std::move(BeforeFirstProcess);
		// Cleared before the call so that it cannot run twice. The driver also takes a hook that
		// is still set as the sign that the road started no process.
		BeforeFirstProcess = nullptr;
		Before();
	}
	EnteredScope.reset();
	FGameProcessParams Params;
	Params.Name = Name;
	Params.ConfigTexts.Add({FString("Engine"), Backends.ToString() + ExtraEngineIni});
	FGameProcess& Process = Online.AddProcess(std::move(Params));
	Processes.push_back(std::make_unique<FTestProcess>(Process, GetSimulation(), EnteredScope));
	FTestProcess& Handle = *Processes.back();
	Handle.Enter();
	// The engine's user-settings object is made on first use and lives with the process: made
	// now, it counts as the engine's own.
	UGameUserSettings::GetGameUserSettings();
	// The baseline for the shutdown check: whatever is rooted now belongs to the engine, and
	// whatever is rooted later must be gone by then.
	ProcessRecords.Add({Process.GetName(), GetRootedObjects()});
	return Handle;
}

FTestProcess* FOnlineSweepRun::FindProcess(const FString& Name) const
{
	for (const std::unique_ptr<FTestProcess>& Each : Processes)
	{
		if (Each->GetName() == Name)
		{
			return Each.get();
		}
	}
	return nullptr;
}

// Returns null, with a problem recorded, if there is no subsystem or no sequence. OnFinished may
// be empty.
UOnlineAsyncOperation* FOnlineSweepRun::SignIn(UCommonUserSubsystem* Users, FName SequenceName, std::function<void()> OnFinished, int32 PlatformUser)
{
	UOnlineAsyncOperation* Sequence = Users ? Users->CreateAuthenticationSequence(FPlatformUserId::CreateFromInternalId(PlatformUser), SequenceName, false) : nullptr;
	// Tracked before it is enqueued, because with calls that complete at once the sequence may
	// finish inside the enqueue. A null sequence is recorded as a problem by Track.
	Track(Sequence);
	if (!Sequence)
	{
		return nullptr;
	}
	if (OnFinished)
	{
		Sequence->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([OnFinished = std::move(OnFinished)](UOnlineAsyncOperation*)
		{
			OnFinished();
		}));
	}
	Users->EnqueueAuthenticationSequence(Sequence);
	return Sequence;
}

USessionCreationSequence* FOnlineSweepRun::StartCreation(FTestProcess& Host, FName DefinitionName, std::initializer_list<std::pair<const char*, const char*>> Properties,
	std::function<void(USessionCreationSequence*)> OnFinished)
{
	TArray<FString> Rejected;
	USessionDefinition* Definition = FSessionTest::ImportSessionDefinition(Host, DefinitionName, Properties, Rejected);
	// Rejected properties do not stop the road; they are reported next to whatever else goes
	// wrong.
	for (const FString& Pair : Rejected)
	{
		Problems.Add("the road's definition does not take " + Pair);
	}
	const FCommonSessionCreationSettings Settings = FSessionCreationTest::MakeSettings(Definition, Host.User());
	UCommonSessionSubsystem* Sessions = Host.GetSubsystem<UCommonSessionSubsystem>();
	USessionCreationSequence* Creation = Sessions ? Sessions->CreateSessionCreationSequence(Settings) : nullptr;
	// Tracking and the callback are both in place before Start, so a creation that finishes inside
	// Start is still counted and reported.
	Track(Creation);
	if (!Creation)
	{
		return nullptr;
	}
	if (OnFinished)
	{
		Creation->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([OnFinished = std::move(OnFinished), Creation](UOnlineAsyncOperation*)
		{
			OnFinished(Creation);
		}));
	}
	Creation->Start();
	return Creation;
}

// Must be called before the operation can finish, or that finish is missed and the operation looks
// as if it never ended.
void FOnlineSweepRun::Track(UOnlineAsyncOperation* Operation)
{
	if (!IsValid(Operation))
	{
		Problems.Add("the road tracked no operation");
		return;
	}
	FTracked& Entry = Tracked.Emplace_GetRef();
	// The name is copied because the operation may be garbage collected before a problem is
	// reported.
	Entry.Name = Operation->GetName();
	Entry.Operation = Operation;
	Entry.Finishes = std::make_shared<int32>(0);
	// The delegate shares the counter and does not refer to the entry, since entries move when the
	// array grows and the operation may outlive them.
	Operation->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([Finishes = Entry.Finishes](UOnlineAsyncOperation*)
	{
		++*Finishes;
	}));
}

// Counts the operations with no finish at all. One that finished twice is not unfinished; the
// driver's checks catch it.
int32 FOnlineSweepRun::NumUnfinished() const
{
	int32 Count = 0;
	for (const FTracked& Entry : Tracked)
	{
		Count += *Entry.Finishes == 0 ? 1 : 0;
	}
	return Count;
}

// Takes the processes down newest first. For each one, the kept objects are released, the game is
// shut down and garbage is collected, so that what is still rooted afterwards was left by the
// road.
void FOnlineSweepRun::ShutDownProcesses()
{
	EnteredScope.reset();
	while (!Processes.empty())
	{
		FTestProcess& Process = *Processes.back();
		// Copied because the handle is gone by the time the simulation removes the process by
		// name.
		const FString Name = Process.GetName();
		Process.ReleaseKept();
		{
			FProcessScope InProcess = Process.Scope();
			if (UEngine* Engine = GEngine)
			{
				Engine->ShutdownGame();
			}
			CollectGarbage();
			const FProcessRecord* Record = nullptr;
			for (const FProcessRecord& Candidate : ProcessRecords)
			{
				// The last match wins, so if a name was started more than once the newest baseline
				// is used.
				Record = Candidate.Name == Name ? &Candidate : Record;
			}
			for (UObject* Object : GetRootedObjects())
			{
				if (!Record || !Record->RootedAtStart.Contains(Object))
				{
					Problems.Add(FString::Printf("%s still rooted after %s shut down", *Object->GetPathName(), *Name));
				}
			}
		}
		// The handle refers to the process, so it is destroyed before the simulation drops that
		// process.
		Processes.pop_back();
		GetSimulation().RemoveProcess(Name);
	}
}

// The driver ---------------------------------------------------------------------------------

namespace
{
	const FOnlineError& SweepError()
	{
		static const FOnlineError Error = Errors::Unknown();
		return Error;
	}

	// In these modes a site may turn out not to apply, because only calls that really wait can be
	// held.
	bool IsHoldMode(EOnlineSweepFault Fault)
	{
		return Fault == EOnlineSweepFault::HoldThenRelease || Fault == EOnlineSweepFault::HoldPastShutdown || Fault == EOnlineSweepFault::NeverRelease;
	}

	enum class ERunResult : uint8
	{
		Ran,
		// A hold mode on a site whose calls never waited: they are synchronous.
		NotApplicable
	};

	// Frames without a new call after everything finished: calls made on the way out complete.
	constexpr int32 SettleFrames = 5;

}

struct FOnlineSweepDriver
{
	// Runs the road once in a fresh simulation and cloud. Site and Mode are either both null, for
	// the plain run, or both set. Problems reach OutProblems only if the mode applied to the site.
	static ERunResult RunRoad(const FOnlineSweepRoad& Road, const FOnlineSweepCallSite* Site, const FOnlineSweepMode* Mode, TArray<FString>& OutProblems, TArray<FOnlineCallRecord>* OutCallLog)
	{
		// The counter goes on across runs, so only the difference belongs to this one.
		const int64 BrokenBefore = FPromiseDiagnostics::GetBrokenPromiseCount();
		ERunResult Result = ERunResult::Ran;
		{
			FOnlineSweepRun Run;
			FOnlineCloud& Cloud = Run.GetCloud();
			Run.BeforeFirstProcess = [&Cloud, Site, Mode]
			{
				if (!Site || !Mode)
				{
					return;
				}
				switch (Mode->Fault)
				{
				case EOnlineSweepFault::Fail:
					Cloud.FailCalls(Site->Provider, Site->Call, SweepError(), Mode->FailCount, Site->Process);
					break;
				case EOnlineSweepFault::CompleteInCall:
					// Takes no process, so this mode also affects the same call made by other
					// processes; failing and holding are limited to the site's process.
					Cloud.SetCallTiming(Site->Provider, Site->Call, EOnlineCallTiming::InCall);
					break;
				default:
					Cloud.HoldCalls(Site->Provider, Site->Call, Site->Process);
					break;
				}
			};

			Road.Start(Run);
			if (Run.BeforeFirstProcess)
			{
				Run.Problems.Add("the road started no process");
			}

			// A plain run gets Fail as a placeholder, which switches off the branches for the hold
			// modes. Where it matters, the code tests Mode as well.
			const EOnlineSweepFault Fault = Mode ? Mode->Fault : EOnlineSweepFault::Fail;
			const bool bHolds = Mode && IsHoldMode(Fault);
			int64 HeldAtFrame = -1;
			bool bReleased = false;
			int32 Quiet = 0;
			// Minus one matches no real count, so the first frame is never taken as quiet.
			int32 LastCalls = -1;
			int32 LastUnfinished = -1;
			FSimulation& Simulation = Run.GetSimulation();
			for (int32 Frame = 0; Frame < Road.MaxFrames; ++Frame)
			{
				if (bHolds && HeldAtFrame < 0 && Cloud.NumHeldCalls(Site->Provider, Site->Call) > 0)
				{
					HeldAtFrame = Frame;
				}
				// With a call first held at frame 10 and a delay of 3, the release comes at frame
				// 13.
				if (Fault == EOnlineSweepFault::HoldThenRelease && HeldAtFrame >= 0 && !bReleased && Frame >= HeldAtFrame + Mode->ReleaseAfterFrames)
				{
					// Holding stops before the release, otherwise a call made in answer to the
					// released one would be held in turn and never let go.
					Cloud.StopHolding(Site->Provider, Site->Call);
					Cloud.ReleaseHeldCalls(Site->Provider, Site->Call);
					bReleased = true;
				}
				// A call first seen held at frame 10 ends the loop at frame 12, with the call
				// still waiting when the shutdown starts.
				if (Fault == EOnlineSweepFault::HoldPastShutdown && HeldAtFrame >= 0 && Frame >= HeldAtFrame + 2)
				{
					break;
				}
				// At rest: nothing tracked left to finish and no new call for a few frames, once the
				// held call is released; a call held for good leaves the road at rest when nothing
				// moves any more.
				const int32 Calls = Cloud.GetCallLog().Num();
				const int32 Unfinished = Run.NumUnfinished();
				// If the last change is seen at frame 20, Quiet is 0 there, 1 at frame 21 and 5 at
				// frame 25, where a finished road may stop.
				Quiet = Calls == LastCalls && Unfinished == LastUnfinished ? Quiet + 1 : 0;
				LastCalls = Calls;
				LastUnfinished = Unfinished;
				// Keeps a road from ending between hold and release. If no call is ever held this
				// stays true, and the loop ends through the longer QuietFrames check instead.
				const bool bAwaitsRelease = Fault == EOnlineSweepFault::HoldThenRelease && !bReleased && Mode;
				// A busy road keeps ticking however quiet it looks; Quiet goes on counting
				// meanwhile.
				if (Run.IsBusy())
				{
					Simulation.Tick();
					continue;
				}
				if (Unfinished == 0 && Quiet >= SettleFrames && !bAwaitsRelease)
				{
					break;
				}
				// Ends runs that cannot finish by themselves: the call is never released, or the
				// fault has found nothing to hold. A road that stalls in another mode runs to
				// MaxFrames and is reported below as unfinished.
				if (Quiet >= Road.QuietFrames && (Fault == EOnlineSweepFault::NeverRelease || (bHolds && HeldAtFrame < 0)))
				{
					break;
				}
				Simulation.Tick();
			}

			if (bHolds && HeldAtFrame < 0)
			{
				Result = ERunResult::NotApplicable;
			}
			else if (Fault == EOnlineSweepFault::NeverRelease && Mode)
			{
				// Waiting is allowed only on the call that is held.
				if (Run.NumUnfinished() > 0 && Cloud.NumHeldCalls(Site->Provider, Site->Call) == 0)
				{
					Run.Problems.Add(FString::Printf("%d operations wait, but no call is held", Run.NumUnfinished()));
				}
				for (const FOnlineSweepRun::FTracked& Entry : Run.GetTracked())
				{
					// Operations may be waiting or done here, so zero and one are both fine and
					// only a second finish is a problem.
					if (*Entry.Finishes > 1)
					{
						Run.Problems.Add(FString::Printf("%s finished %d times while a call was held", *Entry.Name, *Entry.Finishes));
					}
				}
			}
			else if (Fault != EOnlineSweepFault::HoldPastShutdown || !Mode)
			{
				// The modes that let calls come to an end must have finished each operation
				// exactly once by now, whether it succeeded or failed.
				for (const FOnlineSweepRun::FTracked& Entry : Run.GetTracked())
				{
					if (*Entry.Finishes != 1)
					{
						Run.Problems.Add(FString::Printf("%s finished %d times before the shutdown", *Entry.Name, *Entry.Finishes));
					}
				}
			}
			// Runs while the processes are still up, so the road can check its outcome. Disturbed
			// runs skip it, since their outcome may rightly differ.
			if (!Mode && Road.CheckPlainRun)
			{
				Road.CheckPlainRun(Run);
			}
			// Copied before the shutdown, so calls made only while shutting down do not become
			// sites.
			if (OutCallLog)
			{
				*OutCallLog = Cloud.GetCallLog();
			}

			Run.ShutDownProcesses();
			if (Mode && Fault == EOnlineSweepFault::HoldPastShutdown)
			{
				// The call is still held here, so the shutdown alone must have finished each
				// operation, exactly once.
				for (const FOnlineSweepRun::FTracked& Entry : Run.GetTracked())
				{
					if (*Entry.Finishes != 1)
					{
						Run.Problems.Add(FString::Printf("%s finished %d times by the end of the shutdown", *Entry.Name, *Entry.Finishes));
					}
				}
				// Only now do the held calls complete, with their processes already gone. This
				// comes before the promises are counted, so a late answer is part of the check.
				Cloud.StopHolding();
				Cloud.ReleaseHeldCalls();
			}
			else
			{
				for (const FOnlineSweepRun::FTracked& Entry : Run.GetTracked())
				{
					// Zero is allowed because an operation may wait for good on a call that is
					// never released. The other modes were already checked for a missing finish
					// before the shutdown.
					if (*Entry.Finishes > 1)
					{
						Run.Problems.Add(FString::Printf("%s finished %d times by the end of the shutdown", *Entry.Name, *Entry.Finishes));
					}
				}
			}
			// Calls never released die with the cloud: their promises are the services' to keep.
			const int64 Broken = FPromiseDiagnostics::GetBrokenPromiseCount() - BrokenBefore;
			if (Broken != 0)
			{
				Run.Problems.Add(FString::Printf("%lld promises broken", static_cast<long long>(Broken)));
			}
			// If nothing was held, the fault never took place and the run's problems are dropped;
			// the plain run covers the undisturbed road.
			if (Result == ERunResult::Ran)
			{
				// A problem reads like this: join / Host Epic.Login / failed once: followed by the
				// text.
				const FString Prefix = Site ? FString::Printf("%s / %s / %s: ", Road.Name, *Site->Describe(), Mode->Name) : FString::Printf("%s / as it is: ", Road.Name);
				for (const FString& Problem : Run.Problems)
				{
					OutProblems.Add(Prefix + Problem);
				}
			}
		}
		return Result;
	}
};

// Runs the road once plain and once per site and mode. With the six modes above, 4 sites make 1 +
// 4 * 6 = 25 runs; those that do not apply are counted in Runs too.
TArray<FString> SweepOnlineCalls(const FOnlineSweepRoad& Road, FOnlineSweepStats* OutStats)
{
	const ELogVerbosity::Type ConsoleVerbosity = FLog::GetConsoleVerbosity();
	// Injected faults make the code log errors on purpose, so the console is quietened for the
	// sweep and set back before returning.
	FLog::SetConsoleVerbosity(ELogVerbosity::Fatal);
	FOnlineSweepStats Stats;
	TArray<FString> Problems;
	TArray<FOnlineCallRecord> CallLog;
	FOnlineSweepDriver::RunRoad(Road, nullptr, nullptr, Problems, &CallLog);
	++Stats.Runs;
	const TArray<FOnlineSweepCallSite> Sites = GetCallSites(CallLog);
	Stats.CallSites = Sites.Num();
	Stats.Sites = Sites;
	// Without this a road that calls nothing would pass, as there would be nothing to disturb.
	if (Sites.IsEmpty())
	{
		Problems.Add(FString::Printf("%s: the road made no online call", Road.Name));
	}
	for (const FOnlineSweepCallSite& Site : Sites)
	{
		for (const FOnlineSweepMode& Mode : GetOnlineSweepModes())
		{
			++Stats.Runs;
			if (FOnlineSweepDriver::RunRoad(Road, &Site, &Mode, Problems, nullptr) == ERunResult::NotApplicable)
			{
				++Stats.NotApplicable;
			}
		}
	}
	FLog::SetConsoleVerbosity(ConsoleVerbosity);
	if (OutStats)
	{
		*OutStats = Stats;
	}
	return Problems;
}

// Reports all problems in a single failure, one per line. The statistics are printed even on
// success, so that a sweep which covers less than expected can be noticed.
FOnlineSweepStats ExpectSweepLeavesNothingBehind(const FOnlineSweepRoad& Road)
{
	FOnlineSweepStats Stats;
	const TArray<FString> Problems = SweepOnlineCalls(Road, &Stats);
	FString Report;
	for (const FString& Problem : Problems)
	{
		Report += Problem + "\n";
	}
	EXPECT_TRUE(Problems.IsEmpty()) << *Report;
	std::printf("  %s: %d call sites, %d runs, %d not applicable\n", Road.Name, Stats.CallSites, Stats.Runs, Stats.NotApplicable);
	for (const FOnlineSweepCallSite& Site : Stats.Sites)
	{
		std::printf("  %s\n", *Site.Describe());
	}
	return Stats;
}
