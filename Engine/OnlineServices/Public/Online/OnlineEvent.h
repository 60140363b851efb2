#pragma once

#include "Online/OnlineAsyncOpHandle.h"

#include <memory>
#include <vector>

namespace UE::Online
{
	namespace Private
	{
		class FOnlineEventListenersBase
		{
		public:
			virtual ~FOnlineEventListenersBase() = default;
			virtual void Remove(uint64 Id) = 0;
			virtual bool Contains(uint64 Id) const = 0;
		};

		// The listeners of one event. Broadcasting is re-entrant: a listener added during a
		// broadcast is first called by the next one, a listener removed during a broadcast is not
		// called afterwards, not even by that broadcast.
		template <typename... ParamTypes>
		class TOnlineEventListeners final : public FOnlineEventListenersBase, public std::enable_shared_from_this<TOnlineEventListeners<ParamTypes...>>
		{
		public:
			using FDelegate = TDelegate<void(ParamTypes...)>;

			uint64 Add(FDelegate Delegate)
			{
				const uint64 Id = ++NextId;
				Entries.push_back(FEntry{Id, std::move(Delegate), false});
				return Id;
			}

			void Remove(uint64 Id) override
			{
				for (FEntry& Entry : Entries)
				{
					if (Entry.Id == Id && !Entry.bRemoved)
					{
						Entry.bRemoved = true;
						Entry.Delegate.Unbind();
						bNeedsCompaction = true;
					}
				}
				if (Depth == 0)
				{
					Compact();
				}
			}

			bool Contains(uint64 Id) const override
			{
				for (const FEntry& Entry : Entries)
				{
					if (Entry.Id == Id && !Entry.bRemoved)
					{
						return true;
					}
				}
				return false;
			}

			int32 Num() const
			{
				int32 Count = 0;
				for (const FEntry& Entry : Entries)
				{
					Count += Entry.bRemoved ? 0 : 1;
				}
				return Count;
			}

			void Broadcast(ParamTypes... Params)
			{
				// A listener may destroy the event's owner; keep the list alive until we are done.
				const std::shared_ptr<TOnlineEventListeners> Keep = this->shared_from_this();
				++Depth;
				const size_t Count = Entries.size();
				for (size_t Index = 0; Index < Count; ++Index)
				{
					if (Entries[Index].bRemoved)
					{
						continue;
					}
					// Copy: a listener may add entries and so move the array.
					const FDelegate Delegate = Entries[Index].Delegate;
					Delegate.ExecuteIfBound(Params...);
				}
				if (--Depth == 0 && bNeedsCompaction)
				{
					Compact();
				}
			}

		private:
			struct FEntry
			{
				uint64 Id;
				FDelegate Delegate;
				bool bRemoved;
			};

			void Compact()
			{
				std::erase_if(Entries, [](const FEntry& Entry) { return Entry.bRemoved; });
				bNeedsCompaction = false;
			}

			std::vector<FEntry> Entries;
			uint64 NextId = 0;
			int32 Depth = 0;
			bool bNeedsCompaction = false;
		};
	}

	// A subscription to an online event. Move-only; the listener is removed when Unbind is called
	// or the handle is destroyed (also in the middle of a broadcast: it is not called again).
	class FOnlineEventDelegateHandle
	{
	public:
		FOnlineEventDelegateHandle() = default;
		FOnlineEventDelegateHandle(std::weak_ptr<Private::FOnlineEventListenersBase> InOwner, uint64 InId)
			: Owner(std::move(InOwner))
			, Id(InId)
		{
		}
		FOnlineEventDelegateHandle(FOnlineEventDelegateHandle&& Other) noexcept
			: Owner(std::move(Other.Owner))
			, Id(Other.Id)
		{
			Other.Id = 0;
		}
		FOnlineEventDelegateHandle& operator=(FOnlineEventDelegateHandle&& Other) noexcept
		{
			if (this != &Other)
			{
				Unbind();
				Owner = std::move(Other.Owner);
				Id = Other.Id;
				Other.Id = 0;
			}
			return *this;
		}
		FOnlineEventDelegateHandle(const FOnlineEventDelegateHandle&) = delete;
		FOnlineEventDelegateHandle& operator=(const FOnlineEventDelegateHandle&) = delete;
		~FOnlineEventDelegateHandle() { Unbind(); }

