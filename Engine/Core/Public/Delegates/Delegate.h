/*
 * Stores callbacks and calls them later without keeping their target objects alive. A single-cast
 * delegate holds one shared binding that pairs a callable with a liveness record; the Create
 * functions build it, and Execute and ExecuteIfBound test liveness before calling. A multicast
 * delegate keeps a list of such delegates under unique handles and puts off erasing entries while
 * a broadcast runs. The dynamic form wraps a multicast delegate and keeps a second list from
 * object and function name to handle, so both lists must change together. The macros at the end
 * turn declarations into aliases of these templates.
 */
#pragma once

#include "Containers/Array.h"
#include "HAL/CoreTypes.h"
#include "UObject/NameTypes.h"

#include <any>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class UObject;

// What a delegate knows of an object it is bound to: the object layer clears Object when the
// object is freed and sets bGarbage when it is marked for destruction.
struct FObjectLifetime
{
	// A plain pointer that owns nothing; null counts as dead even while something still holds this
	// record.
	UObject* Object = nullptr;
	bool bGarbage = false;

	bool IsAlive() const { return Object && !bGarbage; }
};

// Provided by the object layer.
std::shared_ptr<FObjectLifetime> GetObjectLifetime(const UObject* Object);
// The reflected function of that name, stored as std::function<R(UObject*, Args...)>; null when
// the class has none.
const std::any* FindReflectedFunction(const UObject* Object, const FName& FunctionName);

// Names one listener of a multicast delegate. All lists draw from the same counter, so a handle
// from one list matches nothing in another. Zero means no listener.
class FDelegateHandle
{
public:
	enum EGenerateNewHandleType { GenerateNewHandle };

	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType) : Id(NextId()) {}

	bool IsValid() const { return Id != 0; }
	// Forgets the number only; the listener stays registered until it is removed by a copy of the
	// handle or by its object.
	void Reset() { Id = 0; }
	friend bool operator==(const FDelegateHandle& A, const FDelegateHandle& B) { return A.Id == B.Id; }
	friend uint32 GetTypeHash(const FDelegateHandle& H) { return GetTypeHash(H.Id); }

private:
	// Counts up before returning, so the first handle is 1 and 0 stays free as the invalid value.
	// The counter has no locking of its own.
	static uint64 NextId()
	{
		static uint64 Counter = 0;
		return ++Counter;
	}
	uint64 Id = 0;
};

namespace UE::Delegates::Private
{
	// Liveness of what a binding targets: nothing (always alive), an object, or a shared pointer.
	struct FTarget
	{
		// Weak, so a binding never prolongs the life of the record.
		std::weak_ptr<FObjectLifetime> Object;
		// Set for shared-pointer targets; when empty there is nothing to test and the target
		// counts as alive.
		std::function<bool()> Alive;
		// Used for comparison only and never dereferenced, so it may hold the address of an object
		// that is already gone.
		const void* Identity = nullptr;
		// An empty or expired weak pointer cannot tell "object gone" from "never had an object".
		// Without this flag a freed object would fall through to the always-alive answer.
		bool bHasObject = false;

		bool IsAlive() const
		{
			if (bHasObject)
			{
				// The record may be gone, or may outlive its object, so both the lock and the
				// record's own state are tested.
				const std::shared_ptr<FObjectLifetime> Lifetime = Object.lock();
				return Lifetime && Lifetime->IsAlive();
			}
			return !Alive || Alive();
		}
	};

	template <typename UserClass>
	FTarget MakeObjectTarget(UserClass* Object)
	{
		FTarget Target;
		Target.bHasObject = true;
		// Converts to UObject before erasing the type: with several base classes the derived
		// address can differ, and comparisons elsewhere use the UObject address.
		Target.Identity = static_cast<const void*>(static_cast<const UObject*>(Object));
		Target.Object = GetObjectLifetime(static_cast<const UObject*>(Object));
		return Target;
	}
}

// Only the function-signature form below is defined, so any other argument leaves an incomplete
// type.
template <typename Signature>
class TDelegate;

