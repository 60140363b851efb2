/*
 * Drives the online operation base through a minimal subclass and checks what it announces to its
 * listeners. One test follows a finish from the native delegate to the dynamic one and counts
 * field notifications with a probe; another covers the status text. The last test needs no
 * operation: it checks how an online error is turned into a result record.
 */
#include "ModelViewViewModelTestSupport/FieldNotificationProbe.h"
#include "OnlineAsyncOperation.h"
#include "OnlineIntegrationTypes.h"

#include <gtest/gtest.h>

namespace
{
	// The base is abstract for the game; a minimal operation to drive it.
	class UTestOperation : public UOnlineAsyncOperation
	{
		DECLARE_UCLASS(UTestOperation, UOnlineAsyncOperation)
	};

	// Stands in for a Blueprint listener.
	class UTestCompletionListener : public UObject
	{
		DECLARE_UCLASS(UTestCompletionListener, UObject)
	public:
		void HandleCompleted()
		{
			if (Order)
			{
				Order->Add("blueprint");
			}
		}
		// Points at the test's local array and has to be set before the event fires; while null,
		// the handler does nothing.
		TArray<FString>* Order = nullptr;
	};
}

IMPLEMENT_UCLASS(UTestOperation, "/Script/OnlineIntegrationTests", CLASS_None)
{
}

IMPLEMENT_UCLASS(UTestCompletionListener, "/Script/OnlineIntegrationTests", CLASS_None)
{
	// AddDynamic binds by function name, so the handler has to be registered under the name it has
	// in C++.
	Builder.Function("HandleCompleted", &UTestCompletionListener::HandleCompleted);
}

class OnlineAsyncOperation : public ::testing::Test
{
protected:
	// Members are built in this order: the process, the scope that enters it, then the operation
	// created inside it.
	FProcessContext Process{"Test"};
	FProcessScope Scope{Process};
	UTestOperation* Operation = NewObject<UTestOperation>();
};

TEST_F(OnlineAsyncOperation, FinishNotifiesNativeListenersBeforeBlueprintOnes)
{
	FFieldNotificationProbe Probe(Operation);
	TArray<FString> Order;
	Operation->AddOperationFinishedDelegate(FOnOnlineAsyncOperationFinishedDelegate::CreateLambda([&](UOnlineAsyncOperation* Finished)
	{
		EXPECT_EQ(Finished, Operation);
		EXPECT_TRUE(Finished->IsFinished());
		Order.Add("native");
	}));
	UTestCompletionListener* Listener = NewObject<UTestCompletionListener>();
	Listener->Order = &Order;
	Operation->OnOperationCompleted.AddDynamic(Listener, &UTestCompletionListener::HandleCompleted);
	Operation->NotifySequenceFinished();
	EXPECT_EQ(Order, (TArray<FString>{"native", "blueprint"}));
	EXPECT_EQ(Probe.Count("bIsFinished"), 1);
	// A second finish fires everything again.
	Operation->Cancel();
	// Each finish adds one native and one blueprint entry, so the cancel after the first finish
	// gives 2 + 2 = 4.
	EXPECT_EQ(Order.Num(), 4);
	EXPECT_EQ(Probe.Count("bIsFinished"), 2);
}

TEST_F(OnlineAsyncOperation, StatusTextNotifiesByIdentity)
{
	FFieldNotificationProbe Probe(Operation);
	const FText Text = FText::FromString("Working");
	Operation->UpdateStatusText(Text);
	Operation->UpdateStatusText(Text);
	EXPECT_EQ(Probe.Count("StatusText"), 1);
	// The same words in a newly made text are a different identity, so this notifies again
	// although EqualTo still holds below.
	Operation->UpdateStatusText(FText::FromString("Working"));
	EXPECT_EQ(Probe.Count("StatusText"), 2);
	EXPECT_TRUE(Operation->GetStatusText().EqualTo(Text));
	EXPECT_FALSE(Operation->HasErrors());
	EXPECT_TRUE(Operation->GetErrors().IsEmpty());
}

TEST(OnlineResultInformation, FromOnlineError)
{
	using namespace UE::Online;
	const FOnlineResultInformation Success = FOnlineResultInformation::FromOnlineError(Errors::Success());
	EXPECT_TRUE(Success.bWasSuccessful);
	EXPECT_EQ(Success.ErrorId, FString("Common.Success"));
	EXPECT_TRUE(Success.ErrorText.IdenticalTo(NSLOCTEXT("OnlineError", "Success", "Success")));

	const FOnlineResultInformation Wrapped = FOnlineResultInformation::FromOnlineError(Errors::InvalidCreds(Errors::NotFound()));
	EXPECT_FALSE(Wrapped.bWasSuccessful);
	// The id chains outer and inner error with a dash, while the text names the outer error alone.
	EXPECT_TRUE(Wrapped.ErrorId.Equals("Common.InvalidCreds-Common.NotFound", ESearchCase::CaseSensitive));
	EXPECT_EQ(Wrapped.ErrorText.ToString(), FString("Common.InvalidCreds"));

	const FOnlineResultInformation Detailed = FOnlineResultInformation::FromOnlineError(Errors::Timeout().WithDetails(FString("took too long")));
	// Details given with the error take the place of its name as the text.
	EXPECT_EQ(Detailed.ErrorText.ToString(), FString("took too long"));
}
