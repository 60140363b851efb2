#pragma once

#include "Async/Future.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Online/OnlineServices.h"
#include "Online/Sessions.h"

#include <memory>

namespace UE::OnlineIntegration
{
	// Session searches queued per local account, first in first out: only the head of each
	// account's queue runs, and a head is started only by StartIdleHeads (the session
	// subsystem's tick), so one account advances by at most one search per frame while different
	// accounts search side by side. Completions may re-enter (queue more, for any account):
	// nothing holds a reference into the maps across a fulfilment.
	class FSessionFindQueues : public std::enable_shared_from_this<FSessionFindQueues>
	{
	public:
		using FFindResult = UE::Online::TOnlineResult<UE::Online::FFindSessions>;

		// Appends the search to the queue of Params.LocalAccountId and answers its future. The first
		// interface given for an account runs that account's queue for good. Without an interface,
		// or once shut down, the future is answered at once with an error and nothing is queued.
		TFuture<FFindResult> Add(const UE::Online::ISessionsPtr& Sessions, UE::Online::FFindSessions::Params&& Params);

		// Starts the head of every queue whose head is not running yet.
		void StartIdleHeads();

		// Answers every queued search with "Common.Cancelled" (running ones too; their late
		// completions change nothing) and refuses new ones.
		void Shutdown();

		int32 NumQueued() const;
		int32 NumRunning() const;

	private:
		struct FRequest
		{
			TPromise<FFindResult> Promise;
			UE::Online::FFindSessions::Params Params;
			bool bInProgress = false;
		};

		void HandleFindComplete(const FFindResult& Result, UE::Online::FAccountId AccountId);

		// One queue per local account, head first; a queue stays when it empties.
		TMap<UE::Online::FAccountId, TArray<FRequest>> RequestsByAccount;
		TMap<UE::Online::FAccountId, UE::Online::ISessionsPtr> InterfacesByAccount;
		// Accounts whose head the current StartIdleHeads starts; kept for its capacity.
		TArray<UE::Online::FAccountId> StartScratch;
		// Set whenever a queue may have gained a head that is not running (a search added, a head
		// done with more behind it), so that an idle frame does not walk every account's queue.
		bool bMayHaveIdleHeads = false;
		bool bShutDown = false;
	};
}
