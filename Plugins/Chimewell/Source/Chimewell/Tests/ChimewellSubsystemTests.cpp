/*
 * Runs the gameplay-event subsystem inside a real game instance and checks what its listeners
 * hear. The fixture builds the instance for each test, and most listeners append
 * "<listener>:<tag>" to one shared list, so a single joined string shows both who heard an event
 * and in which order. The tests cover delivery order, changes to the listeners during a dispatch,
 * payloads, refused requests and shutdown.
 */
#include "ChimewellSubsystem.h"
#include "Engine/GameInstance.h"
#include "GameplayTagsManager.h"

#include <gtest/gtest.h>

namespace
{
	// Registers the name as a native tag on the spot, so a test can use a tag without any tag
	// table being loaded first.
	FGameplayTag Tag(const char* Name)
	{
		return UGameplayTagsManager::Get().AddNativeGameplayTag(FName(Name));
	}

	FGameplayEvent MakeEvent(const char* TagName, FVariant Payload = FVariant())
	{
		FGameplayEvent Event;
		Event.GameplayTag = Tag(TagName);
		Event.Payload = std::move(Payload);
		return Event;
	}

	// A listener object, bound the way the user subsystem binds its handler.
	class UGameplayEventRecorder : public UObject
	{
		DECLARE_UCLASS(UGameplayEventRecorder, UObject)
	public:
		// The recorder's own list, apart from the fixture's Heard, so its calls do not show up in
		// JoinHeard.
		TArray<FString> Heard;
		void OnGameplayEvent(const FGameplayEvent& Event) { Heard.Add(Event.GameplayTag.ToString()); }
	};

	// One game instance with its subsystems, in a process of its own.
	class ChimewellSubsystem : public ::testing::Test
	{
	protected:
		// Init comes before GetSubsystem, because the subsystem is read from the initialised
		// instance. Subsystem stays a raw pointer, so each test first asserts that it is not null.
		ChimewellSubsystem()
		{
			GameInstance.Reset(NewObject<UGameInstance>());
			GameInstance->Init();
			Subsystem = GameInstance->GetSubsystem<UChimewellSubsystem>();
		}
		~ChimewellSubsystem() override
		{
			// A test may have shut the instance down itself, as ShutdownDropsTheListeners does;
			// the check keeps Shutdown from running twice.
			if (GameInstance->IsInitialized())
			{
				GameInstance->Shutdown();
			}
		}

		// Records "<listener>:<tag>" for every event a listener hears.
		FGameplayEventDelegate Recording(const char* Listener)
		{
			// Captures the fixture and the bare character pointer, not a copy of the text, so the
			// name must outlive the delegate. The callers pass string literals, which do.
			return FGameplayEventDelegate::CreateLambda([this, Listener](const FGameplayEvent& Event)
			{
				Heard.Add(FString(Listener) + ":" + Event.GameplayTag.ToString());
			});
		}
		FString JoinHeard() const { return FString::Join(Heard, ","); }

		// Declared before GameInstance on purpose: members are built in this order and destroyed
		// in reverse, so the process scope is in place before the instance is created and is still
		// there when the instance is released.
		FProcessContext Process{"ChimewellTest"};
		FProcessScope Scope{Process};
		TStrongObjectPtr<UGameInstance> GameInstance;
		UChimewellSubsystem* Subsystem = nullptr;
		TArray<FString> Heard;
	};
}

IMPLEMENT_UCLASS(UGameplayEventRecorder, "/Script/ChimewellTests", CLASS_None)
{
}

TEST_F(ChimewellSubsystem, ExistsInEveryGameInstance)
{
	ASSERT_NE(Subsystem, nullptr);
	EXPECT_EQ(Subsystem->GetGameInstance(), GameInstance.Get());
	EXPECT_EQ(UClass::FindClass("/Script/Chimewell.ChimewellSubsystem"), UChimewellSubsystem::StaticClass());
}

