#pragma once

#include "CoreMinimal.h"

namespace UE::FieldNotification
{
	// One field-notifying member of a class: its name and its index in the class's declared order
	// (a subclass's fields are numbered after its base's). Invalid when default-constructed.
	class FFieldId
	{
	public:
		FFieldId() = default;
		FFieldId(FName InFieldName, int32 InIndex) : FieldName(InFieldName), FieldIndex(InIndex) {}

		bool IsValid() const { return FieldIndex != INDEX_NONE && !FieldName.IsNone(); }
		const FName& GetName() const { return FieldName; }
		int32 GetIndex() const { return FieldIndex; }

		friend bool operator==(const FFieldId& A, const FFieldId& B) { return A.FieldIndex == B.FieldIndex && A.FieldName == B.FieldName; }
		friend uint32 GetTypeHash(const FFieldId& Id) { return HashCombine(GetTypeHash(Id.FieldName), GetTypeHash(Id.FieldIndex)); }

	private:
		FName FieldName;
		int32 FieldIndex = INDEX_NONE;
	};
}
