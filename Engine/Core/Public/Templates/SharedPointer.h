/*
 * Adds engine-style calls to the standard smart pointers by deriving from them, so both styles
 * share one reference count. TSharedPtr may be null, TSharedRef checks for null when built from a
 * pointer, and TWeakPtr watches without owning until Pin turns it into a TSharedPtr. The helper
 * functions take std::shared_ptr parameters, so they accept either owning wrapper.
 */
#pragma once

#include "HAL/CoreTypes.h"
#include "HAL/Hash.h"

#include <memory>
#include <utility>

// Shared ownership with the engine's interface over std::shared_ptr.
template <typename T> class TSharedRef;
template <typename T> class TWeakPtr;

template <typename T>
class TSharedPtr : public std::shared_ptr<T>
{
	using Base = std::shared_ptr<T>;

public:
	using Base::Base;
	TSharedPtr() = default;
	// Inherited constructors leave out the base's own copy and move, so these two let results of
	// standard calls such as lock() convert back.
	TSharedPtr(const Base& Other) : Base(Other) {}
	TSharedPtr(Base&& Other) : Base(std::move(Other)) {}
	template <typename Y>
	TSharedPtr(const std::shared_ptr<Y>& Other) : Base(Other) {}
	template <typename Y>
	TSharedPtr(std::shared_ptr<Y>&& Other) : Base(std::move(Other)) {}

	bool IsValid() const { return this->get() != nullptr; }
	T* Get() const { return this->get(); }
	void Reset() { this->reset(); }
	// Defined further down, where TSharedRef is a complete type.
	TSharedRef<T> ToSharedRef() const;
	// A snapshot: other threads may change the count at once. A null pointer gives 0.
	int32 GetSharedReferenceCount() const { return static_cast<int32>(this->use_count()); }
};

// A shared pointer that is never null by contract.
template <typename T>
class TSharedRef : public std::shared_ptr<T>
{
	using Base = std::shared_ptr<T>;

public:
	TSharedRef(const Base& Other) : Base(Other) { check(this->get()); }
	TSharedRef(Base&& Other) : Base(std::move(Other)) { check(this->get()); }
	template <typename Y>
	TSharedRef(const std::shared_ptr<Y>& Other) : Base(Other) { check(this->get()); }

	// Constant, resting on the null check in the constructors.
	bool IsValid() const { return true; }
	T* Get() const { return this->get(); }
	T& operator*() const { return *this->get(); }
	TSharedPtr<T> ToSharedPtr() const { return TSharedPtr<T>(static_cast<const Base&>(*this)); }
	operator TSharedPtr<T>() const { return TSharedPtr<T>(static_cast<const Base&>(*this)); }
};

// Calling this on a null pointer fails the check in the TSharedRef constructor.
template <typename T>
TSharedRef<T> TSharedPtr<T>::ToSharedRef() const
{
	return TSharedRef<T>(static_cast<const Base&>(*this));
}

template <typename T>
class TWeakPtr : public std::weak_ptr<T>
{
	using Base = std::weak_ptr<T>;

public:
	using Base::Base;
	TWeakPtr() = default;
	template <typename Y>
	TWeakPtr(const std::shared_ptr<Y>& Other) : Base(Other) {}
	TWeakPtr(const std::weak_ptr<T>& Other) : Base(Other) {}
	TWeakPtr(std::weak_ptr<T>&& Other) : Base(std::move(Other)) {}

	// Takes ownership in one atomic step, or gives null if the object is gone. Test the result
	// instead of calling IsValid first, since the last owner may let go in between.
	TSharedPtr<T> Pin() const { return TSharedPtr<T>(this->lock()); }
	bool IsValid() const { return !this->expired(); }
	void Reset() { this->reset(); }
};

template <typename T>
class TSharedFromThis : public std::enable_shared_from_this<T>
{
public:
	// The object must already be owned by a shared pointer; otherwise shared_from_this throws
	// std::bad_weak_ptr. That rules out calls from T's constructor.
	TSharedRef<T> AsShared() { return TSharedRef<T>(this->shared_from_this()); }
	TSharedRef<const T> AsShared() const { return TSharedRef<const T>(this->shared_from_this()); }
	// Without an owner this gives an empty weak pointer instead of throwing.
	TWeakPtr<T> AsWeak() { return TWeakPtr<T>(this->weak_from_this()); }
};

template <typename T, typename... ArgTypes>
TSharedRef<T> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<T>(std::make_shared<T>(std::forward<ArgTypes>(Args)...));
}

// Takes over a raw pointer made with new. Wrap each object once: a second call would start a
// separate count and delete it twice.
template <typename T, typename... ArgTypes>
TSharedRef<T> MakeShareable(T* Object)
{
	return TSharedRef<T>(std::shared_ptr<T>(Object));
}

// No runtime type check: the caller must know that the object really is a To. Null stays null.
template <typename To, typename From>
TSharedPtr<To> StaticCastSharedPtr(const std::shared_ptr<From>& Pointer)
{
	return TSharedPtr<To>(std::static_pointer_cast<To>(Pointer));
}

template <typename To, typename From>
TSharedRef<To> StaticCastSharedRef(const std::shared_ptr<From>& Pointer)
{
	return TSharedRef<To>(std::static_pointer_cast<To>(Pointer));
}

// Hashes the address, in line with the equality of std::shared_ptr, not the object's contents.
template <typename T>
uint32 GetTypeHash(const TSharedPtr<T>& Pointer)
{
	return GetTypeHash(Pointer.get());
}

template <typename T>
using TUniquePtr = std::unique_ptr<T>;

template <typename T, typename... ArgTypes>
TUniquePtr<T> MakeUnique(ArgTypes&&... Args)
{
	return std::make_unique<T>(std::forward<ArgTypes>(Args)...);
}
