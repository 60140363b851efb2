#pragma once

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/SoftObjectPath.h"

#include <type_traits>

class UClass;

namespace UE::CoreUObject::Private
{
	// Loads the path and checks the object is an ExpectedClass; null with a Warning otherwise.
	UObject* LoadSoftObject(const FSoftObjectPath& Path, const UClass* ExpectedClass);
	// The registered class at "/Script/Pkg.Name" if it is an ExpectedClass; bWarn logs why not.
	UClass* ResolveSoftClass(const FSoftObjectPath& Path, const UClass* ExpectedClass, bool bWarn);
}

// Weak, text-based reference to an object of class T (typically an asset): holds only the path,
// so it never keeps anything loaded. Usable in config and asset properties.
template <typename T>
class TSoftObjectPtr
{
public:
	TSoftObjectPtr() = default;
	TSoftObjectPtr(std::nullptr_t) {}
	TSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	explicit TSoftObjectPtr(const FString& PathText) : Path(PathText) {}
	TSoftObjectPtr(const T* Object)
	{
		if (Object)
		{
			Path = FSoftObjectPath(static_cast<const UObject*>(Object));
		}
	}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TSoftObjectPtr(const TSoftObjectPtr<U>& Other) : Path(Other.ToSoftObjectPath()) {}

	// The object when it is already loaded (or registered) and valid, else null; never loads.
	T* Get() const { return Cast<T>(Path.ResolveObject()); }
	// Loads the object if needed; null, with a Warning line, when the path does not load or the
	// object is not a T. A null pointer gives null without a line.
	T* LoadSynchronous() const
	{
		return Path.IsNull() ? nullptr : static_cast<T*>(UE::CoreUObject::Private::LoadSoftObject(Path, T::StaticClass()));
	}

	bool IsNull() const { return Path.IsNull(); }
	// Loaded and valid now.
	bool IsValid() const { return Get() != nullptr; }
	// Names an object that is not loaded (yet).
	bool IsPending() const { return !IsNull() && !IsValid(); }
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	const FString& ToString() const { return Path.ToString(); }
	FString GetLongPackageName() const { return Path.GetLongPackageName(); }
	FString GetAssetName() const { return Path.GetAssetName(); }
	void Reset() { Path.Reset(); }
	T* operator->() const { return Get(); }
	explicit operator bool() const { return IsValid(); }

	friend bool operator==(const TSoftObjectPtr& A, const TSoftObjectPtr& B) { return A.Path == B.Path; }
	friend uint32 GetTypeHash(const TSoftObjectPtr& P) { return GetTypeHash(P.Path); }

private:
	FSoftObjectPath Path;
};

// Text reference to a class, "/Script/Pkg.ClassName", limited to T and its subclasses.
template <typename T>
class TSoftClassPtr
{
public:
	TSoftClassPtr() = default;
	TSoftClassPtr(std::nullptr_t) {}
	TSoftClassPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	explicit TSoftClassPtr(const FString& PathText) : Path(PathText) {}
	TSoftClassPtr(const UClass* Class)
	{
		if (Class)
		{
			Path = FSoftObjectPath(Class->GetPathName());
		}
	}

	// The class when it is registered and is a T, else null.
	UClass* Get() const { return UE::CoreUObject::Private::ResolveSoftClass(Path, T::StaticClass(), false); }
	// As Get, with a Warning line when a non-null path does not resolve to a T.
	UClass* LoadSynchronous() const { return Path.IsNull() ? nullptr : UE::CoreUObject::Private::ResolveSoftClass(Path, T::StaticClass(), true); }

	bool IsNull() const { return Path.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	const FString& ToString() const { return Path.ToString(); }
	void Reset() { Path.Reset(); }
	explicit operator bool() const { return IsValid(); }

	friend bool operator==(const TSoftClassPtr& A, const TSoftClassPtr& B) { return A.Path == B.Path; }
	friend uint32 GetTypeHash(const TSoftClassPtr& P) { return GetTypeHash(P.Path); }

private:
	FSoftObjectPath Path;
};

// Both import from the same text as FSoftObjectPath ("None" or "" for null).
template <typename T>
struct TPropertyTypeTraits<TSoftObjectPtr<T>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "TSoftObjectPtr"; }
	static bool ImportText(const FString& Text, TSoftObjectPtr<T>& Value)
	{
		FSoftObjectPath Parsed;
		if (!FSoftObjectPath::TryParse(Text, Parsed))
		{
			return false;
		}
		Value = TSoftObjectPtr<T>(Parsed);
		return true;
	}
	static FString ExportText(const TSoftObjectPtr<T>& Value) { return TPropertyTypeTraits<FSoftObjectPath>::ExportText(Value.ToSoftObjectPath()); }
};

template <typename T>
struct TPropertyTypeTraits<TSoftClassPtr<T>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "TSoftClassPtr"; }
	static bool ImportText(const FString& Text, TSoftClassPtr<T>& Value)
	{
		FSoftObjectPath Parsed;
		if (!FSoftObjectPath::TryParse(Text, Parsed))
		{
			return false;
		}
		Value = TSoftClassPtr<T>(Parsed);
		return true;
	}
	static FString ExportText(const TSoftClassPtr<T>& Value) { return TPropertyTypeTraits<FSoftObjectPath>::ExportText(Value.ToSoftObjectPath()); }
};
