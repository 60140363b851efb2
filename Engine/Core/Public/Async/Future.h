#pragma once

#include "Containers/Array.h"
#include "HAL/CoreTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Futures and promises on the game thread. A continuation runs synchronously, on the stack of
// the call that fulfils the promise, or at once when it is attached to a fulfilled future.
// There is no blocking: Get on a future that is not ready is an invariant failure.

template <typename T> class TFuture;
template <typename T> class TSharedFuture;
template <typename T> class TPromise;

namespace UE::Core::Private
{
	template <typename T>
	using TStored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

	template <typename T>
	struct TFutureState
	{
		std::optional<TStored<T>> Value;
		// Most futures are continued once: the first continuation is held without a list.
		std::function<void()> FirstContinuation;
		std::vector<std::function<void()>> MoreContinuations;
		bool bBroken = false;

		template <typename... ArgTypes>
		void Fulfil(ArgTypes&&... Args)
		{
			check(!Value.has_value());
			Value.emplace(std::forward<ArgTypes>(Args)...);
			std::function<void()> First = std::move(FirstContinuation);
			FirstContinuation = nullptr;
			std::vector<std::function<void()>> More = std::move(MoreContinuations);
			MoreContinuations.clear();
			if (First)
			{
				First();
			}
			for (std::function<void()>& Continuation : More)
			{
				Continuation();
			}
		}
		void OnReady(std::function<void()> Continuation)
		{
			if (Value.has_value())
			{
				Continuation();
			}
			else if (!FirstContinuation)
			{
				FirstContinuation = std::move(Continuation);
			}
			else
			{
				MoreContinuations.push_back(std::move(Continuation));
			}
		}
	};

	int64& BrokenPromiseCounter();

	template <typename F, typename Arg>
	struct TContinuationResult
	{
		using Type = std::invoke_result_t<F, Arg>;
	};
}

// Counts promises destroyed before they were fulfilled, for tests that prove none is dropped.
struct FPromiseDiagnostics
{
	static int64 GetBrokenPromiseCount() { return UE::Core::Private::BrokenPromiseCounter(); }
};

template <typename T>
class TFutureBase
{
public:
	bool IsValid() const { return State != nullptr || Inline.has_value(); }
	bool IsReady() const { return Inline.has_value() || (State && State->Value.has_value()); }
	// True once the promise was destroyed without a value; such a future never becomes ready.
	bool IsBroken() const { return State && State->bBroken; }

	// Continuation given the value; returns the future of its result.
	template <typename F>
	auto Next(F&& Continuation)
	{
		if constexpr (std::is_void_v<T>)
		{
			using ResultType = std::invoke_result_t<F>;
			return ChainImpl<ResultType>([Fn = std::forward<F>(Continuation)](const std::shared_ptr<FState>&) mutable { return Fn(); });
		}
		else
		{
			using ResultType = std::invoke_result_t<F, T>;
			return ChainImpl<ResultType>([Fn = std::forward<F>(Continuation)](const std::shared_ptr<FState>& Ready) mutable { return Fn(*Ready->Value); });
		}
	}

protected:
	using FState = UE::Core::Private::TFutureState<T>;
	using FStored = UE::Core::Private::TStored<T>;
	struct FInlineTag {};
	TFutureBase() = default;
	TFutureBase(const TFutureBase&) = default;
	TFutureBase& operator=(const TFutureBase&) = default;
	// A moved-from future is invalid, whichever way it held its value.
	TFutureBase(TFutureBase&& Other) noexcept : State(std::move(Other.State)), Inline(std::move(Other.Inline)) { Other.Inline.reset(); }
	TFutureBase& operator=(TFutureBase&& Other) noexcept
	{
		if (this != &Other)
		{
			State = std::move(Other.State);
			Inline = std::move(Other.Inline);
			Other.Inline.reset();
		}
		return *this;
	}
	explicit TFutureBase(std::shared_ptr<FState> InState) : State(std::move(InState)) {}
	template <typename... ArgTypes>
	explicit TFutureBase(FInlineTag, ArgTypes&&... Args) { Inline.emplace(std::forward<ArgTypes>(Args)...); }

