/*
 * Tests field notification on view models from the field ids up to the delivery of broadcasts. The
 * cases cover the numbering of fields across subclasses, which setter calls count as changes,
 * changes to the delegate list during a broadcast, bindings to objects that have been destroyed,
 * and the refusal of fields that belong to another class. Each case gets a fresh view model from
 * the fixture, and changes are observed through the probe, listener objects or lambdas.
 */
#include "MVVMTestViewModels.h"

#include <gtest/gtest.h>

#include <functional>

using UE::FieldNotification::FFieldId;

namespace
{
	// A bindable UObject that only counts its calls, for the cases that depend on the life of the
	// bound object.
	class UTestListener : public UObject
	{
		DECLARE_UCLASS(UTestListener, UObject)
	public:
		int32 Calls = 0;
		void OnFieldChanged(UObject* Sender, FFieldId FieldId) { ++Calls; }
	};

	// Members are built from top to bottom and destroyed in reverse: the view model is created
	// inside the process scope and released before that scope ends.
	class FViewModelTest : public ::testing::Test
	{
	protected:
		FProcessContext Process{"ViewModel"};
		FProcessScope Scope{Process};
		TStrongObjectPtr<UTestStatusViewModel> ViewModel{NewObject<UTestStatusViewModel>()};
	};

	using FStatusFields = UTestStatusViewModel::FFieldNotificationClassDescriptor;
}

IMPLEMENT_UCLASS(UTestListener, "/Script/ModelViewViewModelTests", CLASS_None)
{
}

// Field indexes follow the order of the UE_MVVM_FIELDS list, and a subclass carries on from its
// base, so an inherited field keeps the same id in both descriptors.
TEST_F(FViewModelTest, FieldIdsFollowDeclaredOrderAcrossSubclasses)
{
	EXPECT_EQ(FStatusFields::DisplayName, FFieldId(FName("DisplayName"), 0));
	EXPECT_EQ(FStatusFields::Items.GetIndex(), 4);
	EXPECT_EQ(UTestDetailedViewModel::FFieldNotificationClassDescriptor::Detail, FFieldId(FName("Detail"), 5));
	EXPECT_EQ(UTestDetailedViewModel::FFieldNotificationClassDescriptor::Count, FStatusFields::Count);
	EXPECT_EQ(UTestOtherViewModel::FFieldNotificationClassDescriptor::Value.GetIndex(), 0);

	struct FCase
	{
		const char* Name;
		UMVVMViewModelBase* Object;
		TArray<FName> Fields;
	};
	const TArray<FName> StatusFields = {"DisplayName", "StatusText", "Count", "Ratio", "Items"};
	TArray<FName> DetailedFields = StatusFields;
	DetailedFields.Add("Detail");
	// The last case expects the same list as the one before it, since a class without a field list
	// uses its base's descriptor.
	const FCase Cases[] = {
		{"status", ViewModel.Get(), StatusFields},
		{"detailed", NewObject<UTestDetailedViewModel>(), DetailedFields},
		{"subclass without fields", NewObject<UTestPlainSubclassViewModel>(), DetailedFields},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const UE::FieldNotification::FClassDescriptor& Descriptor = Case.Object->GetFieldNotificationDescriptor();
		ASSERT_EQ(Descriptor.Num(), Case.Fields.Num());
		for (int32 Index = 0; Index < Descriptor.Num(); ++Index)
		{
			EXPECT_EQ(Descriptor.GetFields()[Index], FFieldId(Case.Fields[Index], Index));
		}
		EXPECT_EQ(Descriptor.GetField(FName("Count")), FStatusFields::Count);
		EXPECT_FALSE(Descriptor.GetField(FName("Missing")).IsValid());
		// Valid indexes run from 0 to Num() - 1, so Num() itself must give an invalid id rather
		// than read past the end.
		EXPECT_FALSE(Descriptor.GetField(Descriptor.Num()).IsValid());
	}
	// The root class contributes no fields, which is why the numbering of its direct subclasses
	// starts at 0.
	EXPECT_EQ(UMVVMViewModelBase::FFieldNotificationClassDescriptor::GetClassDescriptor().Num(), 0);
}

