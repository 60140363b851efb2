/*
 * Answers questions about a key by looking up its details in the shared key table, and reads keys
 * from config text. A key without a table row is invalid and fails every category test.
 */
#include "InputCoreTypes.h"

IMPLEMENT_USTRUCT(FKey, "/Script/InputCore")
{
	Builder.Property("KeyName", &FKey::KeyName);
}

bool FKey::IsValid() const
{
	return EKeys::GetKeyDetails(*this) != nullptr;
}

bool FKey::IsGamepadKey() const
{
	const FKeyDetails* Details = EKeys::GetKeyDetails(*this);
	// Details is null for an unknown key, so it has to be tested before the flag; the tests below
	// follow the same pattern.
	return Details && Details->HasFlag(EKeyFlags::GamepadKey);
}

bool FKey::IsMouseButton() const
{
	const FKeyDetails* Details = EKeys::GetKeyDetails(*this);
	return Details && Details->HasFlag(EKeyFlags::MouseButton);
}

bool FKey::IsTouch() const
{
	const FKeyDetails* Details = EKeys::GetKeyDetails(*this);
	return Details && Details->HasFlag(EKeyFlags::Touch);
}

bool FKey::IsAxis1D() const
{
	const FKeyDetails* Details = EKeys::GetKeyDetails(*this);
	return Details && Details->HasFlag(EKeyFlags::Axis1D);
}

// Accepts a bare or quoted name and the structure form. Value is written only on success, so a
// refused text leaves the caller's key as it was.
bool TPropertyTypeTraits<FKey>::ImportText(const FString& Text, FKey& Value)
{
	FString Name = UE::CoreUObject::Private::UnquoteText(Text.TrimStartAndEnd());
	if (Name.StartsWith("("))
	{
		// The structure form, "(KeyName=SpaceBar)".
		TArray<FString> Items;
		FString Field;
		// Exactly one field is allowed. Split puts the text before "=" in Field and the rest in
		// Name, replacing the structure text: "(KeyName=SpaceBar)" gives "KeyName" and "SpaceBar".
		if (!UE::CoreUObject::Private::SplitStructText(Name, Items) || Items.Num() != 1 || !Items[0].Split("=", &Field, &Name) || Field.TrimStartAndEnd() != "KeyName")
		{
			return false;
		}
		Name = UE::CoreUObject::Private::UnquoteText(Name.TrimStartAndEnd());
	}
	// No name is a valid way to write no key, so this succeeds, while an unknown name below fails.
	if (Name.IsEmpty() || Name == "None")
	{
		Value = EKeys::Invalid;
		return true;
	}
	const FKeyDetails* Details = EKeys::GetKeyDetails(FKey(FName(Name)));
	if (!Details)
	{
		return false;
	}
	// Taken from the table row, so the result is the registered key and not one built from the
	// text.
	Value = Details->Key;
	return true;
}
