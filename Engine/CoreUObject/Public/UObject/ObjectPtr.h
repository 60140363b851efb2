/*
 * Provides the pointer types that hold engine objects. TObjectPtr counts itself on the object
 * through AddStrongRef and ReleaseStrongRef, and TStrongObjectPtr wraps one for use outside
 * reflected fields. TWeakObjectPtr takes no count: it shares the object's FObjectLifetime block,
 * which outlives the object and tells whether it is still there. Object.h includes this header at
 * its end, once UObject is complete, because the inline code here calls UObject's members.
 */
#pragma once

#include "UObject/Object.h"

#include <type_traits>

// Strong reference to an object: keeps it from being freed. Use for reflected fields and
// containers of objects. Comparable and hashable like a raw pointer.
template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* Object) : Ptr(Object)
	{
		if (Ptr)
		{
			// AsObject reinterprets the pointer instead of converting it, which is right only when
			// the UObject part sits at offset zero. This check proves that while T is a complete
			// type.
			checkf(static_cast<UObject*>(Ptr) == reinterpret_cast<UObject*>(Ptr), "UObject must be the first base");
			UE::CoreUObject::Private::AddStrongRef(AsObject());
		}
	}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TObjectPtr(const TObjectPtr<U>& Other) : TObjectPtr(static_cast<T*>(Other.Get())) {}
	TObjectPtr(const TObjectPtr& Other) : Ptr(Other.Ptr)
	{
		if (Ptr)
		{
			UE::CoreUObject::Private::AddStrongRef(AsObject());
		}
	}
	// The reference changes hands without touching the count; clearing Other keeps its destructor
	// from releasing it a second time.
	TObjectPtr(TObjectPtr&& Other) noexcept : Ptr(Other.Ptr) { Other.Ptr = nullptr; }
	~TObjectPtr() { Release(); }

	TObjectPtr& operator=(const TObjectPtr& Other)
	{
		if (Ptr != Other.Ptr)
		{
			// Copy references the new object first, then takes the old pointer in the swap and
			// releases it when it leaves scope.
			TObjectPtr Copy(Other);
			Swap(Copy);
		}
		return *this;
	}
	TObjectPtr& operator=(TObjectPtr&& Other) noexcept
	{
		// Without this test a self-move would release the object and leave the pointer null.
		if (this != &Other)
		{
			Release();
			Ptr = Other.Ptr;
			Other.Ptr = nullptr;
		}
		return *this;
	}
	TObjectPtr& operator=(T* Object)
	{
		if (Ptr != Object)
		{
			TObjectPtr Copy(Object);
			Swap(Copy);
		}
		return *this;
	}
	TObjectPtr& operator=(std::nullptr_t)
	{
		Release();
		return *this;
	}

	T* Get() const { return Ptr; }
	operator T*() const { return Ptr; }
	T* operator->() const { return Ptr; }
	T& operator*() const { return *Ptr; }
	// Tests for null only. An object marked as garbage still answers true here, so use
	// IsValid(Pointer) where that matters.
	explicit operator bool() const { return Ptr != nullptr; }
	void Reset() { Release(); }

	friend bool operator==(const TObjectPtr& A, const TObjectPtr& B) { return A.Ptr == B.Ptr; }
	// Both spellings, so a plain T* compares without ambiguity against the built-in operator.
	friend bool operator==(const TObjectPtr& A, T* B) { return A.Ptr == B; }
	friend bool operator==(const TObjectPtr& A, const T* B) { return A.Ptr == B; }
	friend bool operator==(const TObjectPtr& A, std::nullptr_t) { return A.Ptr == nullptr; }
	friend uint32 GetTypeHash(const TObjectPtr& P) { return GetTypeHash(static_cast<const void*>(P.Ptr)); }

private:
	// A reinterpret_cast compiles even where T is only forward-declared, which lets such a pointer
	// be destroyed there.
	UObject* AsObject() const { return reinterpret_cast<UObject*>(Ptr); }
	void Swap(TObjectPtr& Other) { std::swap(Ptr, Other.Ptr); }
	void Release()
	{
		if (Ptr)
		{
			UObject* Object = AsObject();
			// Cleared before the release call, so whatever that call sets off finds this pointer
			// already null.
			Ptr = nullptr;
			UE::CoreUObject::Private::ReleaseStrongRef(Object);
		}
	}

	T* Ptr = nullptr;
};

