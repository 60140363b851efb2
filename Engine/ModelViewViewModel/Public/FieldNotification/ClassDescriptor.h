#pragma once

#include "FieldNotification/FieldId.h"

#include <initializer_list>

namespace UE::FieldNotification
{
	// Every field-notifying field of one class, in index order: its base's first.
	class FClassDescriptor
	{
	public:
		FClassDescriptor() = default;
		FClassDescriptor(const FClassDescriptor& Base, std::initializer_list<FFieldId> OwnFields);

		const TArray<FFieldId>& GetFields() const { return Fields; }
		int32 Num() const { return Fields.Num(); }
		// Invalid for an index out of range.
		FFieldId GetField(int32 Index) const { return Fields.IsValidIndex(Index) ? Fields[Index] : FFieldId(); }
		// Invalid for a name the class does not notify.
		FFieldId GetField(const FName& FieldName) const;
		// True when the id names a field of this class at its own index.
		bool Contains(const FFieldId& FieldId) const { return FieldId.IsValid() && Fields.IsValidIndex(FieldId.GetIndex()) && Fields[FieldId.GetIndex()] == FieldId; }

	private:
		TArray<FFieldId> Fields;
	};
}
