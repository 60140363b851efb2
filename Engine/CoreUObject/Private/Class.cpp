/*
 * Holds the single table of reflected classes, structs and enums, and answers lookups by name,
 * path, inheritance or enum value. A class or struct enters it through two calls in fixed order:
 * the Set call fills in name and package, then the Register call takes ownership and files the
 * type under what was set. An enum does both in one call. Member lookups climb the Super chain, so
 * inherited members are found without being copied into the derived type.
 */
#include "UObject/Class.h"

#include "UObject/UObjectGlobals.h"

#include <map>
#include <memory>
#include <vector>

namespace
{
	// The Owned vectors delete the types at exit; the other containers reach the same objects
	// through plain pointers, which stay valid when a vector grows.
	struct FRegistry
	{
		TArray<UClass*> Classes;
		TMap<FString, UClass*> ClassesByName;
		TMap<FName, FScriptPackage> Packages;
		std::vector<std::unique_ptr<UClass>> OwnedClasses;
		std::vector<std::unique_ptr<UScriptStruct>> OwnedStructs;
		std::vector<std::unique_ptr<UEnum>> OwnedEnums;
	};

	// Types are registered once for the whole run; every simulated process shares them.
	FRegistry& Registry()
	{
		// Built on the first call, so types can register from static initialisers in whatever
		// order those run.
		static FRegistry R;
		return R;
	}

	// "UFoo" -> "Foo", as the engine names classes without their prefix letter.
	FString StripClassPrefix(const FString& CppName, FString& OutPrefix)
	{
		// The second character must be a capital too: "FVector" gives "Vector" with prefix "F",
		// while "Actor" stays whole because 'c' is lower case.
		if (CppName.Len() > 1 && (CppName[0] == 'U' || CppName[0] == 'A' || CppName[0] == 'F') && CppName[1] >= 'A' && CppName[1] <= 'Z')
		{
			OutPrefix = CppName.Left(1);
			return CppName.Mid(1);
		}
		OutPrefix = FString();
		return CppName;
	}

	FScriptPackage& PackageFor(const FName& Name)
	{
		FScriptPackage& Package = Registry().Packages.FindOrAdd(Name);
		Package.Name = Name;
		return Package;
	}
}

FString UStruct::GetPathName() const
{
	return Package.ToString() + "." + Name.ToString();
}

TArray<const FProperty*> UStruct::GetProperties() const
{
	TArray<const FProperty*> Out;
	if (Super)
	{
		// Parent properties come first, then this type's own. The pointers refer into the
		// Properties arrays, so they hold only while those arrays do not change.
		Out = Super->GetProperties();
	}
	for (const FProperty& Property : Properties)
	{
		Out.Add(&Property);
	}
	return Out;
}

const FProperty* UStruct::FindPropertyByName(const FName& PropertyName) const
{
	// Searches the most derived type first, so a redeclared name hides the inherited one.
	for (const UStruct* S = this; S; S = S->Super)
	{
		for (const FProperty& Property : S->Properties)
		{
			if (Property.Name == PropertyName)
			{
				return &Property;
			}
		}
	}
	return nullptr;
}

bool UClass::IsChildOf(const UClass* Base) const
{
	// A class counts as its own child; a null Base matches nothing.
	for (const UClass* C = this; C; C = C->GetSuperClass())
	{
		if (C == Base)
		{
			return true;
		}
	}
	return false;
}

const FReflectedFunction* UClass::FindFunctionByName(const FName& FunctionName) const
{
	for (const UClass* C = this; C; C = C->GetSuperClass())
	{
		for (const FReflectedFunction& Function : C->Functions)
		{
			if (Function.Name == FunctionName)
			{
				return &Function;
			}
		}
	}
	return nullptr;
}

FString UClass::GetConfigSectionName() const
{
	return GetPathName();
}

UClass* UClass::FindClass(const FString& NameOrPath)
{
	FString Key = NameOrPath.TrimQuotes();
	// Accept "/Script/Mod.Foo", "Class'/Script/Mod.Foo'", "Foo" and "UFoo".
	int32 Quote = INDEX_NONE;
	if (Key.FindChar('\'', Quote))
	{
		// EndsWith still sees the whole key here, so a closing quote is cut only when there is
		// one: "Class'/Script/Mod.Foo'" becomes "/Script/Mod.Foo".
		Key = Key.Mid(Quote + 1).LeftChop(Key.EndsWith("'") ? 1 : 0);
	}
	if (UClass** Found = Registry().ClassesByName.Find(Key))
	{
		return *Found;
	}
	return nullptr;
}

const TArray<UClass*>& UClass::GetAllClasses()
{
	return Registry().Classes;
}

void GetDerivedClasses(const UClass* Base, TArray<UClass*>& OutClasses, bool bRecursive)
{
	OutClasses.Reset();
	for (UClass* Class : Registry().Classes)
	{
		if (Class == Base)
		{
			continue;
		}
		// IsChildOf accepts Base itself, hence the skip above.
		if (bRecursive ? Class->IsChildOf(Base) : Class->GetSuperClass() == Base)
		{
			OutClasses.Add(Class);
		}
	}
}