TEST_F(ChimewellSubsystem, DeliversEveryEventToEveryListenerInOrder)
{
	ASSERT_NE(Subsystem, nullptr);
	TStrongObjectPtr<UGameplayEventRecorder> Recorder(NewObject<UGameplayEventRecorder>());
	TStrongObjectPtr<UObject> Controller(NewObject<UObject>());
	const UObject* SeenObject = nullptr;
	int32 SeenPayload = 0;

	Subsystem->AddOnGameplayEventDelegate(Recording("First"));
	Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateUObject(Recorder.Get(), &UGameplayEventRecorder::OnGameplayEvent));
	Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&](const FGameplayEvent& Event)
	{
		Heard.Add("Third:" + Event.GameplayTag.ToString());
		// Writes null when the event has no objects, so a later event without any overwrites what
		// an earlier one left here.
		SeenObject = Event.InvolvedObjects.IsEmpty() ? nullptr : Event.InvolvedObjects[0].Get();
		SeenPayload = Event.Payload.GetType() == EVariantTypes::Int32 ? Event.Payload.GetValue<int32>() : 0;
	}));
	EXPECT_EQ(Subsystem->NumListeners(), 3);

	// The payload is negative so that the check on -3 below also shows that the sign survives.
	FGameplayEvent Kill = MakeEvent("Game.Stat.Kill", FVariant(int32(-3)));
	Kill.InvolvedObjects.Add(Controller.Get());
	Subsystem->DispatchGameplayEvent(Kill);
	Subsystem->DispatchGameplayEvent(MakeEvent("Game.Stat.Win"));

	// Each event reaches the listeners in the order they were added before the next event starts.
	// The recorder was added second but writes to its own list, so only First and Third appear
	// here.
	EXPECT_EQ(JoinHeard(), "First:Game.Stat.Kill,Third:Game.Stat.Kill,First:Game.Stat.Win,Third:Game.Stat.Win");
	EXPECT_EQ(FString::Join(Recorder->Heard, ","), "Game.Stat.Kill,Game.Stat.Win");
	EXPECT_EQ(SeenObject, nullptr) << "the last event carried no objects";

	Heard.Reset();
	Subsystem->DispatchGameplayEvent(Kill);
	EXPECT_EQ(SeenObject, Controller.Get());
	EXPECT_EQ(SeenPayload, -3);

	// A listener whose object is gone hears nothing more.
	UGameplayEventRecorder* Gone = Recorder.Get();
	// Marked as garbage but not destroyed here, so its list can still be read afterwards.
	Gone->MarkAsGarbage();
	Subsystem->DispatchGameplayEvent(Kill);
	// Kill, Win and the second Kill make 3; the dispatch after the marking must not add a fourth.
	EXPECT_EQ(Gone->Heard.Num(), 3);
}

TEST_F(ChimewellSubsystem, ListenersMayUnsubscribeAndDispatchDuringADispatch)
{
	ASSERT_NE(Subsystem, nullptr);
	FDelegateHandle FirstHandle;
	FDelegateHandle LastHandle;
	bool bNested = false;
	// The handles are captured by reference because they get their values only after the lambda is
	// made; by the time of the dispatch below both are set.
	FirstHandle = Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&](const FGameplayEvent& Event)
	{
		Heard.Add("First:" + Event.GameplayTag.ToString());
		// Leaves, and takes the last listener with it, before they hear this event.
		EXPECT_TRUE(Subsystem->RemoveOnGameplayEventDelegate(FirstHandle));
		EXPECT_TRUE(Subsystem->RemoveOnGameplayEventDelegate(LastHandle));
		// A listener added during a dispatch does not hear the event under way, but it does hear
		// the nested one that Middle starts afterwards.
		Subsystem->AddOnGameplayEventDelegate(Recording("Added"));
	}));
	Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&](const FGameplayEvent& Event)
	{
		Heard.Add("Middle:" + Event.GameplayTag.ToString());
		// Only the first event triggers a nested one; without the flag Middle would answer its own
		// event again and again.
		if (!bNested)
		{
			bNested = true;
			Subsystem->DispatchGameplayEvent(MakeEvent("Online.Error.FindSessionFailure"));
		}
	}));
	LastHandle = Subsystem->AddOnGameplayEventDelegate(Recording("Last"));

	Subsystem->DispatchGameplayEvent(MakeEvent("Online.Error.LogoutFailure"));
	// First removes itself and Last, so Last is missing. Middle hears the logout event, then
	// dispatches the nested one, which reaches Middle and the new listener Added before the outer
	// dispatch returns.
	EXPECT_EQ(JoinHeard(), "First:Online.Error.LogoutFailure,Middle:Online.Error.LogoutFailure,Middle:Online.Error.FindSessionFailure,Added:Online.Error.FindSessionFailure");

	Heard.Reset();
	Subsystem->DispatchGameplayEvent(MakeEvent("Online.NoError"));
	EXPECT_EQ(JoinHeard(), "Middle:Online.NoError,Added:Online.NoError");
	// A handle that was already removed and a handle that was never assigned both give false.
	EXPECT_FALSE(Subsystem->RemoveOnGameplayEventDelegate(FirstHandle));
	EXPECT_FALSE(Subsystem->RemoveOnGameplayEventDelegate(FDelegateHandle()));
}