		void Unbind()
		{
			if (Id != 0)
			{
				if (const std::shared_ptr<Private::FOnlineEventListenersBase> Listeners = Owner.lock())
				{
					Listeners->Remove(Id);
				}
			}
			Owner.reset();
			Id = 0;
		}

		// True while the subscription exists and so does its event.
		bool IsValid() const
		{
			const std::shared_ptr<Private::FOnlineEventListenersBase> Listeners = Owner.lock();
			return Id != 0 && Listeners && Listeners->Contains(Id);
		}

	private:
		std::weak_ptr<Private::FOnlineEventListenersBase> Owner;
		uint64 Id = 0;
	};

	template <typename Signature>
	class TOnlineEvent;

	// The subscribing side of an online event, as the interfaces hand it out. Listeners run on the
	// game thread when the services raise the event; extra arguments given to Add are passed after
	// the event's own. Bindings to engine objects and shared pointers are weak.
	template <typename... ParamTypes>
	class TOnlineEvent<void(ParamTypes...)>
	{
	public:
		using FDelegate = TDelegate<void(ParamTypes...)>;
		using FListeners = Private::TOnlineEventListeners<ParamTypes...>;

		explicit TOnlineEvent(std::shared_ptr<FListeners> InListeners) : Listeners(std::move(InListeners)) {}

		// An unbound delegate is refused: the handle comes back empty.
		FOnlineEventDelegateHandle Add(FDelegate Delegate) const
		{
			if (!Listeners || !Delegate.IsBound())
			{
				return FOnlineEventDelegateHandle();
			}
			const uint64 Id = Listeners->Add(std::move(Delegate));
			return FOnlineEventDelegateHandle(std::weak_ptr<Private::FOnlineEventListenersBase>(Listeners), Id);
		}

		template <typename FunctorType>
			requires std::is_invocable_v<std::decay_t<FunctorType>&, ParamTypes...>
		FOnlineEventDelegateHandle Add(FunctorType&& Functor) const
		{
			return Add(FDelegate::CreateLambda(Private::MakeCopyableFunctor(std::forward<FunctorType>(Functor))));
		}

		template <typename UserClass, typename MethodType, typename... VarTypes>
		FOnlineEventDelegateHandle Add(UserClass* Object, MethodType&& Method, VarTypes&&... Vars) const
		{
			return Add(Private::MakeObjectDelegate<FDelegate>(Object, std::forward<MethodType>(Method), std::forward<VarTypes>(Vars)...));
		}

		template <typename UserClass, typename MethodType, typename... VarTypes>
		FOnlineEventDelegateHandle Add(const std::shared_ptr<UserClass>& Object, MethodType&& Method, VarTypes&&... Vars) const
		{
			return Add(Private::MakeSharedDelegate<FDelegate>(Object, std::forward<MethodType>(Method), std::forward<VarTypes>(Vars)...));
		}

		int32 NumListeners() const { return Listeners ? Listeners->Num() : 0; }

	protected:
		std::shared_ptr<FListeners> Listeners;
	};

	template <typename Signature>
	class TOnlineEventCallable;

	// The raising side, held by the services.
	template <typename... ParamTypes>
	class TOnlineEventCallable<void(ParamTypes...)> : public TOnlineEvent<void(ParamTypes...)>
	{
		using Base = TOnlineEvent<void(ParamTypes...)>;

	public:
		TOnlineEventCallable() : Base(std::make_shared<typename Base::FListeners>()) {}

		void Broadcast(ParamTypes... Params) const { this->Listeners->Broadcast(Params...); }
		// The subscribing view handed out by an interface.
		TOnlineEvent<void(ParamTypes...)> AsEvent() const { return Base(this->Listeners); }
	};
}