// A setter returns true and broadcasts once when it sees a change, and otherwise does neither.
// What counts as a change depends on the type of the property.
TEST_F(FViewModelTest, SettersNotifyOnlyRealChanges)
{
	const FText Ready = FText::FromString("Ready");
	const FText ReadyCopy = Ready;
	struct FStep
	{
		const char* Description;
		std::function<bool(UTestStatusViewModel&)> Set;
		bool bChanged;
		const char* Field;
	};
	// The steps share one view model and build on each other, so their order matters. Strings
	// compare without case: "ALPHA" after "Alpha" is no change. Texts match only when they share
	// their origin: a copy is equal, but a second text built from "Ready" is not. Arrays are not
	// compared by content, so setting an empty array over an empty one still notifies.
	const FStep Steps[] = {
		{"first name", [](UTestStatusViewModel& VM) { return VM.SetDisplayName("Alpha"); }, true, "DisplayName"},
		{"same name", [](UTestStatusViewModel& VM) { return VM.SetDisplayName("Alpha"); }, false, "DisplayName"},
		{"name differing in case only", [](UTestStatusViewModel& VM) { return VM.SetDisplayName("ALPHA"); }, false, "DisplayName"},
		{"other name", [](UTestStatusViewModel& VM) { return VM.SetDisplayName("Beta"); }, true, "DisplayName"},
		{"first text", [&](UTestStatusViewModel& VM) { return VM.SetStatusText(Ready); }, true, "StatusText"},
		{"the same text", [&](UTestStatusViewModel& VM) { return VM.SetStatusText(Ready); }, false, "StatusText"},
		{"a copy of the text", [&](UTestStatusViewModel& VM) { return VM.SetStatusText(ReadyCopy); }, false, "StatusText"},
		{"a text built apart from the same words", [](UTestStatusViewModel& VM) { return VM.SetStatusText(FText::FromString("Ready")); }, true, "StatusText"},
		{"empty text", [](UTestStatusViewModel& VM) { return VM.SetStatusText(FText::GetEmpty()); }, true, "StatusText"},
		{"empty text again", [](UTestStatusViewModel& VM) { return VM.SetStatusText(FText()); }, false, "StatusText"},
		{"count", [](UTestStatusViewModel& VM) { return VM.SetCount(3); }, true, "Count"},
		{"same count", [](UTestStatusViewModel& VM) { return VM.SetCount(3); }, false, "Count"},
		{"ratio", [](UTestStatusViewModel& VM) { return VM.SetRatio(0.5f); }, true, "Ratio"},
		{"same ratio", [](UTestStatusViewModel& VM) { return VM.SetRatio(0.5f); }, false, "Ratio"},
		{"same empty collection", [](UTestStatusViewModel& VM) { return VM.SetItems({}); }, true, "Items"},
	};
	FFieldNotificationProbe Probe(ViewModel.Get());
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Description);
		Probe.Reset();
		EXPECT_EQ(Step.Set(*ViewModel), Step.bChanged);
		EXPECT_EQ(Probe.Count(Step.Field), Step.bChanged ? 1 : 0);
		// The probe listens to all the fields, so a total equal to this field's count shows that
		// no other field was notified.
		EXPECT_EQ(Probe.Total(), Probe.Count(Step.Field));
	}
	// The plain comparison ignores case, so the exact spelling has to be asked for.
	EXPECT_TRUE(ViewModel->DisplayName.Equals("Beta", ESearchCase::CaseSensitive));

	Probe.Reset();
	ViewModel->AddItem(1);
	ViewModel->AddItem(1);
	ViewModel->SetCount(4);
	// Both AddItem calls appear although they add the same value; SetCount(4) notifies because the
	// steps above left the count at 3.
	EXPECT_EQ(Probe.GetOrder(), TArray<FName>({"Items", "Items", "Count"}));
	EXPECT_EQ(Probe.GetLastSender(), ViewModel.Get());
}

// Delegates may add, remove and broadcast while a broadcast is under way. A removed delegate that
// has not run yet is skipped, and one added meanwhile waits for the next broadcast.
TEST_F(FViewModelTest, BroadcastIsReentrant)
{
	using FDelegate = INotifyFieldValueChanged::FFieldValueChangedDelegate;
	UTestStatusViewModel* VM = ViewModel.Get();
	TArray<FString> Calls;
	// The handles are declared before the lambdas, which capture them by reference, because a
	// handle is known only once the add call has returned.
	FDelegateHandle SelfRemoving;
	FDelegateHandle Victim;
	FDelegateHandle Late;
	SelfRemoving = VM->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate::CreateLambda([&](UObject*, FFieldId)
	{
		Calls.Add("self-removing");
		EXPECT_TRUE(VM->RemoveFieldValueChangedDelegate(FStatusFields::Count, SelfRemoving));
	}));
	VM->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate::CreateLambda([&](UObject*, FFieldId)
	{
		Calls.Add("remover");
		VM->RemoveFieldValueChangedDelegate(FStatusFields::Count, Victim);
		// Adds the late delegate once only; without this check the second broadcast would register
		// another one and the counts below would be off.
		if (!Late.IsValid())
		{
			Late = VM->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate::CreateLambda([&](UObject*, FFieldId) { Calls.Add("late"); }));
		}
		// A nested broadcast of another field runs to completion inside this one.
		VM->SetDisplayName(FString::Printf("Name%d", Calls.Num()));
	}));
	Victim = VM->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate::CreateLambda([&](UObject*, FFieldId) { Calls.Add("victim"); }));
	VM->AddFieldValueChangedDelegate(FStatusFields::DisplayName, FDelegate::CreateLambda([&](UObject*, FFieldId) { Calls.Add("name"); }));

	// Self-removing runs and leaves, then remover drops victim before its turn and adds late.
	// Calls then holds two entries, so the name becomes "Name2" and "name" is recorded before
	// SetCount returns. Remover and late are the two delegates left on Count.
	VM->SetCount(1);
	EXPECT_EQ(Calls, TArray<FString>({"self-removing", "remover", "name"}));
	EXPECT_EQ(VM->GetNumFieldValueChangedDelegates(FStatusFields::Count), 2);

	Calls.Reset();
	// Calls was emptied, so remover now sets "Name1", which differs from "Name2" and therefore
	// notifies again. Late finally runs, after remover, in the order they were added.
	VM->SetCount(2);
	EXPECT_EQ(Calls, TArray<FString>({"remover", "name", "late"}));
	EXPECT_FALSE(VM->RemoveFieldValueChangedDelegate(FStatusFields::Count, SelfRemoving));
}