// Single-cast delegate. A binding to an object, a weak lambda or a shared pointer is weak: once
// the target is gone or no longer valid the delegate counts as unbound and is never called.
template <typename RetType, typename... ParamTypes>
class TDelegate<RetType(ParamTypes...)>
{
	using FTarget = UE::Delegates::Private::FTarget;
	// The callable lives in the same allocation as its target: one allocation per binding.
	struct FBinding
	{
		explicit FBinding(FTarget&& InTarget) : Target(std::move(InTarget)) {}
		virtual ~FBinding() = default;
		// Does not look at Target; callers must have tested liveness first.
		virtual RetType Call(ParamTypes... Params) const = 0;
		FTarget Target;
		FName FunctionName;
	};
	template <typename FunctorType>
	struct TBinding final : FBinding
	{
		template <typename F>
		TBinding(F&& InFunctor, FTarget&& InTarget) : FBinding(std::move(InTarget)), Functor(std::forward<F>(InFunctor)) {}
		RetType Call(ParamTypes... Params) const override { return Functor(std::forward<ParamTypes>(Params)...); }
		// Lambdas with mutable state are called through a const binding, as std::function does.
		mutable FunctorType Functor;
	};

public:
	using FFuncType = RetType(ParamTypes...);

	TDelegate() = default;