	const FStored& GetValue() const { return Inline.has_value() ? *Inline : *State->Value; }
	// A future made ready gets its shared state only when something continues from it or shares it.
	void EnsureState()
	{
		if (Inline.has_value())
		{
			State = std::make_shared<FState>();
			State->Value.emplace(std::move(*Inline));
			Inline.reset();
		}
	}

	template <typename ResultType, typename F>
	TFuture<ResultType> ChainImpl(F&& Body);

	std::shared_ptr<FState> State;
	// The value of a future made ready, without a state of its own.
	std::optional<FStored> Inline;
	template <typename> friend class TFuture;
	template <typename> friend class TSharedFuture;
	template <typename U, typename... ArgTypes> friend TFuture<U> MakeFulfilledFuture(ArgTypes&&... Args);
};

template <typename T>
class TPromise
{
	using FState = UE::Core::Private::TFutureState<T>;

public:
	TPromise() : State(std::make_shared<FState>()) {}
	TPromise(TPromise&& Other) noexcept = default;
	TPromise& operator=(TPromise&& Other) noexcept
	{
		if (this != &Other)
		{
			Abandon();
			State = std::move(Other.State);
			bFutureRetrieved = Other.bFutureRetrieved;
		}
		return *this;
	}
	TPromise(const TPromise&) = delete;
	TPromise& operator=(const TPromise&) = delete;
	~TPromise() { Abandon(); }

	TFuture<T> GetFuture()
	{
		check(State && !bFutureRetrieved);
		bFutureRetrieved = true;
		return TFuture<T>(State);
	}
	bool IsSet() const { return State && State->Value.has_value(); }

	template <typename... ArgTypes>
	void SetValue(ArgTypes&&... Args)
	{
		check(State);
		// Hold the state: a continuation may destroy this promise.
		const std::shared_ptr<FState> Keep = State;
		Keep->Fulfil(std::forward<ArgTypes>(Args)...);
	}
	template <typename... ArgTypes>
	void EmplaceValue(ArgTypes&&... Args) { SetValue(std::forward<ArgTypes>(Args)...); }

private:
	void Abandon()
	{
		if (State && !State->Value.has_value())
		{
			State->bBroken = true;
			++UE::Core::Private::BrokenPromiseCounter();
		}
		State.reset();
	}

	std::shared_ptr<FState> State;
	bool bFutureRetrieved = false;
};

template <typename T>
class TFuture : public TFutureBase<T>
{
	using Base = TFutureBase<T>;
	using FState = typename Base::FState;

public:
	TFuture() = default;
	TFuture(TFuture&&) noexcept = default;
	TFuture& operator=(TFuture&&) noexcept = default;
	TFuture(const TFuture&) = delete;
	TFuture& operator=(const TFuture&) = delete;

	// The value of a ready future.
	const UE::Core::Private::TStored<T>& Get() const
	{
		check(this->IsReady());
		return this->GetValue();
	}
	UE::Core::Private::TStored<T> Consume()
	{
		check(this->IsReady());
		if (this->Inline.has_value())
		{
			UE::Core::Private::TStored<T> Out = std::move(*this->Inline);
			this->Inline.reset();
			return Out;
		}
		UE::Core::Private::TStored<T> Out = std::move(*this->State->Value);
		this->State.reset();
		return Out;
	}
	void Reset()
	{
		this->State.reset();
		this->Inline.reset();
	}
	TSharedFuture<T> Share()
	{
		this->EnsureState();
		return TSharedFuture<T>(std::move(this->State));
	}

