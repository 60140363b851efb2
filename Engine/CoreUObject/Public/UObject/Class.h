#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/PropertyTypes.h"
#include "UObject/RemoteCallSummary.h"
#include "Serialization/Archive.h"

#include <any>
#include <functional>
#include <tuple>
#include <type_traits>

class UObject;
class UClass;

// One reflected field of a class or structure.
struct FProperty
{
	FName Name;
	EPropertyFlags Flags = CPF_None;
	const FPropertyType* Type = nullptr;
	// Address of the field inside its owner (an object or a structure value).
	std::function<void*(void* Owner)> Address;

	bool HasAnyPropertyFlags(EPropertyFlags Test) const { return (Flags & Test) != 0; }
	void* ContainerPtrToValuePtr(void* Owner) const { return Address(Owner); }
	FString ExportText(const void* Owner) const { return Type ? Type->ExportText(Address(const_cast<void*>(Owner))) : FString(); }
	bool ImportText(const FString& Text, void* Owner) const { return Type && Type->ImportText(Text, Address(Owner)); }
};

// A reflected function callable by name. Invoker holds std::function<R(UObject*, Args...)>.
struct FReflectedFunction
{
	FName Name;
	EFunctionFlags Flags = FUNC_None;
	std::any Invoker;
	// Set for functions without parameters, so they can be called by name.
	std::function<void(UObject*)> CallWithoutArguments;
	// Set for remote functions (FUNC_Net): reads the arguments from the archive and runs the
	// body on the object. False, without running it, when the bytes do not read as exactly the
	// function's arguments or the object is not of the class.
	std::function<bool(UObject*, FArchive&)> NetInvoker;
	// Set for remote functions: reads the arguments as NetInvoker does and describes them
	// (UObject/RemoteCallSummary.h) without running anything. False when they do not read.
	std::function<bool(FArchive&, const UE::Net::FArgumentSummaryOptions&, FString&)> NetSummarizer;

	bool HasAnyFunctionFlags(EFunctionFlags Test) const { return (Flags & Test) != 0; }
};

// Common part of classes and structures: a name, a package and ordered properties.
class UStruct
{
public:
	const FName& GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	// "/Script/Module.Name"
	FString GetPathName() const;
	const FName& GetPackageName() const { return Package; }
	const TArray<FProperty>& GetOwnProperties() const { return Properties; }
	// Own and inherited properties, the base's first.
	TArray<const FProperty*> GetProperties() const;
	const FProperty* FindPropertyByName(const FName& PropertyName) const;
	UStruct* GetSuperStruct() const { return Super; }

protected:
	friend struct FReflectionRegistry;
	template <typename T> friend class TClassBuilder;
	template <typename T> friend class TStructBuilder;

	FName Name;
	FName Package;
	UStruct* Super = nullptr;
	TArray<FProperty> Properties;
};

class UScriptStruct : public UStruct
{
public:
	SIZE_T GetStructureSize() const { return Size; }
	// The structure this one derives from (see TStructBuilder::Base); its fields are already
	// among this structure's own properties.
	UScriptStruct* GetBaseStruct() const { return BaseStruct; }
	bool IsChildOf(const UScriptStruct* Other) const
	{
		for (const UScriptStruct* S = this; S; S = S->BaseStruct)
		{
			if (S == Other)
			{
				return true;
			}
		}
		return false;
	}
	std::function<void*()> NewDefault;
	std::function<void(void*)> DeleteValue;

private:
	template <typename T> friend class TStructBuilder;
	friend struct FReflectionRegistry;
	SIZE_T Size = 0;
	UScriptStruct* BaseStruct = nullptr;
};

class UClass : public UStruct
{
public:
	UClass* GetSuperClass() const { return static_cast<UClass*>(Super); }
	bool IsChildOf(const UClass* Base) const;
	template <typename T>
	bool IsChildOf() const { return IsChildOf(T::StaticClass()); }
	bool HasAnyClassFlags(EClassFlags Test) const { return (Flags & Test) != 0; }
	EClassFlags GetClassFlags() const { return Flags; }
	// "Engine" or "Game": the config file configured properties come from.
	const FName& GetConfigName() const { return ConfigName; }
	// "UFoo" for the class named "Foo".
	const FString& GetPrefixCPP() const { return PrefixCPP; }
	FString GetCppName() const { return PrefixCPP + GetName(); }
	// False for abstract classes (CLASS_Abstract or abstract in C++).
	bool CanBeInstantiated() const { return static_cast<bool>(Factory) && !HasAnyClassFlags(CLASS_Abstract); }

	// The class default object of the current process (created on first request, with config);
	// abstract classes have one too, unless they are abstract in C++ (then null).
	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <typename T>
	T* GetDefaultObject() const { return static_cast<T*>(GetDefaultObject(true)); }

