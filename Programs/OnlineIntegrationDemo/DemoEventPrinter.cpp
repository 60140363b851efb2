/*
 * Subscribes to a process's gameplay events and user subsystem, then to one local user's friend
 * changes, and turns each callback into an indented stdout line. Watch and WatchFriends only
 * register; printing happens later, when a source broadcasts. The lambdas capture nothing and rely
 * on static helpers, while the bound handlers need this object alive, which main.cpp ensures by
 * adding it to the root set before calling Watch.
 */
#include "DemoEventPrinter.h"

#include "ChimewellSubsystem.h"
#include "CommonUserSubsystem.h"
#include "Engine/GameInstance.h"
#include "LocalUserInfo.h"
#include "Misc/ProcessContext.h"
#include "OnlineFriend.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineUserBackendLink.h"
#include "OnlineUserInfo.h"

#include <cstdio>

IMPLEMENT_UCLASS(UDemoEventPrinter, "/Script/OnlineIntegrationDemo", CLASS_None)
{
}

namespace
{
	// Looked up at each print, so a line names the process current when the callback runs, not
	// when it was registered.
	FString ProcessName()
	{
		return FProcessContext::Current().GetName();
	}
}

void UDemoEventPrinter::Watch(UGameInstance& GameInstance)
{
	if (UChimewellSubsystem* GameplayEvents = GameInstance.GetSubsystem<UChimewellSubsystem>())
	{
		GameplayEvents->AddOnGameplayEventDelegate(FGameplayEventDelegate::CreateLambda([](const FGameplayEvent& Event)
		{
			// The payload is a variant, read as text only if it holds a string; an int32 payload,
			// for example, prints as nothing after the colon.
			const FString Payload = Event.Payload.GetType() == EVariantTypes::String ? Event.Payload.GetValue<FString>() : FString();
			std::printf("  [%s] failure event %s: %s\n", *ProcessName(), Event.GameplayTag.GetTagName().GetPlainNameString(), *Payload);
		}));
	}
	if (UCommonUserSubsystem* Users = GameInstance.GetSubsystem<UCommonUserSubsystem>())
	{
		Users->OnLocalUserFailedSessionJoin.AddDynamic(this, &UDemoEventPrinter::OnJoinFailed);
		Users->mOnOnlineTelemetryUpdated.AddDynamic(this, &UDemoEventPrinter::OnTelemetry);
	}
}

void UDemoEventPrinter::WatchFriends(ULocalUserInfo& User)
{
	User.BindOnFriendAddedDelegate(FOnLocalUserFriendChanged::FDelegate::CreateLambda([](UOnlineFriend* Friend)
	{
		std::printf("  [%s] friend added: %s (%s)\n", *ProcessName(), *FriendName(Friend), *RelationshipText(Friend));
	}));
	User.BindOnFriendRemovedDelegate(FOnLocalUserFriendChanged::FDelegate::CreateLambda([](UOnlineFriend* Friend)
	{
		std::printf("  [%s] friend removed: %s\n", *ProcessName(), *FriendName(Friend));
	}));
	User.OnFriendRelationshipChanged.AddDynamic(this, &UDemoEventPrinter::OnRelationshipChanged);
}

void UDemoEventPrinter::OnJoinFailed(ULocalUserInfo* UserInfo, EUserJoinSessionFailureReason Reason)
{
	// AcceptInvite in main.cpp notes this count, then runs frames until it grows, so each reported
	// failure must raise it, even one without a user (printed as player -1).
	++NumJoinFailures;
	std::printf("  [%s] join failure for local player %d: %s\n", *ProcessName(), UserInfo ? UserInfo->GetLocalPlayerIndex() : -1, *DemoEnumText(Reason));
}

void UDemoEventPrinter::OnTelemetry(EOnlineSessionFeatureType FeatureType)
{
	std::printf("  [%s] telemetry: %s\n", *ProcessName(), *DemoEnumText(FeatureType));
}

void UDemoEventPrinter::OnRelationshipChanged(UOnlineFriend* Friend, EOnlineRelationship OldRelationship, UOnlineIntegrationBackend* Backend)
{
	std::printf("  [%s] friend %s on %s: %s -> %s\n", *ProcessName(), *FriendName(Friend), DemoBackendName(Backend), *DemoEnumText(OldRelationship),
		Friend ? *DemoEnumText(Friend->GetRelationshipForBackend(Backend)) : "?");
}

FString UDemoEventPrinter::FriendName(const UOnlineFriend* Friend)
{
	const UOnlineUserInfo* User = Friend ? Friend->GetOnlineUser() : nullptr;
	// A missing friend or online user gives an empty list here, so the result falls through to
	// "?".
	for (const UOnlineUserBackendLink* Link : User ? User->GetUserBackendLinks() : TArray<UOnlineUserBackendLink*>())
	{
		if (Link && !Link->GetNickname().IsEmpty())
		{
			return Link->GetNickname();
		}
	}
	return FString("?");
}

FString UDemoEventPrinter::RelationshipText(const UOnlineFriend* Friend)
{
	FString Text;
	for (const auto& Entry : Friend ? Friend->GetRelationshipMap() : TMap<TObjectPtr<UOnlineIntegrationBackend>, EOnlineRelationship>())
	{
		// The separator goes before each entry except the first: two entries give "A: x, B: y",
		// and a null friend gives an empty text.
		Text += (Text.IsEmpty() ? FString() : FString(", ")) + DemoBackendName(Entry.Key.Get()) + ": " + DemoEnumText(Entry.Value);
	}
	return Text;
}

const char* DemoBackendName(const UOnlineIntegrationBackend* Backend)
{
	return Backend ? Backend->GetServiceProviderName().GetPlainNameString() : "?";
}