// Binding to a UObject does not keep it alive, and the binding falls silent as soon as the object
// is marked as garbage, even before it is freed.
TEST_F(FViewModelTest, ObjectBoundDelegatesAreWeak)
{
	UTestListener* Listener = NewObject<UTestListener>();
	TWeakObjectPtr<UTestListener> WeakListener(Listener);
	UTestListener* Garbage = NewObject<UTestListener>();
	TStrongObjectPtr<UTestListener> KeepGarbage(Garbage);
	using FDelegate = INotifyFieldValueChanged::FFieldValueChangedDelegate;
	ViewModel->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate::CreateUObject(Listener, &UTestListener::OnFieldChanged));
	ViewModel->AddFieldValueChangedDelegate(FStatusFields::Ratio, FDelegate::CreateUObject(Listener, &UTestListener::OnFieldChanged));
	ViewModel->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate::CreateUObject(Garbage, &UTestListener::OnFieldChanged));
	ViewModel->SetCount(1);
	EXPECT_EQ(Listener->Calls, 1);
	EXPECT_EQ(Garbage->Calls, 1);

	// The object still exists after this, so its counter can be read to show that the call was
	// skipped.
	Garbage->MarkAsGarbage();
	ViewModel->SetCount(2);
	EXPECT_EQ(Garbage->Calls, 1);
	EXPECT_EQ(Listener->Calls, 2);

	// Nothing holds the listener: the next collection frees it and its bindings go quiet.
	CollectGarbage();
	ASSERT_FALSE(WeakListener.IsValid());
	ViewModel->SetCount(3);
	EXPECT_EQ(ViewModel->GetNumFieldValueChangedDelegates(FStatusFields::Count), 0);
	// Ratio has not been broadcast in this test, so its 0 shows that a dead binding stops counting
	// without a notification of its own field.
	EXPECT_EQ(ViewModel->GetNumFieldValueChangedDelegates(FStatusFields::Ratio), 0);
	// Must not reach the freed listener.
	ViewModel->SetRatio(1.0f);
}

// Removal by bound object comes in two forms, for one field and for all fields, and both return
// how many bindings went.
TEST_F(FViewModelTest, RemovesByUserObject)
{
	UTestListener* First = NewObject<UTestListener>();
	UTestListener* Second = NewObject<UTestListener>();
	TStrongObjectPtr<UTestListener> KeepFirst(First);
	TStrongObjectPtr<UTestListener> KeepSecond(Second);
	using FDelegate = INotifyFieldValueChanged::FFieldValueChangedDelegate;
	for (const FFieldId& Field : {FStatusFields::Count, FStatusFields::Ratio})
	{
		ViewModel->AddFieldValueChangedDelegate(Field, FDelegate::CreateUObject(First, &UTestListener::OnFieldChanged));
		ViewModel->AddFieldValueChangedDelegate(Field, FDelegate::CreateUObject(Second, &UTestListener::OnFieldChanged));
	}
	EXPECT_EQ(ViewModel->RemoveAllFieldValueChangedDelegates(FStatusFields::Ratio, First), 1);
	// The call above already took First off Ratio, so only its binding on Count is left to remove;
	// the repeat finds none.
	EXPECT_EQ(ViewModel->RemoveAllFieldValueChangedDelegates(First), 1);
	EXPECT_EQ(ViewModel->RemoveAllFieldValueChangedDelegates(First), 0);
	// Null matches no binding rather than acting as a wildcard.
	EXPECT_EQ(ViewModel->RemoveAllFieldValueChangedDelegates(nullptr), 0);
	ViewModel->SetCount(1);
	ViewModel->SetRatio(1.0f);
	EXPECT_EQ(First->Calls, 0);
	// One call from Count and one from Ratio: removing First left Second's bindings alone.
	EXPECT_EQ(Second->Calls, 2);
}