	const FReflectedFunction* FindFunctionByName(const FName& FunctionName) const;
	const TArray<FReflectedFunction>& GetOwnFunctions() const { return Functions; }
	// "/Script/Module.Class" config section of this class.
	FString GetConfigSectionName() const;

	static UClass* FindClass(const FString& NameOrPath);
	static const TArray<UClass*>& GetAllClasses();

	std::function<UObject*()> Factory;

private:
	template <typename T> friend class TClassBuilder;
	friend struct FReflectionRegistry;
	EClassFlags Flags = CLASS_None;
	FName ConfigName;
	FString PrefixCPP;
	TArray<FReflectedFunction> Functions;
};

// Classes whose direct base is the given class (or every descendant when recursive), in
// registration order.
void GetDerivedClasses(const UClass* Base, TArray<UClass*>& OutClasses, bool bRecursive = true);

// Reflected enumeration: value names (without the "EFoo::" qualifier) and numbers.
class UEnum
{
public:
	const FName& GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	int32 NumEnums() const { return Entries.Num(); }
	FName GetNameByIndex(int32 Index) const;
	int64 GetValueByIndex(int32 Index) const;
	FString GetNameStringByValue(int64 Value) const;
	// INDEX_NONE when the name is unknown; accepts "Value" and "EFoo::Value", any letter case.
	int64 GetValueByNameString(const FString& ValueName) const;
	// Index of the named value (same forms as above); INDEX_NONE when unknown.
	int32 GetIndexByNameString(const FString& ValueName) const;
	// "/Script/Module.EFoo"
	FString GetPathName() const;
	const FName& GetPackageName() const { return Package; }
	bool IsValidEnumValue(int64 Value) const;

	struct FEntry
	{
		FName Name;
		int64 Value;
	};

private:
	friend struct FReflectionRegistry;
	FName Name;
	FName Package;
	TArray<FEntry> Entries;
};

template <typename T>
struct TEnumRegistration
{
	static UEnum*& Slot()
	{
		static UEnum* Enum = nullptr;
		return Enum;
	}
};

template <typename T>
UEnum* StaticEnum()
{
	return TEnumRegistration<T>::Slot();
}

// A script package, "/Script/OnlineIntegration": what a module registered under that name.
struct FScriptPackage
{
	FName Name;
	TArray<UClass*> Classes;
	TArray<UScriptStruct*> Structs;
	TArray<UEnum*> Enums;
};

const FScriptPackage* FindScriptPackage(const FName& PackageName);

struct FReflectionRegistry
{
	static UClass* RegisterClass(UClass* Class);
	static UScriptStruct* RegisterStruct(UScriptStruct* Struct);
	static UEnum* RegisterEnum(const char* Name, const char* Package, std::initializer_list<UEnum::FEntry> Entries);
	static void SetClassInfo(UClass* Class, const char* CppName, const char* Package, UClass* Super, EClassFlags Flags);
	static void SetStructInfo(UScriptStruct* Struct, const char* CppName, const char* Package, SIZE_T Size);
};

// Collects a class's reflection while it registers.
template <typename T>
class TClassBuilder
{
public:
	explicit TClassBuilder(UClass& InClass) : Class(InClass) {}

	// Configured properties come from this file ("Engine" by default, "Game" ...).
	TClassBuilder& Config(const char* FileName)
	{
		Class.ConfigName = FName(FileName);
		return *this;
	}
	template <typename Owner, typename FieldType>
	TClassBuilder& Property(const char* Name, FieldType Owner::*Member, EPropertyFlags Flags = CPF_None)
	{
		FProperty P;
		P.Name = FName(Name);
		P.Flags = Flags;
		P.Type = GetPropertyType<FieldType>();
		P.Address = [Member](void* Object) -> void* { return &(static_cast<T*>(static_cast<UObject*>(Object))->*Member); };
		Class.Properties.Add(std::move(P));
		return *this;
	}
	template <typename Owner, typename RetType, typename... ArgTypes>
	TClassBuilder& Function(const char* Name, RetType (Owner::*Method)(ArgTypes...), EFunctionFlags Flags = FUNC_None)
	{
		return AddFunction<RetType, ArgTypes...>(Name, Flags, [Method](UObject* Object, ArgTypes... Args) -> RetType
		{
			return (static_cast<T*>(Object)->*Method)(std::forward<ArgTypes>(Args)...);
		});
	}
	template <typename Owner, typename RetType, typename... ArgTypes>
	TClassBuilder& Function(const char* Name, RetType (Owner::*Method)(ArgTypes...) const, EFunctionFlags Flags = FUNC_None)
	{
		return AddFunction<RetType, ArgTypes...>(Name, Flags | FUNC_Const, [Method](UObject* Object, ArgTypes... Args) -> RetType
		{
			return (static_cast<const T*>(Object)->*Method)(std::forward<ArgTypes>(Args)...);
		});
	}

