/*
 * Runs session searches one at a time for each local account and in parallel across accounts. Add
 * queues a request and hands out its future, StartIdleHeads sends the head of each waiting queue
 * to the services, and HandleFindComplete takes that head off, answers it and flags the next one
 * for a later StartIdleHeads. Shutdown answers whatever is left. A completion may arrive inside
 * the call that starts the search, so state is brought up to date before outside code can run.
 */
#include "SessionFindQueues.h"

#include "OnlineIntegrationLog.h"

using namespace UE::Online;

namespace UE::OnlineIntegration
{
	TFuture<FSessionFindQueues::FFindResult> FSessionFindQueues::Add(const ISessionsPtr& Sessions, FFindSessions::Params&& Params)
	{
		if (!Sessions || bShutDown)
		{
			return MakeFulfilledFuture<FFindResult>(FFindResult(Sessions ? Errors::Cancelled() : Errors::MissingInterface()));
		}
		// Copied first, because Params is moved into the request below while the id is still
		// needed for the interface.
		const FAccountId AccountId = Params.LocalAccountId;
		TArray<FRequest>& Queue = RequestsByAccount.FindOrAdd(AccountId);
		FRequest& Request = Queue.Emplace_GetRef();
		Request.Params = std::move(Params);
		TFuture<FFindResult> Future = Request.Promise.GetFuture();
		bMayHaveIdleHeads = true;
		if (!InterfacesByAccount.Find(AccountId))
		{
			InterfacesByAccount.Add(AccountId, Sessions);
		}
		return Future;
	}

	void FSessionFindQueues::StartIdleHeads()
	{
		if (!bMayHaveIdleHeads)
		{
			return;
		}
		// Cleared before the starts, so that a search added or completed during them sets it again
		// for the next call.
		bMayHaveIdleHeads = false;
		// Gathered first: a search that completes inside its call fulfils at once, and what that
		// runs may add accounts to the map being walked.
		StartScratch.Reset();
		for (const TPair<FAccountId, TArray<FRequest>>& Pair : RequestsByAccount)
		{
			if (!Pair.Value.IsEmpty() && !Pair.Value[0].bInProgress)
			{
				StartScratch.Add(Pair.Key);
			}
		}
		for (int32 Index = 0; Index < StartScratch.Num(); ++Index)
		{
			// Looked up afresh for each account: an earlier start in this loop may have grown the
			// maps, moved their entries or shut the queues down.
			const FAccountId AccountId = StartScratch[Index];
			TArray<FRequest>* Queue = RequestsByAccount.Find(AccountId);
			const ISessionsPtr* Sessions = InterfacesByAccount.Find(AccountId);
			if (!Queue || Queue->IsEmpty() || (*Queue)[0].bInProgress)
			{
				continue;
			}
			if (!Sessions || !*Sessions)
			{
				// Left waiting: looked at again next frame.
				bMayHaveIdleHeads = true;
				continue;
			}
			FRequest& Head = (*Queue)[0];
			// Set before the call, since HandleFindComplete drops a result whose head is not
			// marked as running. Head must not be used after FindSessions, which may already have
			// removed it.
			Head.bInProgress = true;
			FFindSessions::Params Params = Head.Params;
			// Weak: a search the services never complete must not keep the queues alive.
			const std::weak_ptr<FSessionFindQueues> WeakThis = weak_from_this();
			const ISessionsPtr Interface = *Sessions;
			Interface->FindSessions(std::move(Params)).OnComplete([WeakThis, AccountId](const FFindResult& Result)
			{
				if (const std::shared_ptr<FSessionFindQueues> This = WeakThis.lock())
				{
					This->HandleFindComplete(Result, AccountId);
				}
			});
		}
	}

	void FSessionFindQueues::HandleFindComplete(const FFindResult& Result, FAccountId AccountId)
	{
		TArray<FRequest>* Queue = RequestsByAccount.Find(AccountId);
		if (!Queue || Queue->IsEmpty() || !(*Queue)[0].bInProgress)
		{
			// Answered already by the shutdown.
			return;
		}
		// Out of the queue before it is fulfilled: the requester's continuation may queue again.
		TPromise<FFindResult> Promise = std::move((*Queue)[0].Promise);
		Queue->RemoveAt(0);
		bMayHaveIdleHeads = bMayHaveIdleHeads || !Queue->IsEmpty();
		Promise.SetValue(Result);
	}

	void FSessionFindQueues::Shutdown()
	{
		// Set before the answers go out, so that a continuation that searches again is refused.
		// The queues are moved out for the same reason, and a late completion then finds no queue.
		bShutDown = true;
		TMap<FAccountId, TArray<FRequest>> Pending = std::move(RequestsByAccount);
		RequestsByAccount.Reset();
		for (TPair<FAccountId, TArray<FRequest>>& Pair : Pending)
		{
			for (FRequest& Request : Pair.Value)
			{
				Request.Promise.SetValue(FFindResult(Errors::Cancelled()));
			}
		}
		InterfacesByAccount.Reset();
	}

	int32 FSessionFindQueues::NumQueued() const
	{
		int32 Count = 0;
		for (const TPair<FAccountId, TArray<FRequest>>& Pair : RequestsByAccount)
		{
			Count += Pair.Value.Num();
		}
		return Count;
	}

	int32 FSessionFindQueues::NumRunning() const
	{
		int32 Count = 0;
		for (const TPair<FAccountId, TArray<FRequest>>& Pair : RequestsByAccount)
		{
			// Heads alone are checked, as a request further back is not started before it becomes
			// the head.
			Count += !Pair.Value.IsEmpty() && Pair.Value[0].bInProgress ? 1 : 0;
		}
		return Count;
	}
}
