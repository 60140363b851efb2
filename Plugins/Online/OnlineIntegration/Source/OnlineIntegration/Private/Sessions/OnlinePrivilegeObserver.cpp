/*
 * Tracks whether a user holds the privileges a session definition requires, and publishes the
 * unmet ones together with an overall availability flag. Initialize groups the required privileges
 * by backend, subscribes to login, connection and app reactivation events, and asks for the first
 * answers. Each event leads back to QueryAllPrivilegesForBackend; each answer is stored by
 * OnPrivilegeQueryDone, which then rebuilds the published list from the cached results.
 */
#include "OnlinePrivilegeObserver.h"

#include "CommonUserSubsystem.h"
#include "LocalUserInfo.h"
#include "Misc/CoreDelegates.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationLog.h"
#include "OnlineIntegrationSubsystem.h"
#include "SessionDefinition.h"

using namespace UE::Online;

IMPLEMENT_USTRUCT(FCachedPrivilegeResult, ONLINEINTEGRATION_PACKAGE)
{
}

IMPLEMENT_USTRUCT(FCachedPrivilegeSet, ONLINEINTEGRATION_PACKAGE)
{
}

IMPLEMENT_UCLASS(UOnlinePrivilegeObserver, ONLINEINTEGRATION_PACKAGE, CLASS_None)
{
	Builder.Property("UserInfo", &UOnlinePrivilegeObserver::UserInfo, CPF_BlueprintReadOnly);
	Builder.Property("FailedPrivilegeChecks", &UOnlinePrivilegeObserver::FailedPrivilegeChecks, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("bIsAvailable", &UOnlinePrivilegeObserver::bIsAvailable, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Property("bReQueryPrivilegesOnAppReactivate", &UOnlinePrivilegeObserver::bReQueryPrivilegesOnAppReactivate, CPF_BlueprintReadOnly | CPF_FieldNotify);
	Builder.Function("OnApplicationReactivated", &UOnlinePrivilegeObserver::OnApplicationReactivated);
}

// Needs both arguments, and is meant to run once: it adds to the cached entries and subscriptions
// without clearing earlier ones.
void UOnlinePrivilegeObserver::Initialize(ULocalUserInfo* InUserInfo, USessionDefinition* InSessionDefinition)
{
	check(InUserInfo && InSessionDefinition);
	UserInfo = InUserInfo;
	SessionDefinition = InSessionDefinition;

	// Subscribed before the first queries go out, so a login change that comes while they run is
	// heard too.
	InUserInfo->AddOnLoginStateChangeDelegate(FOnLocalUserLoginStateChange::FDelegate::CreateUObject(this, &UOnlinePrivilegeObserver::OnBackendLoginStateChanged));

	const UCommonUserSubsystem* Users = InUserInfo->GetSubsystem();
	const UOnlineIntegrationSubsystem* OnlineIntegration = Users ? Users->GetOnlineIntegration() : nullptr;
	for (const FPrivilegeReference& Reference : InSessionDefinition->GetRequiredPrivileges())
	{
		EOnlineServices ServicesType = EOnlineServices::None;
		LexFromString(ServicesType, *Reference.BackendName.ToString());
		UOnlineIntegrationBackend* Backend = OnlineIntegration ? OnlineIntegration->GetServiceProviderBackend(ServicesType) : nullptr;
		if (!IsValid(Backend))
		{
			UE_LOG(LogOnlineIntegration, Warning, "Session definition required privilege using invalid backend '%s'", *Reference.BackendName.ToString());
			continue;
		}
		// Bound once per reference: a backend named twice is re-queried twice on each change.
		Backend->AddFieldValueChangedDelegate(UOnlineIntegrationBackend::FFieldNotificationClassDescriptor::ConnectionStatus,
			INotifyFieldValueChanged::FFieldValueChangedDelegate::CreateUObject(this, &UOnlinePrivilegeObserver::OnBackendConnectionStateChanged));
		// Entries of one backend share a set. The reference points into the set's array and would
		// dangle after another Emplace, so it is filled at once.
		FCachedPrivilegeResult& Entry = RequiredPrivilegesPerBackend.FindOrAdd(Backend).CachedResults.Emplace_GetRef();
		Entry.Privilege = Reference.Privilege;
		Entry.FailureReasonDescriptions = Reference.FailureReasonDescriptions;
	}

	// A copy of the keys: the answers known at once are published while we walk.
	TArray<UOnlineIntegrationBackend*> Backends;
	Backends.Reserve(RequiredPrivilegesPerBackend.Num());
	for (const auto& Pair : RequiredPrivilegesPerBackend)
	{
		Backends.Add(Pair.Key.Get());
	}
	for (UOnlineIntegrationBackend* Backend : Backends)
	{
		QueryAllPrivilegesForBackend(Backend);
	}

	// Bound by name, so the text must match the function registered with the class builder above.
	FCoreDelegates::ApplicationHasReactivatedDelegate->AddUFunction(this, FName("OnApplicationReactivated"));
}

ULocalUserInfo* UOnlinePrivilegeObserver::GetUserInfo() const
{
	return UserInfo.Get();
}

// Requires a live user, which the event handlers check before they call. A backend without
// required privileges is ignored, as login changes are passed on here for whatever backend they
// name.
void UOnlinePrivilegeObserver::QueryAllPrivilegesForBackend(UOnlineIntegrationBackend* Backend)
{
	const ULocalUserInfo* User = UserInfo.Get();
	check(IsValid(User));
	const FCachedPrivilegeSet* Set = RequiredPrivilegesPerBackend.Find(Backend);
	if (!Set)
	{
		return;
	}
	// The set does not change after Initialize, but a ready answer runs game code (notification
	// listeners) before the loop goes on, so walk a copy of the privileges.
	TArray<ECommonUserPrivilege> Privileges;
	Privileges.Reserve(Set->CachedResults.Num());
	for (const FCachedPrivilegeResult& Entry : Set->CachedResults)
	{
		Privileges.Add(Entry.Privilege);
	}
	for (const ECommonUserPrivilege Privilege : Privileges)
	{
		// An answer may arrive after the observer or the backend is gone. Weak pointers keep the
		// pending query from touching either, and such an answer is dropped.
		TWeakObjectPtr<UOnlinePrivilegeObserver> WeakThis(this);
		TWeakObjectPtr<UOnlineIntegrationBackend> WeakBackend(Backend);
		User->FetchPrivilegeResultForBackend(Backend, Privilege).Next([WeakThis, WeakBackend, Privilege](ECommonUserPrivilegeResult Result)
		{
			UOnlinePrivilegeObserver* Observer = WeakThis.Get();
			UOnlineIntegrationBackend* AnsweredBackend = WeakBackend.Get();
			if (IsValid(Observer) && AnsweredBackend)
			{
				Observer->OnPrivilegeQueryDone(AnsweredBackend, Privilege, Result);
			}
		});
	}
}

void UOnlinePrivilegeObserver::OnBackendLoginStateChanged(ULocalUserInfo* InUserInfo, const TSharedRef<FAccountInfo>& AccountInfo, UOnlineIntegrationBackend* Backend)
{
	if (UserInfo.IsValid())
	{
		QueryAllPrivilegesForBackend(Backend);
	}
}

void UOnlinePrivilegeObserver::OnBackendConnectionStateChanged(UObject* Object, UE::FieldNotification::FFieldId FieldId)
{
	UOnlineIntegrationBackend* Backend = Cast<UOnlineIntegrationBackend>(Object);
	if (!Backend)
	{
		UE_LOG(LogOnlineIntegration, Warning, "Received connection state change for non-backend object");
		return;
	}
	// The user is held weakly and may be gone by now; without this test the check in the query
	// would stop the program.
	if (UserInfo.IsValid())
	{
		QueryAllPrivilegesForBackend(Backend);
	}
}

void UOnlinePrivilegeObserver::OnApplicationReactivated()
{
	if (!bReQueryPrivilegesOnAppReactivate || !UserInfo.IsValid())
	{
		return;
	}
	// Copied for the same reason as in Initialize: an answer that is ready at once runs listeners
	// before the loop moves on.
	TArray<UOnlineIntegrationBackend*> Backends;
	Backends.Reserve(RequiredPrivilegesPerBackend.Num());
	for (const auto& Pair : RequiredPrivilegesPerBackend)
	{
		Backends.Add(Pair.Key.Get());
	}
	for (UOnlineIntegrationBackend* Backend : Backends)
	{
		QueryAllPrivilegesForBackend(Backend);
	}
}

// Runs once per answer, not once per round of queries: three privileges asked together cause three
// rebuilds, the first two mixing new results with cached ones.
void UOnlinePrivilegeObserver::OnPrivilegeQueryDone(UOnlineIntegrationBackend* Backend, ECommonUserPrivilege Privilege, ECommonUserPrivilegeResult Result)
{
	// Every matching entry, duplicates included.
	if (FCachedPrivilegeSet* Set = RequiredPrivilegesPerBackend.Find(Backend))
	{
		for (FCachedPrivilegeResult& Entry : Set->CachedResults)
		{
			if (Entry.Privilege == Privilege)
			{
				Entry.Result = Result;
			}
		}
	}
	RebuildFailedPrivilegeChecks();
}

// Rewrites the published list by position, reusing the objects already in it. With cached results
// of available, failed, failed, the first entry is skipped, the other two fill slots 0 and 1, and
// Count ends at 2, so bIsAvailable becomes false.
void UOnlinePrivilegeObserver::RebuildFailedPrivilegeChecks()
{
	// A notification below may answer another query and rebuild inside this walk; the walk reads
	// the results and the array afresh at each step, so it still ends on the latest answers.
	const UCommonUserSubsystem* Texts = nullptr;
	int32 Count = 0;
	for (const auto& Pair : RequiredPrivilegesPerBackend)
	{
		UOnlineIntegrationBackend* EntryBackend = Pair.Key.Get();
		for (const FCachedPrivilegeResult& Entry : Pair.Value.CachedResults)
		{
			// Anything other than Available counts as unmet, whatever the reason.
			if (Entry.Result == ECommonUserPrivilegeResult::Available)
			{
				continue;
			}
			// Looked up at the first unmet entry and kept for the rest of the walk, so a walk
			// without failures never needs a source of texts. The class default object stands in
			// when the backend leads to no user manager.
			if (!Texts)
			{
				// The game's subclass may describe results its own way.
				const UOnlineIntegrationSubsystem* OnlineIntegration = EntryBackend ? EntryBackend->GetSubsystem() : nullptr;
				Texts = OnlineIntegration ? OnlineIntegration->GetUserManager() : nullptr;
				if (!Texts)
				{
					Texts = GetDefault<UCommonUserSubsystem>();
				}
			}
			// The first Count slots are already refilled. A slot that exists is overwritten, so
			// views bound to its object stay bound; a new object is made only past the end.
			UFailedPrivilegeCheckResult* Check = nullptr;
			if (Count < FailedPrivilegeChecks.Num())
			{
				Check = FailedPrivilegeChecks[Count].Get();
				check(IsValid(Check));
			}
			else
			{
				Check = NewObject<UFailedPrivilegeCheckResult>(this);
				FailedPrivilegeChecks.Add(Check);
			}
			// A text given with the privilege reference for this very result goes before the
			// general description.
			const FText* Override = Entry.FailureReasonDescriptions.Find(Entry.Result);
			Check->Reset(EntryBackend, Entry.Privilege, Entry.Result, Override ? *Override : Texts->GetPrivilegeResultDescription(Entry.Result));
			++Count;
		}
	}
	// Cuts off what a longer earlier list left behind: from four failures down to one, slots 1 to
	// 3 go.
	FailedPrivilegeChecks.SetNum(Count);
	// Sent by hand and on each rebuild, because refilling objects in place leaves the array's
	// pointers the same.
	BroadcastFieldValueChanged(FFieldNotificationClassDescriptor::FailedPrivilegeChecks);
	// Set last, so that a listener of the flag finds the list already complete.
	UE_MVVM_SET_PROPERTY_VALUE(bIsAvailable, Count == 0);
}