	// A reliable remote function: Flags names its direction (FUNC_NetServer: from the owning
	// client to the server; FUNC_NetClient: from the server to the owning client). Method is the
	// body (the "_Implementation"); each argument is read with operator<<(FArchive&, T&).
	template <typename Owner, typename... ArgTypes>
	TClassBuilder& RemoteFunction(const char* Name, void (Owner::*Method)(ArgTypes...), EFunctionFlags Flags)
	{
		static_assert(std::is_base_of_v<Owner, T>);
		FReflectedFunction Function;
		Function.Name = FName(Name);
		Function.Flags = Flags | FUNC_Net | FUNC_NetReliable;
		Function.NetInvoker = [Method](UObject* Object, FArchive& Ar) -> bool
		{
			T* Target = Cast<T>(Object);
			if (!Target)
			{
				return false;
			}
			std::tuple<std::remove_cvref_t<ArgTypes>...> Arguments;
			if (!ReadRemoteArguments(Ar, Arguments))
			{
				return false;
			}
			std::apply([Target, Method](auto&... Argument) { (Target->*Method)(Argument...); }, Arguments);
			return true;
		};
		Function.NetSummarizer = [](FArchive& Ar, const UE::Net::FArgumentSummaryOptions& Options, FString& OutSummary) -> bool
		{
			std::tuple<std::remove_cvref_t<ArgTypes>...> Arguments;
			if (!ReadRemoteArguments(Ar, Arguments))
			{
				return false;
			}
			OutSummary.Reset();
			bool bFirst = true;
			std::apply([&](const auto&... Argument)
			{
				((OutSummary += (bFirst ? FString() : FString(", ")) + UE::Net::SummarizeArgument(Argument, Options), bFirst = false), ...);
			}, Arguments);
			return true;
		};
		Class.Functions.Add(std::move(Function));
		return *this;
	}

private:
	// Reads a remote call's arguments in order; false unless they take exactly the call's bytes.
	template <typename... ArgTypes>
	static bool ReadRemoteArguments(FArchive& Ar, std::tuple<ArgTypes...>& Arguments)
	{
		std::apply([&Ar](auto&... Argument) { ((Ar << Argument), ...); }, Arguments);
		return !Ar.IsError() && Ar.AtEnd();
	}

	template <typename RetType, typename... ArgTypes, typename F>
	TClassBuilder& AddFunction(const char* Name, EFunctionFlags Flags, F&& Call)
	{
		FReflectedFunction Function;
		Function.Name = FName(Name);
		Function.Flags = Flags;
		std::function<RetType(UObject*, ArgTypes...)> Invoker(std::forward<F>(Call));
		if constexpr (sizeof...(ArgTypes) == 0)
		{
			Function.CallWithoutArguments = [Invoker](UObject* Object) { Invoker(Object); };
		}
		Function.Invoker = std::move(Invoker);
		Class.Functions.Add(std::move(Function));
		return *this;
	}

	UClass& Class;
};

template <typename T>
class TStructBuilder
{
public:
	explicit TStructBuilder(UScriptStruct& InStruct) : Struct(InStruct) {}

	// Owner is T or one of its bases (a field declared in a base structure).
	template <typename Owner, typename FieldType>
		requires std::is_base_of_v<Owner, T>
	TStructBuilder& Property(const char* Name, FieldType Owner::*Member, EPropertyFlags Flags = CPF_None)
	{
		FProperty P;
		P.Name = FName(Name);
		P.Flags = Flags;
		P.Type = GetPropertyType<FieldType>();
		P.Address = [Member](void* Value) -> void* { return &(static_cast<T*>(Value)->*Member); };
		Struct.Properties.Add(std::move(P));
		return *this;
	}
	// Takes over the reflected fields of a base structure (itself DECLARE_USTRUCT), first in order:
	//   IMPLEMENT_USTRUCT(FDerived, "/Script/Pkg") { Builder.Base<FBase>(); Builder.Property(...); }
	template <typename TBase>
		requires std::is_base_of_v<TBase, T>
	TStructBuilder& Base()
	{
		Struct.BaseStruct = TBase::StaticStruct();
		for (const FProperty* Inherited : TBase::StaticStruct()->GetProperties())
		{
			FProperty P = *Inherited;
			P.Address = [Inner = Inherited->Address](void* Value) -> void* { return Inner(static_cast<TBase*>(static_cast<T*>(Value))); };
			Struct.Properties.Add(std::move(P));
		}
		return *this;
	}

private:
	UScriptStruct& Struct;
};

namespace UE::CoreUObject::Private
{
	template <typename T>
	UObject* MakeFactoryObject()
	{
		return new T();
	}
}