template <typename T>
bool IsValid(const TObjectPtr<T>& Object)
{
	return IsValid(static_cast<const UObject*>(Object.Get()));
}

// Weak reference: never keeps the object alive; Get answers null once the object is freed or
// marked for destruction.
template <typename T>
class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object)
	{
		if (Object)
		{
			// Sharing the block, not the object, is what lets Get be asked after the object has
			// been freed. A null Object leaves Lifetime empty.
			Lifetime = static_cast<const UObject*>(Object)->GetLifetime();
		}
	}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TWeakObjectPtr(const TObjectPtr<U>& Object) : TWeakObjectPtr(static_cast<const T*>(Object.Get())) {}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Lifetime(Other.GetLifetime()) {}

	T* Get(bool bEvenIfGarbage = false) const
	{
		// Empty pointer, freed object and garbage mark are tested in that order. bEvenIfGarbage
		// lifts only the last test, so a freed object gives null either way.
		if (!Lifetime || !Lifetime->Object || (!bEvenIfGarbage && Lifetime->bGarbage))
		{
			return nullptr;
		}
		return static_cast<T*>(Lifetime->Object);
	}
	bool IsValid() const { return Get() != nullptr; }
	// Was set once and its object is gone or marked for destruction.
	bool IsStale() const { return Lifetime && !Lifetime->IsAlive(); }
	// True for a pointer never set or since Reset; one whose object has died is stale instead.
	bool IsExplicitlyNull() const { return !Lifetime; }
	void Reset() { Lifetime.reset(); }
	// Yields null once the object is gone or marked, so test the pointer before using it.
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	explicit operator bool() const { return IsValid(); }
	const std::shared_ptr<FObjectLifetime>& GetLifetime() const { return Lifetime; }

	// Compares lifetime blocks, so a stale pointer equals neither a null one nor a pointer to
	// another object.
	friend bool operator==(const TWeakObjectPtr& A, const TWeakObjectPtr& B) { return A.Lifetime == B.Lifetime; }
	// The block's address does not change when the object dies, so a key already stored in a set
	// or map keeps its hash.
	friend uint32 GetTypeHash(const TWeakObjectPtr& P) { return GetTypeHash(static_cast<const void*>(P.Lifetime.get())); }

private:
	std::shared_ptr<FObjectLifetime> Lifetime;
};

// Strong reference for code outside reflected fields (tests, continuations, non-object owners):
// keeps the object from being freed, like a TObjectPtr field.
template <typename T>
class TStrongObjectPtr
{
public:
	TStrongObjectPtr() = default;
	TStrongObjectPtr(std::nullptr_t) {}
	explicit TStrongObjectPtr(T* Object) : Ptr(Object) {}
	TStrongObjectPtr(const TStrongObjectPtr& Other) = default;
	TStrongObjectPtr(TStrongObjectPtr&& Other) noexcept = default;
	TStrongObjectPtr& operator=(const TStrongObjectPtr& Other) = default;
	TStrongObjectPtr& operator=(TStrongObjectPtr&& Other) noexcept = default;
	~TStrongObjectPtr() = default;

	void Reset(T* Object = nullptr) { Ptr = Object; }
	T* Get() const { return Ptr.Get(); }
	T* operator->() const { return Ptr.Get(); }
	T& operator*() const { return *Ptr.Get(); }
	// The leading :: is needed because this member hides the free IsValid. Unlike operator bool
	// below, it also refuses an object marked as garbage.
	bool IsValid() const { return ::IsValid(static_cast<const UObject*>(Ptr.Get())); }
	explicit operator bool() const { return Ptr.Get() != nullptr; }

	friend bool operator==(const TStrongObjectPtr& A, const TStrongObjectPtr& B) { return A.Ptr == B.Ptr; }
	friend uint32 GetTypeHash(const TStrongObjectPtr& P) { return GetTypeHash(P.Ptr); }

private:
	TObjectPtr<T> Ptr;
};
