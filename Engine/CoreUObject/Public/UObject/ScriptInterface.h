#pragma once

#include "UObject/ObjectPtr.h"

#include <type_traits>

// An object reached through one of its native interfaces: the object, held strongly like a
// TObjectPtr field, and that object's interface pointer. Null interface when the object does not
// implement InterfaceType.
template <typename InterfaceType>
class TScriptInterface
{
public:
	TScriptInterface() = default;
	TScriptInterface(std::nullptr_t) {}
	template <typename ObjectType>
		requires std::is_base_of_v<UObject, ObjectType>
	TScriptInterface(ObjectType* InObject)
		: ObjectPointer(InObject)
		, InterfacePointer(dynamic_cast<InterfaceType*>(static_cast<UObject*>(InObject)))
	{
	}

	UObject* GetObject() const { return ObjectPointer.Get(); }
	InterfaceType* GetInterface() const { return InterfacePointer; }
	// Replaces the object and looks its interface up again.
	void SetObject(UObject* InObject)
	{
		ObjectPointer = InObject;
		InterfacePointer = dynamic_cast<InterfaceType*>(InObject);
	}
	void SetInterface(InterfaceType* InInterface) { InterfacePointer = InInterface; }

	InterfaceType* operator->() const { return InterfacePointer; }
	InterfaceType& operator*() const { return *InterfacePointer; }
	explicit operator bool() const { return InterfacePointer != nullptr; }

	friend bool operator==(const TScriptInterface& A, const TScriptInterface& B)
	{
		return A.ObjectPointer == B.ObjectPointer && A.InterfacePointer == B.InterfacePointer;
	}
	friend uint32 GetTypeHash(const TScriptInterface& S) { return GetTypeHash(S.ObjectPointer); }

private:
	TObjectPtr<UObject> ObjectPointer;
	InterfaceType* InterfacePointer = nullptr;
};
