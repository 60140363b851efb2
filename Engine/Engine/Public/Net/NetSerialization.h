#pragma once

#include "CoreUObject.h"
#include "Misc/DateTime.h"
#include "Serialization/Archive.h"

#include <type_traits>

// How remote-function arguments travel. Processes share no objects: every argument is written
// into bytes by the sender and read back into the receiver's own values.
//
// Built in: integers, floats, bool, FString, FName, FDateTime, TArray of any of these (TArray<uint8> as
// its bytes), and references to objects every process loads (assets, classes), sent by
// path. A structure travels through its own operator<<, written with these:
//   friend FArchive& operator<<(FArchive& Ar, FMyParams& Params)
//   {
//       return Ar << Params.Definition << Params.Profile << Params.MaxPlayers;
//   }
namespace UE::Net
{
	// Writes Object's path (empty for null); reads a path and loads the receiver's own object of
	// it. A path that names no loadable object of ExpectedClass sets the archive's error flag, so
	// the call is dropped rather than run with a null the sender never meant.
	void SerializeObjectReference(FArchive& Ar, UObject*& Object, const UClass* ExpectedClass);
}

// The archive's type is tested first so that other streams never look at T (it may be incomplete).
template <typename TArchive, typename T>
	requires std::is_base_of_v<FArchive, TArchive> && std::is_base_of_v<UObject, T>
FArchive& operator<<(TArchive& Ar, T*& Object)
{
	UObject* Base = Object;
	UE::Net::SerializeObjectReference(Ar, Base, T::StaticClass());
	if (Ar.IsLoading())
	{
		Object = Ar.IsError() ? nullptr : static_cast<T*>(Base);
	}
	return Ar;
}

template <typename TArchive, typename T>
	requires std::is_base_of_v<FArchive, TArchive> && std::is_base_of_v<UObject, T>
FArchive& operator<<(TArchive& Ar, TObjectPtr<T>& Object)
{
	T* Raw = Object.Get();
	static_cast<FArchive&>(Ar) << Raw;
	if (Ar.IsLoading())
	{
		Object = Raw;
	}
	return Ar;
}