TEST_F(ChimewellSubsystem, FailureEventTextPayloadReadsBack)
{
	ASSERT_NE(Subsystem, nullptr);
	struct FCase
	{
		const char* Tag;
		FVariant Payload;
		const char* Text;
	};
	const FCase Cases[] = {
		{"Online.Error.LoginFailure.Common.InvalidCreds", FVariant(FString("Invalid credentials")), "Invalid credentials"},
		{"Online.Error.CreateSessionFailure", FVariant(FString("Offline")), "Offline"},
		{"Online.Error.CreateSessionTimeout", FVariant(FString()), ""},
	};
	TArray<FString> Texts;
	Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&Texts](const FGameplayEvent& Event)
	{
		// A payload of another type is recorded as its type name in angle brackets, so it cannot
		// pass for a text, not even for the empty one.
		Texts.Add(Event.Payload.GetType() == EVariantTypes::String ? Event.Payload.GetValue<FString>() : FString("<") + LexToString(Event.Payload.GetType()) + ">");
	}));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Tag);
		// The payload holds the text as a memory writer writes a string.
		TArray<uint8> Written;
		FString Text(Case.Text);
		FMemoryWriter Writer(Written);
		Writer << Text;
		// Compares the raw bytes first, then reads them back, so a change of the stored format
		// shows even if reading still works.
		EXPECT_EQ(Case.Payload.GetBytes(), Written);
		FString ReadBack;
		FMemoryReader Reader(Case.Payload.GetBytes());
		Reader << ReadBack;
		EXPECT_TRUE(ReadBack.Equals(Case.Text));

		FGameplayEvent Event;
		Event.GameplayTag = Tag(Case.Tag);
		Event.Payload = Case.Payload;
		Subsystem->DispatchGameplayEvent(Event);
		ASSERT_FALSE(Texts.IsEmpty());
		EXPECT_TRUE(Texts.Last().Equals(Case.Text));
	}

	// The one failure event without a payload.
	Subsystem->DispatchGameplayEvent(MakeEvent("Online.Error.NotLoggedInToSessionBackend"));
	EXPECT_EQ(Texts.Last(), FString("<") + LexToString(EVariantTypes::Empty) + ">");
}

TEST_F(ChimewellSubsystem, RejectsBadRequestsWithALogLine)
{
	ASSERT_NE(Subsystem, nullptr);
	// Must exist before the first bad request, since the checks below look for the log lines those
	// requests write.
	FLogCapture Capture;
	EXPECT_FALSE(Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate()).IsValid());
	EXPECT_TRUE(Capture.Contains(FName("LogChimewell"), ELogVerbosity::Warning, "AddOnGameplayEventDelegate: the delegate is bound to nothing; no listener added"));
	EXPECT_EQ(Subsystem->NumListeners(), 0);

	Subsystem->AddOnGameplayEventDelegate(Recording("Listener"));
	Subsystem->DispatchGameplayEvent(FGameplayEvent());
	EXPECT_TRUE(Capture.Contains(FName("LogChimewell"), ELogVerbosity::Warning, "DispatchGameplayEvent: an event without a valid gameplay tag is not dispatched"));
	EXPECT_TRUE(Heard.IsEmpty());

	// A listener that answers every event with another is cut off instead of overflowing the stack.
	int32 Depth = 0;
	Subsystem->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([&](const FGameplayEvent& Event)
	{
		++Depth;
		// Dispatches the same event from inside its own handling, so each call goes one level
		// deeper until the subsystem refuses. Depth counts the levels that were delivered.
		Subsystem->DispatchGameplayEvent(Event);
	}));
	Subsystem->DispatchGameplayEvent(MakeEvent("Game.Echo"));
	EXPECT_EQ(Depth, UChimewellSubsystem::MaxDispatchDepth);
	// Exactly one line: the dispatch past the limit is dropped, and the levels above it then
	// return without trying again.
	EXPECT_EQ(Capture.Count(FString::Printf("DispatchGameplayEvent: event Game.Echo dropped: dispatches nested deeper than %d", UChimewellSubsystem::MaxDispatchDepth)), 1);

	// After one runaway the subsystem still delivers.
	Heard.Reset();
	Subsystem->DispatchGameplayEvent(MakeEvent("Game.Stat.Win"));
	// The echoing listener is still subscribed, so this event nests to the limit as well, and
	// Listener hears it once per level.
	EXPECT_EQ(Heard.Num(), UChimewellSubsystem::MaxDispatchDepth);
}

TEST_F(ChimewellSubsystem, ShutdownDropsTheListeners)
{
	ASSERT_NE(Subsystem, nullptr);
	Subsystem->AddOnGameplayEventDelegate(Recording("Listener"));
	GameInstance->Shutdown();
	// Dispatching after shutdown must be harmless: no listener is left to hear the event.
	Subsystem->DispatchGameplayEvent(MakeEvent("Game.Stat.Win"));
	EXPECT_TRUE(Heard.IsEmpty());
	EXPECT_EQ(Subsystem->NumListeners(), 0);
}