	// Has no target, so it stays bound until replaced or unbound. Whatever the functor captures by
	// pointer or reference must outlive it.
	template <typename FunctorType>
	static TDelegate CreateLambda(FunctorType&& Functor)
	{
		return Make(std::forward<FunctorType>(Functor), FTarget());
	}
	// Vars are copied into the binding and passed after the call's own parameters:
	// CreateStatic(&F, 7) executed with 1 calls F(1, 7). The copies are const inside the closure,
	// so F cannot take them by non-const reference.
	template <typename FunctorType, typename... VarTypes>
	static TDelegate CreateStatic(FunctorType Function, VarTypes... Vars)
	{
		return Make([Function, Vars...](ParamTypes... Params) -> RetType { return Function(std::forward<ParamTypes>(Params)..., Vars...); }, FTarget());
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateUObject(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		// A null object gives an unbound delegate, so callers may bind without testing first.
		if (!Object)
		{
			return TDelegate();
		}
		FTarget Target = UE::Delegates::Private::MakeObjectTarget(Object);
		// Capturing the plain pointer is enough because the execute functions consult Target
		// before the closure runs.
		return Make([Object, Method, Vars...](ParamTypes... Params) -> RetType { return std::invoke(Method, Object, std::forward<ParamTypes>(Params)..., Vars...); }, std::move(Target));
	}
	template <typename UserClass, typename FunctorType>
	static TDelegate CreateWeakLambda(UserClass* Object, FunctorType&& Functor)
	{
		if (!Object)
		{
			return TDelegate();
		}
		FTarget Target;
		// Decided at compile time, since only UObject types have a lifetime record to watch.
		// UserClass must be a complete type here.
		if constexpr (std::is_base_of_v<UObject, std::remove_const_t<UserClass>>)
		{
			Target = UE::Delegates::Private::MakeObjectTarget(Object);
		}
		else
		{
			Target.Identity = Object;
		}
		return Make(std::forward<FunctorType>(Functor), std::move(Target));
	}
	// The functor should not capture a strong pointer to Object: the binding would then keep its
	// own target alive and Weak would never expire. Nothing pins the object during the call
	// either, unlike CreateSP.
	template <typename UserClass, typename FunctorType>
	static TDelegate CreateSPLambda(const std::shared_ptr<UserClass>& Object, FunctorType&& Functor)
	{
		FTarget Target;
		std::weak_ptr<UserClass> Weak = Object;
		Target.Identity = Object.get();
		Target.Alive = [Weak] { return !Weak.expired(); };
		return Make(std::forward<FunctorType>(Functor), std::move(Target));
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(const std::shared_ptr<UserClass>& Object, MethodType Method, VarTypes... Vars)
	{
		std::weak_ptr<UserClass> Weak = Object;
		FTarget Target;
		Target.Identity = Object.get();
		Target.Alive = [Weak] { return !Weak.expired(); };
		return Make([Weak, Method, Vars...](ParamTypes... Params) -> RetType
		{
			// Holds a reference for the whole call, so the object survives even if the method
			// drops the last outside one.
			const std::shared_ptr<UserClass> Pinned = Weak.lock();
			return std::invoke(Method, Pinned.get(), std::forward<ParamTypes>(Params)..., Vars...);
		}, std::move(Target));
	}
	// For callers that have only a plain pointer, such as this; Object must be non-null and its
	// class must offer AsShared().
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateSP(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		return CreateSP(Object->AsShared(), Method, Vars...);
	}
	// Tracks no lifetime, so the owner must unbind before Object is destroyed. The identity is
	// still recorded, which lets RemoveAll(Object) find the listener.
	template <typename UserClass, typename MethodType, typename... VarTypes>
	static TDelegate CreateRaw(UserClass* Object, MethodType Method, VarTypes... Vars)
	{
		FTarget Target;
		Target.Identity = Object;
		return Make([Object, Method, Vars...](ParamTypes... Params) -> RetType { return std::invoke(Method, Object, std::forward<ParamTypes>(Params)..., Vars...); }, std::move(Target));
	}
	// Binds the object's reflected function of that name; unbound when it has none of this signature.
	template <typename UserClass>
	static TDelegate CreateUFunction(UserClass* Object, const FName& FunctionName)
	{
		using FReflected = std::function<RetType(UObject*, ParamTypes...)>;
		UObject* AsObject = Object;
		const std::any* Found = AsObject ? FindReflectedFunction(AsObject, FunctionName) : nullptr;
		// The pointer form of any_cast gives null instead of throwing when the stored type
		// differs. The match is exact: a function stored with an int32 parameter does not bind to
		// a float signature.
		const FReflected* Function = Found ? std::any_cast<FReflected>(Found) : nullptr;
		if (!Function)
		{
			return TDelegate();
		}
		FTarget Target = UE::Delegates::Private::MakeObjectTarget(AsObject);
		// Copies the std::function into the closure, so later calls do not depend on the entry
		// that was looked up.
		TDelegate Result = Make([AsObject, Call = *Function](ParamTypes... Params) -> RetType { return Call(AsObject, std::forward<ParamTypes>(Params)...); }, std::move(Target));
		const_cast<FBinding*>(Result.Binding.get())->FunctionName = FunctionName;
		return Result;
	}

	// Each Bind function builds a new delegate and assigns it over the old one. A null object
	// therefore leaves this delegate unbound rather than keeping its earlier binding.
	template <typename... Args> void BindLambda(Args&&... A) { *this = CreateLambda(std::forward<Args>(A)...); }
	template <typename... Args> void BindStatic(Args&&... A) { *this = CreateStatic(std::forward<Args>(A)...); }
	template <typename... Args> void BindUObject(Args&&... A) { *this = CreateUObject(std::forward<Args>(A)...); }
	template <typename... Args> void BindWeakLambda(Args&&... A) { *this = CreateWeakLambda(std::forward<Args>(A)...); }
	template <typename... Args> void BindSP(Args&&... A) { *this = CreateSP(std::forward<Args>(A)...); }
	template <typename... Args> void BindSPLambda(Args&&... A) { *this = CreateSPLambda(std::forward<Args>(A)...); }
	template <typename... Args> void BindRaw(Args&&... A) { *this = CreateRaw(std::forward<Args>(A)...); }
	template <typename... Args> void BindUFunction(Args&&... A) { *this = CreateUFunction(std::forward<Args>(A)...); }

	bool IsBound() const { return Binding && Binding->Target.IsAlive(); }
	// Compares addresses without testing liveness, so a dead target still matches and can be
	// cleaned up. Plain lambdas and static functions have a null identity, so a null Object
	// matches them.
	bool IsBoundToObject(const void* Object) const { return Binding && Binding->Target.Identity == Object; }
	// Only CreateUFunction records a name; other bindings return a default-constructed FName.
	FName GetFunctionName() const { return Binding ? Binding->FunctionName : NAME_None; }
	// Drops this delegate's reference only; copies keep the shared binding and stay bound.
	void Unbind() { Binding.reset(); }

	// The caller must know the delegate is bound, since there is no return value to fall back on;
	// otherwise the check stops the process.
	RetType Execute(ParamTypes... Params) const
	{
		check(IsBound());
		// Keep the binding alive even if the call rebinds or clears this delegate.
		const std::shared_ptr<const FBinding> Keep = Binding;
		return Keep->Call(std::forward<ParamTypes>(Params)...);
	}
	// Calls the delegate when bound; answers whether it did.
	bool ExecuteIfBound(ParamTypes... Params) const
	{
		if (!IsBound())
		{
			return false;
		}
		const std::shared_ptr<const FBinding> Keep = Binding;
		// Any return value is discarded; use Execute when the result matters.
		Keep->Call(std::forward<ParamTypes>(Params)...);
		return true;
	}

	// Equal when both share one binding or both have none. Binding the same function twice gives
	// two unequal delegates; copying one gives equal ones.
	friend bool operator==(const TDelegate& A, const TDelegate& B) { return A.Binding == B.Binding; }

private:
	// Decaying the type stores the functor by value: an lvalue is copied, an rvalue is moved.
	template <typename F>
	static TDelegate Make(F&& Function, FTarget Target)
	{
		TDelegate Result;
		Result.Binding = std::make_shared<const TBinding<std::decay_t<F>>>(std::forward<F>(Function), std::move(Target));
		return Result;
	}

	// Copying a delegate copies only this pointer, so copies also share any mutable state of the
	// lambda.
	std::shared_ptr<const FBinding> Binding;
};

template <typename Signature>
class TMulticastDelegate;

// Multicast delegate. Broadcasting is re-entrant: a listener added during a broadcast is first
// called by the next broadcast; a listener removed during a broadcast is not called afterwards,
// even by that broadcast.
template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	// Refuses an unbound delegate and returns an invalid handle, so adding for a null or dead
	// object has no effect.
	FDelegateHandle Add(FDelegate Delegate)
	{
		if (!Delegate.IsBound())
		{
			return FDelegateHandle();
		}
		FDelegateHandle Handle(FDelegateHandle::GenerateNewHandle);
		Entries.push_back(FEntry{Handle, std::move(Delegate), false});
		return Handle;
	}
	// The Add functions below build a delegate and pass it to Add. Keep the handle for lambdas and
	// static functions, as they have no object for RemoveAll to match.
	template <typename... Args> FDelegateHandle AddLambda(Args&&... A) { return Add(FDelegate::CreateLambda(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddStatic(Args&&... A) { return Add(FDelegate::CreateStatic(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddUObject(Args&&... A) { return Add(FDelegate::CreateUObject(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddWeakLambda(Args&&... A) { return Add(FDelegate::CreateWeakLambda(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddSP(Args&&... A) { return Add(FDelegate::CreateSP(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddSPLambda(Args&&... A) { return Add(FDelegate::CreateSPLambda(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddRaw(Args&&... A) { return Add(FDelegate::CreateRaw(std::forward<Args>(A)...)); }
	template <typename... Args> FDelegateHandle AddUFunction(Args&&... A) { return Add(FDelegate::CreateUFunction(std::forward<Args>(A)...)); }

	// An invalid, unknown or already removed handle gives false; no entry ever holds the invalid
	// handle.
	bool Remove(const FDelegateHandle& Handle)
	{
		for (FEntry& Entry : Entries)
		{
			if (!Entry.bRemoved && Entry.Handle == Handle)
			{
				MarkRemoved(Entry);
				// Must return at once: MarkRemoved may have erased the entry, which invalidates
				// both the reference and the loop.
				return true;
			}
		}
		return false;
	}
	// Removes every listener bound to that object; returns how many.
	int32 RemoveAll(const void* Object)
	{
		int32 Removed = 0;
		for (FEntry& Entry : Entries)
		{
			if (!Entry.bRemoved && Entry.Delegate.IsBoundToObject(Object))
			{
				// Sets the flag directly instead of calling MarkRemoved, which could erase from
				// the vector being walked. One compaction follows the loop.
				Entry.bRemoved = true;
				++Removed;
			}
		}
		if (Removed > 0)
		{
			CompactWhenIdle();
		}
		return Removed;
	}
	// During a broadcast this only marks the entries, so the listeners not yet reached are
	// skipped.
	void Clear()
	{
		for (FEntry& Entry : Entries)
		{
			Entry.bRemoved = true;
		}
		CompactWhenIdle();
	}
	bool IsBound() const
	{
		for (const FEntry& Entry : Entries)
		{
			if (!Entry.bRemoved && Entry.Delegate.IsBound())
			{
				return true;
			}
		}
		return false;
	}
	bool IsBoundToObject(const void* Object) const
	{
		for (const FEntry& Entry : Entries)
		{
			if (!Entry.bRemoved && Entry.Delegate.IsBoundToObject(Object))
			{
				return true;
			}
		}
		return false;
	}
	// Leaves out entries whose target has died, though they still occupy the list.
	int32 NumBound() const
	{
		int32 N = 0;
		for (const FEntry& Entry : Entries)
		{
			N += (!Entry.bRemoved && Entry.Delegate.IsBound()) ? 1 : 0;
		}
		return N;
	}

	// The multicast delegate must outlive the broadcast, because its depth is updated after the
	// last listener returns.
	void Broadcast(ParamTypes... Params) const
	{
		TMulticastDelegate* Self = const_cast<TMulticastDelegate*>(this);
		++Self->BroadcastDepth;
		// Fixed before the first call: with three entries, one added by a listener lands at index
		// 3 and is not reached by this loop.
		const size_t Count = Entries.size();
		for (size_t Index = 0; Index < Count && Index < Entries.size(); ++Index)
		{
			if (Entries[Index].bRemoved)
			{
				continue;
			}
			// Copy: a listener may add entries and so move the array.
			const FDelegate Delegate = Entries[Index].Delegate;
			// Passes the parameters without forwarding them; a move would leave later listeners
			// with emptied values.
			Delegate.ExecuteIfBound(Params...);
		}
		// Only the outermost broadcast compacts. A nested one takes the depth from 2 to 1 and
		// leaves the entries in place for the loop still walking them.
		if (--Self->BroadcastDepth == 0 && Self->bNeedsCompaction)
		{
			Self->Compact();
		}
	}

private:
	struct FEntry
	{
		FDelegateHandle Handle;
		FDelegate Delegate;
		bool bRemoved = false;
	};

	void MarkRemoved(FEntry& Entry)
	{
		Entry.bRemoved = true;
		CompactWhenIdle();
	}
	// Removed entries stay in place while a broadcast walks them; never compact inside a loop over Entries.
	void CompactWhenIdle()
	{
		if (BroadcastDepth > 0)
		{
			bNeedsCompaction = true;
		}
		else
		{
			Compact();
		}
	}
	void Compact()
	{
		// Keeps the order of the remaining entries, so listeners are still called in the order
		// they were added.
		std::erase_if(Entries, [](const FEntry& Entry) { return Entry.bRemoved; });
		bNeedsCompaction = false;
	}

	std::vector<FEntry> Entries;
	// Number of broadcasts now running, nested ones included; above zero, no entry may be erased.
	int32 BroadcastDepth = 0;
	bool bNeedsCompaction = false;
};

// Blueprint-assignable multicast delegate: listeners are object functions, identified by object
// and function name, and held weakly. Broadcasting follows the multicast rules above.
template <typename... ParamTypes>
class TDynamicMulticastDelegate
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	template <typename UserClass, typename MethodType>
	void __Internal_AddDynamic(UserClass* Object, MethodType Method, const char* FunctionName)
	{
		const FName Name = ShortFunctionName(FunctionName);
		// Binding the same object and function twice is ignored, so a broadcast calls it once.
		if (!Object || __Internal_IsAlreadyBound(Object, Name))
		{
			return;
		}
		Add(Object, Name, FDelegate::CreateUObject(Object, Method));
	}
	template <typename UserClass, typename MethodType>
	void __Internal_AddUniqueDynamic(UserClass* Object, MethodType Method, const char* FunctionName)
	{
		// Plain adding already rejects duplicates, so both spellings behave alike.
		__Internal_AddDynamic(Object, Method, FunctionName);
	}
	// The method pointer is unused, since matching goes by name; it is accepted so that the macros
	// can pass the same arguments everywhere.
	template <typename UserClass, typename MethodType>
	void __Internal_RemoveDynamic(UserClass* Object, MethodType, const char* FunctionName)
	{
		const FName Name = ShortFunctionName(FunctionName);
		const void* Identity = static_cast<const void*>(static_cast<const UObject*>(Object));
		RemoveWhere([&](const FListener& L) { return L.Object == Identity && L.FunctionName == Name; });
	}
	template <typename UserClass, typename MethodType>
	bool __Internal_IsAlreadyBound(UserClass* Object, MethodType, const char* FunctionName) const
	{
		return __Internal_IsAlreadyBound(Object, ShortFunctionName(FunctionName));
	}
	template <typename UserClass>
	bool __Internal_IsAlreadyBound(UserClass* Object, const FName& FunctionName) const
	{
		const void* Identity = static_cast<const void*>(static_cast<const UObject*>(Object));
		return Listeners.ContainsByPredicate([&](const FListener& L) { return L.Object == Identity && L.FunctionName == FunctionName; });
	}
	// Binds a reflected function by name, as Blueprints do.
	template <typename UserClass>
	void AddUFunction(UserClass* Object, const FName& FunctionName)
	{
		if (!Object || __Internal_IsAlreadyBound(Object, FunctionName))
		{
			return;
		}
		// When the class has no such function of this signature the result is unbound, and Add
		// drops it without listing it.
		Add(Object, FunctionName, FDelegate::CreateUFunction(Object, FunctionName));
	}
	// Object must be the UObject address, as that is what the listeners store.
	void RemoveAll(const void* Object)
	{
		RemoveWhere([&](const FListener& L) { return L.Object == Object; });
	}
	void Clear()
	{
		Listeners.Reset();
		Invocation.Clear();
	}
	bool IsBound() const { return Invocation.IsBound(); }
	void Broadcast(ParamTypes... Params) const { Invocation.Broadcast(Params...); }

private:
	struct FListener
	{
		const void* Object;
		FName FunctionName;
		FDelegateHandle Handle;
	};
	static FName ShortFunctionName(const char* Qualified)
	{
		// "&UFoo::HandleBar" binds the function named "HandleBar".
		FString Text(Qualified);
		// For "&UFoo::HandleBar" the last "::" is at index 5, so the name starts at 7. Without a
		// "::" only the "&" is stripped.
		int32 At = Text.Find("::", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		return FName(*(At == INDEX_NONE ? Text.Replace("&", "") : Text.Mid(At + 2)));
	}
	template <typename UserClass>
	void Add(UserClass* Object, const FName& FunctionName, FDelegate Delegate)
	{
		// Tested before either list is touched, so a listener is never recorded without a valid
		// handle.
		if (!Delegate.IsBound())
		{
			return;
		}
		const FDelegateHandle Handle = Invocation.Add(std::move(Delegate));
		Listeners.Add(FListener{static_cast<const void*>(static_cast<const UObject*>(Object)), FunctionName, Handle});
	}
	// Removes only the matching listeners, so a removal during a broadcast spares the others.
	template <typename Predicate>
	void RemoveWhere(Predicate Matches)
	{
		// Disconnects by handle while the listener records still exist, then drops the records;
		// the other order would lose the handles.
		for (const FListener& L : Listeners)
		{
			if (Matches(L))
			{
				Invocation.Remove(L.Handle);
			}
		}
		Listeners.RemoveAll(Matches);
	}

	TArray<FListener> Listeners;
	TMulticastDelegate<void(ParamTypes...)> Invocation;
};

// Stringises the method as written at the call site, so AddDynamic(this, &UFoo::HandleBar) also
// passes "&UFoo::HandleBar". Adding and removing therefore agree on the name.
#define AddDynamic(UserObject, FuncName) __Internal_AddDynamic(UserObject, FuncName, #FuncName)
#define AddUniqueDynamic(UserObject, FuncName) __Internal_AddUniqueDynamic(UserObject, FuncName, #FuncName)
#define RemoveDynamic(UserObject, FuncName) __Internal_RemoveDynamic(UserObject, FuncName, #FuncName)
#define IsAlreadyBound(UserObject, FuncName) __Internal_IsAlreadyBound(UserObject, FuncName, #FuncName)

// Declaration macros in the engine's spelling.
#define FUNC_DECLARE_DELEGATE(Name, Ret, ...) using Name = TDelegate<Ret(__VA_ARGS__)>;
// With no parameter types the argument list is empty and the alias becomes
// TMulticastDelegate<void()>.
#define FUNC_DECLARE_MULTICAST_DELEGATE(Name, ...) using Name = TMulticastDelegate<void(__VA_ARGS__)>;
#define FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name, ...) using Name = TDynamicMulticastDelegate<__VA_ARGS__>;

// Each type is one macro argument, so a type containing a comma, such as a two-argument template,
// needs an alias first.
#define DECLARE_DELEGATE(Name) FUNC_DECLARE_DELEGATE(Name, void)
#define DECLARE_DELEGATE_OneParam(Name, T1) FUNC_DECLARE_DELEGATE(Name, void, T1)
#define DECLARE_DELEGATE_TwoParams(Name, T1, T2) FUNC_DECLARE_DELEGATE(Name, void, T1, T2)
#define DECLARE_DELEGATE_ThreeParams(Name, T1, T2, T3) FUNC_DECLARE_DELEGATE(Name, void, T1, T2, T3)
#define DECLARE_DELEGATE_FourParams(Name, T1, T2, T3, T4) FUNC_DECLARE_DELEGATE(Name, void, T1, T2, T3, T4)
#define DECLARE_DELEGATE_RetVal(Ret, Name) FUNC_DECLARE_DELEGATE(Name, Ret)
#define DECLARE_DELEGATE_RetVal_OneParam(Ret, Name, T1) FUNC_DECLARE_DELEGATE(Name, Ret, T1)
#define DECLARE_DELEGATE_RetVal_TwoParams(Ret, Name, T1, T2) FUNC_DECLARE_DELEGATE(Name, Ret, T1, T2)
#define DECLARE_DELEGATE_RetVal_ThreeParams(Ret, Name, T1, T2, T3) FUNC_DECLARE_DELEGATE(Name, Ret, T1, T2, T3)

#define DECLARE_MULTICAST_DELEGATE(Name) FUNC_DECLARE_MULTICAST_DELEGATE(Name)
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, T1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, T1)
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, T1, T2) FUNC_DECLARE_MULTICAST_DELEGATE(Name, T1, T2)
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, T1, T2, T3) FUNC_DECLARE_MULTICAST_DELEGATE(Name, T1, T2, T3)
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, T1, T2, T3, T4) FUNC_DECLARE_MULTICAST_DELEGATE(Name, T1, T2, T3, T4)

#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name)
// The parameter names N1 to N4 are accepted for the declaration style and dropped; only the types
// reach the template.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name, T1)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name, T1, T2)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name, T1, T2, T3)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name, T1, T2, T3, T4)
