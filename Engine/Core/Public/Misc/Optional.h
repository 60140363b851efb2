/*
 * Wraps std::optional so that GetValue, * and -> share one check that a value is present, while
 * Get and GetPtrOrNull also accept an empty optional.
 */
#pragma once

#include "HAL/CoreTypes.h"

#include <optional>
#include <utility>

// Optional value with the engine's interface.
template <typename T>
class TOptional
{
public:
	TOptional() = default;
	TOptional(const T& Value) : Value(Value) {}
	TOptional(T&& Value) : Value(std::move(Value)) {}
	TOptional(std::nullopt_t) {}

	bool IsSet() const { return Value.has_value(); }
	explicit operator bool() const { return IsSet(); }
	T& GetValue() { check(IsSet()); return *Value; }
	const T& GetValue() const { check(IsSet()); return *Value; }
	// Returns a copy, so the result outlives a later Reset; unset with Default 5 gives 5.
	T Get(const T& Default) const { return IsSet() ? *Value : Default; }
	T* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	const T* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }
	T& operator*() { return GetValue(); }
	const T& operator*() const { return GetValue(); }
	T* operator->() { return &GetValue(); }
	const T* operator->() const { return &GetValue(); }
	// Destroys any held value before constructing the new one, so Args must not refer into the old
	// value.
	template <typename... ArgTypes>
	T& Emplace(ArgTypes&&... Args) { return Value.emplace(std::forward<ArgTypes>(Args)...); }
	void Reset() { Value.reset(); }

	// Two unset optionals are equal; an unset one never equals a set one.
	friend bool operator==(const TOptional& A, const TOptional& B) { return A.Value == B.Value; }

private:
	std::optional<T> Value;
};

inline constexpr std::nullopt_t NullOpt = std::nullopt;