FName UEnum::GetNameByIndex(int32 Index) const
{
	return Entries.IsValidIndex(Index) ? Entries[Index].Name : NAME_None;
}

int64 UEnum::GetValueByIndex(int32 Index) const
{
	return Entries.IsValidIndex(Index) ? Entries[Index].Value : INDEX_NONE;
}

FString UEnum::GetNameStringByValue(int64 Value) const
{
	// When entries share a value, the first one registered gives the name.
	for (const FEntry& Entry : Entries)
	{
		if (Entry.Value == Value)
		{
			return Entry.Name.ToString();
		}
	}
	return FString();
}

int32 UEnum::GetIndexByNameString(const FString& ValueName) const
{
	FString Short = ValueName.TrimStartAndEnd();
	// Splits at the last "::". For "EFoo::Bar", At is 4, so the left part is "EFoo" and Mid(6)
	// leaves "Bar".
	const int32 At = Short.Find("::", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	if (At != INDEX_NONE)
	{
		// "EFoo::Value" names this enumeration's value only.
		if (!Short.Left(At).Equals(Name.ToString(), ESearchCase::IgnoreCase))
		{
			return INDEX_NONE;
		}
		Short = Short.Mid(At + 2);
	}
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		if (Entries[Index].Name.ToString() == Short)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

int64 UEnum::GetValueByNameString(const FString& ValueName) const
{
	const int32 Index = GetIndexByNameString(ValueName);
	return Index == INDEX_NONE ? INDEX_NONE : Entries[Index].Value;
}

FString UEnum::GetPathName() const
{
	return Package.ToString() + "." + Name.ToString();
}

bool UEnum::IsValidEnumValue(int64 Value) const
{
	return Entries.ContainsByPredicate([Value](const FEntry& Entry) { return Entry.Value == Value; });
}

const FScriptPackage* FindScriptPackage(const FName& PackageName)
{
	return Registry().Packages.Find(PackageName);
}

// Super must already have its own info: its flags and config name are copied here once, so later
// changes to it do not reach this class.
void FReflectionRegistry::SetClassInfo(UClass* Class, const char* CppName, const char* Package, UClass* Super, EClassFlags Flags)
{
	FString Prefix;
	Class->Name = FName(StripClassPrefix(FString(CppName), Prefix));
	Class->PrefixCPP = Prefix;
	Class->Package = FName(Package);
	Class->Super = Super;
	// Config behaviour is inherited, as is the config file; abstract and hidden are not.
	const EClassFlags Inherited = Super ? static_cast<EClassFlags>(Super->Flags & (CLASS_Config | CLASS_PerObjectConfig | CLASS_DefaultConfig)) : CLASS_None;
	Class->Flags = Flags | Inherited;
	Class->ConfigName = Super && !Super->ConfigName.IsNone() ? Super->ConfigName : FName("Engine");
}

UClass* FReflectionRegistry::RegisterClass(UClass* Class)
{
	FRegistry& R = Registry();
	R.OwnedClasses.emplace_back(Class);
	R.Classes.Add(Class);
	// Three keys lead to one class, which is what lets FindClass take "Foo", "UFoo" or
	// "/Script/Mod.Foo".
	R.ClassesByName.Add(Class->GetName(), Class);
	R.ClassesByName.Add(Class->GetCppName(), Class);
	R.ClassesByName.Add(Class->GetPathName(), Class);
	PackageFor(Class->Package).Classes.Add(Class);
	return Class;
}

void FReflectionRegistry::SetStructInfo(UScriptStruct* Struct, const char* CppName, const char* Package, SIZE_T Size)
{
	FString Prefix;
	Struct->Name = FName(StripClassPrefix(FString(CppName), Prefix));
	Struct->Package = FName(Package);
	Struct->Size = Size;
}

UScriptStruct* FReflectionRegistry::RegisterStruct(UScriptStruct* Struct)
{
	// Structs get no by-name index here; they are listed under their package.
	Registry().OwnedStructs.emplace_back(Struct);
	PackageFor(Struct->Package).Structs.Add(Struct);
	return Struct;
}

UEnum* FReflectionRegistry::RegisterEnum(const char* Name, const char* Package, std::initializer_list<UEnum::FEntry> Entries)
{
	UEnum* Enum = new UEnum();
	Registry().OwnedEnums.emplace_back(Enum);
	// The name keeps its "E", since GetIndexByNameString compares it with the text before "::".
	Enum->Name = FName(Name);
	Enum->Package = FName(Package);
	for (const UEnum::FEntry& Entry : Entries)
	{
		Enum->Entries.Add(Entry);
	}
	PackageFor(Enum->Package).Enums.Add(Enum);
	return Enum;
}