// Declares the reflection of an object class; put it first in the class body.
#define DECLARE_UCLASS(TClass, TSuperClass) \
public: \
	using ThisClass = TClass; \
	using Super = TSuperClass; \
	static UClass* StaticClass(); \
	static void StaticRegisterReflection(TClassBuilder<TClass>& Builder); \
private: \
	friend class TClassBuilder<TClass>;

// Defines the class in a package; the block that follows fills the builder:
//   IMPLEMENT_UCLASS(UFoo, "/Script/OnlineIntegration", CLASS_Config) { Builder.Property(...); }
#define IMPLEMENT_UCLASS(TClass, PackageName, ClassFlags) \
	UClass* TClass::StaticClass() \
	{ \
		static UClass* Registered = [] \
		{ \
			UClass* NewClass = new UClass(); \
			FReflectionRegistry::SetClassInfo(NewClass, #TClass, PackageName, TClass::Super::StaticClass(), ClassFlags); \
			if constexpr (!std::is_abstract_v<TClass>) \
			{ \
				NewClass->Factory = &UE::CoreUObject::Private::MakeFactoryObject<TClass>; \
			} \
			TClassBuilder<TClass> Builder(*NewClass); \
			TClass::StaticRegisterReflection(Builder); \
			return FReflectionRegistry::RegisterClass(NewClass); \
		}(); \
		return Registered; \
	} \
	static const UClass* const TClass##_AutoRegister = TClass::StaticClass(); \
	void TClass::StaticRegisterReflection([[maybe_unused]] TClassBuilder<TClass>& Builder)

// Declares the reflection of a structure; put it in the structure body.
#define DECLARE_USTRUCT(TStruct) \
	static UScriptStruct* StaticStruct(); \
	static void StaticRegisterReflection(TStructBuilder<TStruct>& Builder);

#define IMPLEMENT_USTRUCT(TStruct, PackageName) \
	UScriptStruct* TStruct::StaticStruct() \
	{ \
		static UScriptStruct* Registered = [] \
		{ \
			UScriptStruct* NewStruct = new UScriptStruct(); \
			FReflectionRegistry::SetStructInfo(NewStruct, #TStruct, PackageName, sizeof(TStruct)); \
			NewStruct->NewDefault = [] { return static_cast<void*>(new TStruct()); }; \
			NewStruct->DeleteValue = [](void* Value) { delete static_cast<TStruct*>(Value); }; \
			TStructBuilder<TStruct> Builder(*NewStruct); \
			TStruct::StaticRegisterReflection(Builder); \
			return FReflectionRegistry::RegisterStruct(NewStruct); \
		}(); \
		return Registered; \
	} \
	static const UScriptStruct* const TStruct##_AutoRegister = TStruct::StaticStruct(); \
	void TStruct::StaticRegisterReflection([[maybe_unused]] TStructBuilder<TStruct>& Builder)

// Registers an enumeration's value names: IMPLEMENT_UENUM(EFoo, "/Script/Mod", {"A", 0}, {"B", 1})
#define IMPLEMENT_UENUM(TEnum, PackageName, ...) \
	static const UEnum* const TEnum##_AutoRegister = TEnumRegistration<TEnum>::Slot() = \
		FReflectionRegistry::RegisterEnum(#TEnum, PackageName, {__VA_ARGS__});

// A class reference limited to T and its subclasses.
template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) : Class(InClass && InClass->IsChildOf(T::StaticClass()) ? InClass : nullptr) {}
	UClass* Get() const { return Class; }
	operator UClass*() const { return Class; }
	UClass* operator->() const { return Class; }
	explicit operator bool() const { return Class != nullptr; }
	T* GetDefaultObject() const { return Class ? static_cast<T*>(Class->GetDefaultObject()) : nullptr; }
	friend bool operator==(const TSubclassOf& A, const TSubclassOf& B) { return A.Class == B.Class; }
	friend uint32 GetTypeHash(const TSubclassOf& S) { return GetTypeHash(static_cast<const void*>(S.Class)); }

private:
	UClass* Class = nullptr;
};

template <typename T>
struct TPropertyTypeTraits<TSubclassOf<T>>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "TSubclassOf"; }
	static bool ImportText(const FString& Text, TSubclassOf<T>& Value)
	{
		const FString Path = UE::CoreUObject::Private::UnquoteText(Text);
		if (Path.IsEmpty() || Path == "None")
		{
			Value = TSubclassOf<T>();
			return true;
		}
		UClass* Found = UClass::FindClass(Path);
		if (!Found || !Found->IsChildOf(T::StaticClass()))
		{
			return false;
		}
		Value = TSubclassOf<T>(Found);
		return true;
	}
	static FString ExportText(const TSubclassOf<T>& Value) { return Value ? Value->GetPathName() : FString("None"); }
};
