/*
 * Builds a class's field list by putting its own fields after those of its base, and finds fields
 * by name.
 */
#include "FieldNotification/ClassDescriptor.h"

namespace UE::FieldNotification
{
	FClassDescriptor::FClassDescriptor(const FClassDescriptor& Base, std::initializer_list<FFieldId> OwnFields) : Fields(Base.Fields)
	{
		Fields.Append(OwnFields);
		for (int32 Index = 0; Index < Fields.Num(); ++Index)
		{
			// After two base fields the first own field must carry index 2, since lookups use the
			// index as array position.
			checkf(Fields[Index].GetIndex() == Index, "field-notification ids must follow the declared order");
		}
	}

	FFieldId FClassDescriptor::GetField(const FName& FieldName) const
	{
		const FFieldId* Found = Fields.FindByPredicate([&FieldName](const FFieldId& Field) { return Field.GetName() == FieldName; });
		return Found ? *Found : FFieldId();
	}
}
