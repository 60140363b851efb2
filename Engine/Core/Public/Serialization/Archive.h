#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/CoreTypes.h"

#include <type_traits>

class FName;

// Binary archive: one operator<< both writes (saving) and reads (loading). Values are stored in
// the machine's byte order; bool takes four bytes; an FString is its int32 length including the
// terminator, then the UTF-8 bytes and a NUL (length 0 for the empty string); a TArray is its
// int32 count, then the elements.
//
// Loading never trusts the bytes: a read past the end, a negative or oversized count, or a
// malformed value sets the error flag and yields zero or empty values. Once in error every
// further read yields zero too, so a caller may read a whole record and check IsError once.
class FArchive
{
public:
	virtual ~FArchive() = default;

	// Moves Num raw bytes between Data and the archive.
	virtual void Serialize(void* Data, int64 Num) = 0;
	// Position and size in bytes; INDEX_NONE where the archive has none.
	virtual int64 Tell() { return INDEX_NONE; }
	virtual int64 TotalSize() { return INDEX_NONE; }
	virtual void Seek(int64 Position) {}
	bool AtEnd() { const int64 Size = TotalSize(); return Size != INDEX_NONE && Tell() >= Size; }

	bool IsLoading() const { return bIsLoading; }
	bool IsSaving() const { return bIsSaving; }
	bool IsPersistent() const { return bIsPersistent; }
	bool IsError() const { return bError; }
	void SetError() { bError = true; }
	void ClearError() { bError = false; }

	// Bytes left to read, or INDEX_NONE when the archive does not know its size.
	int64 RemainingBytes();

protected:
	void SetIsLoading(bool bLoading) { bIsLoading = bLoading; bIsSaving = !bLoading; }
	void SetIsPersistent(bool bPersistent) { bIsPersistent = bPersistent; }

private:
	bool bIsLoading = false;
	bool bIsSaving = false;
	bool bIsPersistent = false;
	bool bError = false;
};

namespace UE::Core::Private
{
	template <typename T>
	inline constexpr bool TIsArchiveScalar = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
}

template <typename T>
	requires UE::Core::Private::TIsArchiveScalar<T>
FArchive& operator<<(FArchive& Ar, T& Value)
{
	Ar.Serialize(&Value, sizeof(T));
	return Ar;
}

FArchive& operator<<(FArchive& Ar, bool& Value);
FArchive& operator<<(FArchive& Ar, FString& Value);
FArchive& operator<<(FArchive& Ar, FName& Value);

template <typename T>
FArchive& operator<<(FArchive& Ar, TArray<T>& Array)
{
	int32 Count = Array.Num();
	Ar << Count;
	if (Ar.IsLoading())
	{
		Array.Reset();
		// Every element takes at least one byte, so a count beyond what is left is malformed.
		const int64 Remaining = Ar.RemainingBytes();
		if (Ar.IsError() || Count < 0 || (Remaining != INDEX_NONE && Count > Remaining))
		{
			Ar.SetError();
			return Ar;
		}
		if constexpr (UE::Core::Private::TIsArchiveScalar<T>)
		{
			Array.SetNum(Count);
			Ar.Serialize(Array.GetData(), static_cast<int64>(Count) * static_cast<int64>(sizeof(T)));
			if (Ar.IsError())
			{
				Array.Reset();
			}
		}
		else
		{
			Array.Reserve(Count);
			for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
			{
				Ar << Array.Emplace_GetRef();
			}
			if (Ar.IsError())
			{
				Array.Reset();
			}
		}
	}
	else if constexpr (UE::Core::Private::TIsArchiveScalar<T>)
	{
		Ar.Serialize(Array.GetData(), static_cast<int64>(Count) * static_cast<int64>(sizeof(T)));
	}
	else
	{
		for (T& Item : Array)
		{
			Ar << Item;
		}
	}
	return Ar;
}
