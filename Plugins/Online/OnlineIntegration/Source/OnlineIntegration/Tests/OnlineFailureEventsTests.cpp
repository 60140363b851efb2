/*
 * Checks the gameplay events that the failure dispatch functions send through UChimewellSubsystem.
 * The fixture starts a host, subscribes to the subsystem and collects each event, and the tests
 * then compare tag, involved objects and payload. Dispatch has to deliver before it returns,
 * because the tests read Events straight after the calls.
 */
#include "OnlineFailureEvents.h"

#include "ChimewellSubsystem.h"
#include "CommonUserTags.h"
#include "GameplayEvent.h"
#include "Misc/Variant.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "Serialization/MemoryWriter.h"

using namespace UE::Online;

class OnlineFailureEvents : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		// The host must be entered first, since the subsystem is looked up in its game instance.
		StartHost().Enter();
		GetSubsystem<UChimewellSubsystem>()->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([this](const FGameplayEvent& Event)
		{
			Events.Add(Event);
		}));
	}

	TArray<FGameplayEvent> Events;
};

TEST_F(OnlineFailureEvents, ErrorEventCarriesTheLogTextAsAStringVariant)
{
	// Wraps one error in another, so the expected log text comes from a nested error.
	const FOnlineError Error = Errors::InvalidCreds(Errors::NotFound());
	UE::OnlineIntegration::DispatchFailureEvent(GetGameInstance(), FCommonUserTags::OnlineError, Error);
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events[0].GameplayTag, FCommonUserTags::OnlineError.GetTag());
	EXPECT_TRUE(Events[0].InvolvedObjects.IsEmpty());
	ASSERT_EQ(Events[0].Payload.GetType(), EVariantTypes::String);
	EXPECT_EQ(Events[0].Payload.GetValue<FString>(), Error.GetLogString());
	// The variant stores the string exactly as the memory writer writes it.
	TArray<uint8> Expected;
	FMemoryWriter Writer(Expected);
	// A named copy is needed because the archive operator takes a non-const reference.
	FString Text = Error.GetLogString();
	Writer << Text;
	EXPECT_EQ(Events[0].Payload.GetBytes(), Expected);
}

TEST_F(OnlineFailureEvents, PayloadFormsAndMissingGameInstance)
{
	UE::OnlineIntegration::DispatchFailureEvent(GetGameInstance(), FCommonUserTags::OnlineError, FString("Offline"));
	UE::OnlineIntegration::DispatchFailureEvent(GetGameInstance(), FCommonUserTags::OnlineError, FString());
	UE::OnlineIntegration::DispatchFailureEventWithoutPayload(GetGameInstance(), FCommonUserTags::OnlineError);
	UE::OnlineIntegration::DispatchFailureEvent(nullptr, FCommonUserTags::OnlineError, FString("Offline"));
	// Four dispatches give three events: the one with a null game instance sends nothing and must
	// not crash.
	ASSERT_EQ(Events.Num(), 3);
	EXPECT_EQ(Events[0].Payload.GetValue<FString>(), FString("Offline"));
	// An empty message is still a String payload, unlike the dispatch without payload, which
	// leaves the variant itself empty.
	EXPECT_EQ(Events[1].Payload.GetType(), EVariantTypes::String);
	EXPECT_TRUE(Events[1].Payload.GetValue<FString>().IsEmpty());
	EXPECT_TRUE(Events[2].Payload.IsEmpty());
}