	// Continuation given the ready future; returns the future of its result.
	template <typename F>
	auto Then(F&& Continuation)
	{
		using ResultType = std::invoke_result_t<F, TFuture<T>>;
		return this->template ChainImpl<ResultType>([Fn = std::forward<F>(Continuation)](const std::shared_ptr<FState>& Ready) mutable
		{
			return Fn(TFuture<T>(Ready));
		});
	}

private:
	explicit TFuture(std::shared_ptr<FState> InState) : Base(std::move(InState)) {}
	template <typename... ArgTypes>
	explicit TFuture(typename Base::FInlineTag Tag, ArgTypes&&... Args) : Base(Tag, std::forward<ArgTypes>(Args)...) {}
	template <typename> friend class TPromise;
	template <typename> friend class TFutureBase;
	template <typename> friend class TSharedFuture;
	template <typename U, typename... ArgTypes> friend TFuture<U> MakeFulfilledFuture(ArgTypes&&... Args);
};

// A future that several holders may read and continue from.
template <typename T>
class TSharedFuture : public TFutureBase<T>
{
	using Base = TFutureBase<T>;
	using FState = typename Base::FState;

public:
	TSharedFuture() = default;
	const UE::Core::Private::TStored<T>& Get() const
	{
		check(this->IsReady());
		return this->GetValue();
	}

private:
	explicit TSharedFuture(std::shared_ptr<FState> InState) : Base(std::move(InState)) {}
	template <typename> friend class TFuture;
};

template <typename T>
template <typename ResultType, typename F>
TFuture<ResultType> TFutureBase<T>::ChainImpl(F&& Body)
{
	EnsureState();
	check(State);
	auto Promise = std::make_shared<TPromise<ResultType>>();
	TFuture<ResultType> Result = Promise->GetFuture();
	// Weak: the state owns this continuation, and a promise that is never kept must not leak.
	std::weak_ptr<FState> WeakSource = State;
	State->OnReady([Promise, WeakSource, Fn = std::forward<F>(Body)]() mutable
	{
		const std::shared_ptr<FState> Source = WeakSource.lock();
		check(Source);
		if constexpr (std::is_void_v<ResultType>)
		{
			Fn(Source);
			Promise->SetValue();
		}
		else
		{
			Promise->SetValue(Fn(Source));
		}
	});
	return Result;
}

template <typename T, typename... ArgTypes>
TPromise<T> MakeFulfilledPromise(ArgTypes&&... Args)
{
	TPromise<T> Promise;
	Promise.SetValue(std::forward<ArgTypes>(Args)...);
	return Promise;
}

// Ready at once, and without a shared state until something continues from it.
template <typename T, typename... ArgTypes>
TFuture<T> MakeFulfilledFuture(ArgTypes&&... Args)
{
	return TFuture<T>(typename TFuture<T>::FInlineTag(), std::forward<ArgTypes>(Args)...);
}

// Completes when every future has; the results keep the order of the input. Completes at once
// for an empty array.
template <typename T>
TFuture<TArray<T>> WhenAll(TArray<TFuture<T>>&& Futures)
{
	struct FGather
	{
		TPromise<TArray<T>> Promise;
		std::vector<std::optional<T>> Results;
		int32 Remaining = 0;
	};
	auto Gather = std::make_shared<FGather>();
	TFuture<TArray<T>> Result = Gather->Promise.GetFuture();
	Gather->Results.resize(static_cast<size_t>(Futures.Num()));
	Gather->Remaining = Futures.Num();
	auto Finish = [Gather]
	{
		TArray<T> Out;
		Out.Reserve(static_cast<int32>(Gather->Results.size()));
		for (std::optional<T>& Item : Gather->Results)
		{
			Out.Add(std::move(*Item));
		}
		Gather->Promise.SetValue(std::move(Out));
	};
	if (Gather->Remaining == 0)
	{
		Finish();
		return Result;
	}
	for (int32 Index = 0; Index < Futures.Num(); ++Index)
	{
		Futures[Index].Next([Gather, Index, Finish](const T& Value)
		{
			Gather->Results[static_cast<size_t>(Index)].emplace(Value);
			if (--Gather->Remaining == 0)
			{
				Finish();
			}
		});
	}
	return Result;
}