// A field is accepted only if name and index both match the view model's own descriptor. A refused
// add returns an invalid handle and logs one error.
TEST_F(FViewModelTest, RefusesFieldsOfOtherClasses)
{
	FLogCapture Capture;
	using FDelegate = INotifyFieldValueChanged::FFieldValueChangedDelegate;
	int32 Calls = 0;
	const FDelegate Counting = FDelegate::CreateLambda([&](UObject*, FFieldId) { ++Calls; });
	EXPECT_FALSE(ViewModel->AddFieldValueChangedDelegate(FFieldId(), Counting).IsValid());
	// Detail has index 5, past the last field (4) of the base class, although a subclass does
	// define it.
	EXPECT_FALSE(ViewModel->AddFieldValueChangedDelegate(UTestDetailedViewModel::FFieldNotificationClassDescriptor::Detail, Counting).IsValid());
	EXPECT_TRUE(Capture.Contains(FName("LogMVVM"), ELogVerbosity::Error,
		"AddFieldValueChangedDelegate: Detail (index 5) is not a field-notifying field of TestStatusViewModel"));
	// Same index, another class's field.
	EXPECT_FALSE(ViewModel->AddFieldValueChangedDelegate(UTestOtherViewModel::FFieldNotificationClassDescriptor::Value, Counting).IsValid());
	// The field is right here, but a delegate bound to nothing is refused as well.
	EXPECT_FALSE(ViewModel->AddFieldValueChangedDelegate(FStatusFields::Count, FDelegate()).IsValid());
	EXPECT_EQ(Capture.GetLines().Num(), 4);

	Capture.Clear();
	// DisplayName and Value both have index 0, so a broadcast that went by index alone would call
	// this delegate.
	ViewModel->AddFieldValueChangedDelegate(FStatusFields::DisplayName, Counting);
	ViewModel->BroadcastFieldValueChanged(UTestOtherViewModel::FFieldNotificationClassDescriptor::Value);
	EXPECT_EQ(Calls, 0);
	EXPECT_TRUE(Capture.Contains(FName("LogMVVM"), ELogVerbosity::Error,
		"BroadcastFieldValueChanged: Value (index 0) is not a field-notifying field of TestStatusViewModel"));
	EXPECT_FALSE(ViewModel->RemoveFieldValueChangedDelegate(FStatusFields::DisplayName, FDelegateHandle()));
	// A handle that was properly generated but never registered on this field is reported as not
	// found, just like an empty one.
	EXPECT_FALSE(ViewModel->RemoveFieldValueChangedDelegate(FStatusFields::Count, FDelegateHandle(FDelegateHandle::GenerateNewHandle)));
}

// The probe binds itself by raw pointer, so it must have removed its delegates by the time it is
// destroyed or watches something else.
TEST_F(FViewModelTest, ProbeLeavesWhenDestroyedOrRepointed)
{
	{
		FFieldNotificationProbe Probe(ViewModel.Get());
		EXPECT_EQ(ViewModel->GetNumFieldValueChangedDelegates(FStatusFields::Items), 1);
		ViewModel->SetCount(1);
		EXPECT_EQ(Probe.Count("Count"), 1);
		EXPECT_EQ(Probe.Count(FName("Ratio")), 0);
	}
	EXPECT_EQ(ViewModel->GetNumFieldValueChangedDelegates(FStatusFields::Items), 0);
	// The first probe is gone by now; a binding left behind would be called on a dead object here.
	ViewModel->SetCount(2);

	UTestDetailedViewModel* Detailed = NewObject<UTestDetailedViewModel>();
	TStrongObjectPtr<UTestDetailedViewModel> KeepDetailed(Detailed);
	FFieldNotificationProbe Probe(ViewModel.Get());
	Probe.Watch(Detailed);
	ViewModel->SetCount(3);
	Detailed->SetDetail("More");
	Detailed->SetCount(1);
	// The change to 3 on the first view model is absent, since Watch(Detailed) unsubscribed from
	// it. Detailed reports its own field and an inherited one alike.
	EXPECT_EQ(Probe.GetOrder(), TArray<FName>({"Detail", "Count"}));
	EXPECT_EQ(Probe.Total(), 2);
	Probe.Reset();
	EXPECT_EQ(Probe.Total(), 0);
	EXPECT_EQ(Probe.Count("Detail"), 0);
}
