#pragma once

#include "CoreUObject.h"
#include "Online/OnlineResult.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace UE::Online
{
	namespace Private
	{
		// Wraps a move-only callable so that it fits a copyable delegate.
		template <typename FunctorType>
		auto MakeCopyableFunctor(FunctorType&& Functor)
		{
			using FDecayed = std::decay_t<FunctorType>;
			if constexpr (std::is_copy_constructible_v<FDecayed>)
			{
				return FDecayed(std::forward<FunctorType>(Functor));
			}
			else
			{
				auto Shared = std::make_shared<FDecayed>(std::forward<FunctorType>(Functor));
				return [Shared](auto&&... Args) -> decltype(auto) { return (*Shared)(std::forward<decltype(Args)>(Args)...); };
			}
		}

		// Makes a delegate of an object and a method or a lambda: weak for engine objects and shared
		// pointers, plain for other raw pointers.
		template <typename DelegateType, typename UserClass, typename MethodType, typename... VarTypes>
		DelegateType MakeObjectDelegate(UserClass* Object, MethodType&& Method, VarTypes&&... Vars)
		{
			if constexpr (std::is_member_function_pointer_v<std::decay_t<MethodType>>)
			{
				if constexpr (std::is_base_of_v<UObject, std::remove_const_t<UserClass>>)
				{
					return DelegateType::CreateUObject(Object, Method, std::forward<VarTypes>(Vars)...);
				}
				else
				{
					return DelegateType::CreateRaw(Object, Method, std::forward<VarTypes>(Vars)...);
				}
			}
			else
			{
				static_assert(sizeof...(VarTypes) == 0, "A lambda bound to an object takes no extra arguments");
				return DelegateType::CreateWeakLambda(Object, MakeCopyableFunctor(std::forward<MethodType>(Method)));
			}
		}

		template <typename DelegateType, typename UserClass, typename MethodType, typename... VarTypes>
		DelegateType MakeSharedDelegate(const std::shared_ptr<UserClass>& Object, MethodType&& Method, VarTypes&&... Vars)
		{
			if constexpr (std::is_member_function_pointer_v<std::decay_t<MethodType>>)
			{
				return DelegateType::CreateSP(Object, Method, std::forward<VarTypes>(Vars)...);
			}
			else
			{
				static_assert(sizeof...(VarTypes) == 0, "A lambda bound to a shared object takes no extra arguments");
				return DelegateType::CreateSPLambda(Object, MakeCopyableFunctor(std::forward<MethodType>(Method)));
			}
		}

		// What an operation's handle and its services share: the result once there is one, and the
		// callbacks waiting for it.
		template <typename OpType>
		class TOnlineAsyncOpState
		{
		public:
			using FResult = TOnlineResult<OpType>;
			using FCallback = TDelegate<void(const FResult&)>;

			bool IsComplete() const { return Result.IsSet(); }
			const FResult* TryGetResult() const { return Result.GetPtrOrNull(); }

			void AddCallback(FCallback Callback)
			{
				if (Result.IsSet())
				{
					Callback.ExecuteIfBound(*Result);
				}
				else if (!bHasFirstCallback)
				{
					FirstCallback = std::move(Callback);
					bHasFirstCallback = true;
				}
				else
				{
					Callbacks.push_back(std::move(Callback));
				}
			}

			// Stores the result and runs the callbacks in the order they were added; an operation
			// completes once, later calls are ignored.
			void Complete(FResult InResult)
			{
				if (Result.IsSet())
				{
					return;
				}
				Result.Emplace(std::move(InResult));
				const FCallback First = std::move(FirstCallback);
				FirstCallback = FCallback();
				bHasFirstCallback = false;
				std::vector<FCallback> Run = std::move(Callbacks);
				Callbacks.clear();
				First.ExecuteIfBound(*Result);
				for (const FCallback& Callback : Run)
				{
					Callback.ExecuteIfBound(*Result);
				}
			}

		private:
			TOptional<FResult> Result;
			// Most operations get one callback: it is held without a list.
			FCallback FirstCallback;
			bool bHasFirstCallback = false;
			std::vector<FCallback> Callbacks;
		};
	}

	// The handle of an asynchronous online operation. Callbacks run on the game thread when the
	// services complete the operation (normally on a later services tick); a callback added to an
	// operation that has already completed runs at once. Callbacks bound to an engine object or a
	// shared pointer hold it weakly and are skipped once it is gone. Dropping the handle does not
	// cancel the operation.
	template <typename OpType>
	class TOnlineAsyncOpHandle
	{
	public:
		using FResult = TOnlineResult<OpType>;
		using FCallback = TDelegate<void(const FResult&)>;
		using FState = Private::TOnlineAsyncOpState<OpType>;

		TOnlineAsyncOpHandle() = default;
		explicit TOnlineAsyncOpHandle(std::shared_ptr<FState> InState) : State(std::move(InState)) {}

		bool IsValid() const { return State != nullptr; }
		bool IsComplete() const { return State && State->IsComplete(); }
		// The result once the operation has completed, else null.
		const FResult* TryGetResult() const { return State ? State->TryGetResult() : nullptr; }

		const TOnlineAsyncOpHandle& OnComplete(FCallback Callback) const
		{
			if (State)
			{
				State->AddCallback(std::move(Callback));
			}
			return *this;
		}

		template <typename FunctorType>
			requires std::is_invocable_v<std::decay_t<FunctorType>&, const FResult&>
		const TOnlineAsyncOpHandle& OnComplete(FunctorType&& Callback) const
		{
			return OnComplete(FCallback::CreateLambda(Private::MakeCopyableFunctor(std::forward<FunctorType>(Callback))));
		}

		// A method of the object (with extra arguments after the result), or a lambda held
		// alive by the object.
		template <typename UserClass, typename MethodType, typename... VarTypes>
		const TOnlineAsyncOpHandle& OnComplete(UserClass* Object, MethodType&& Method, VarTypes&&... Vars) const
		{
			return OnComplete(Private::MakeObjectDelegate<FCallback>(Object, std::forward<MethodType>(Method), std::forward<VarTypes>(Vars)...));
		}

		template <typename UserClass, typename MethodType, typename... VarTypes>
		const TOnlineAsyncOpHandle& OnComplete(const std::shared_ptr<UserClass>& Object, MethodType&& Method, VarTypes&&... Vars) const
		{
			return OnComplete(Private::MakeSharedDelegate<FCallback>(Object, std::forward<MethodType>(Method), std::forward<VarTypes>(Vars)...));
		}

		// Continues with a callable given the result; returns the future of what it returns.
		template <typename FunctorType>
			requires std::is_invocable_v<std::decay_t<FunctorType>&, const FResult&>
		auto Next(FunctorType&& Continuation) const
		{
			using FReturn = std::invoke_result_t<std::decay_t<FunctorType>&, const FResult&>;
			auto Promise = std::make_shared<TPromise<FReturn>>();
			TFuture<FReturn> Future = Promise->GetFuture();
			OnComplete([Promise, Fn = Private::MakeCopyableFunctor(std::forward<FunctorType>(Continuation))](const FResult& Result) mutable
			{
				if constexpr (std::is_void_v<FReturn>)
				{
					Fn(Result);
					Promise->SetValue();
				}
				else
				{
					Promise->SetValue(Fn(Result));
				}
			});
			return Future;
		}

		// The future of the result.
		TFuture<FResult> GetFuture() const
		{
			return Next([](const FResult& Result) { return Result; });
		}

	private:
		std::shared_ptr<FState> State;
	};
}
