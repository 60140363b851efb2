/*
 * Lets an archive report how many bytes are left, and moves bools, strings and names through one
 * operator each for loading and saving. A name travels as a string, and a string as an int32 count
 * followed by that many bytes. A failed read sets the archive's error state, which loading code
 * tests before it uses what it read.
 */
#include "Serialization/Archive.h"

#include "UObject/NameTypes.h"

#include <cstring>

int64 FArchive::RemainingBytes()
{
	const int64 Size = TotalSize();
	if (Size == INDEX_NONE)
	{
		return INDEX_NONE;
	}
	const int64 Position = Tell();
	return Position >= Size ? 0 : Size - Position;
}

FArchive& operator<<(FArchive& Ar, bool& Value)
{
	uint32 Stored = Value ? 1u : 0u;
	Ar << Stored;
	if (Ar.IsLoading())
	{
		if (Stored > 1)
		{
			Ar.SetError();
		}
		Value = !Ar.IsError() && Stored == 1;
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& Value)
{
	if (Ar.IsLoading())
	{
		int32 Count = 0;
		Ar << Count;
		Value.Empty();
		if (Ar.IsError() || Count == 0)
		{
			return Ar;
		}
		const int64 Remaining = Ar.RemainingBytes();
		// Only UTF-8 strings are written by this layer; a negative (wide) count is malformed.
		if (Count < 0 || (Remaining != INDEX_NONE && Count > Remaining))
		{
			Ar.SetError();
			return Ar;
		}
		// Count is already checked against the bytes left, where known, so a corrupt count cannot
		// ask for a huge buffer.
		std::string Text(static_cast<size_t>(Count), '\0');
		Ar.Serialize(Text.data(), Count);
		if (Ar.IsError())
		{
			return Ar;
		}
		// The count includes the terminator; stop at the first NUL whatever the bytes say.
		Text.resize(std::strlen(Text.c_str()));
		Value = FString(std::move(Text));
		return Ar;
	}
	const std::string& Text = Value.ToStdString();
	// "abc" gives 4, while an empty string is a bare 0.
	int32 Count = Text.empty() ? 0 : static_cast<int32>(Text.size()) + 1;
	Ar << Count;
	if (Count > 0)
	{
		Ar.Serialize(const_cast<char*>(Text.c_str()), Count);
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FName& Value)
{
	FString Text = Ar.IsLoading() ? FString() : Value.ToString();
	Ar << Text;
	if (Ar.IsLoading())
	{
		Value = Ar.IsError() ? FName() : FName(Text);
	}
	return Ar;
}
