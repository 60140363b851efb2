/*
 * Checks what the reflection layer reports about classes, properties, functions and enums, using a
 * small family of test classes declared first. Each class registers itself through
 * IMPLEMENT_UCLASS, whose body tells the builder about its members, and the tests then look those
 * up by name, path or position. Flags, overrides and members are spread over the family so that
 * inherited and own data can be told apart; changing one class therefore shifts expected values in
 * several tests. Tests that create objects run on the FObjectLayerTest fixture, while those that
 * just read type data are plain tests.
 */
#include "ObjectTestTypes.h"

#include <algorithm>

// Abstract by class flag alone: C++ can still construct it, so it has a class default object even
// though NewObject refuses it.
class UTestAnimal : public UObject
{
	DECLARE_UCLASS(UTestAnimal, UObject)
public:
	int32 Legs = 4;
	// Shows which Speak ran: the one here adds 1, the one in UTestDog adds 10.
	int32 Spoken = 0;
	void Speak() { ++Spoken; }
	int32 CountLegs() const { return Legs; }
	void Feed(int32 Amount) { Spoken += Amount; }
};

IMPLEMENT_UCLASS(UTestAnimal, "/Script/CoreUObjectTests", CLASS_Abstract | CLASS_Config)
{
	Builder.Config("Game");
	// The one property marked CPF_Config, so the property test can tell it from Breed.
	Builder.Property("Legs", &UTestAnimal::Legs, CPF_Config | CPF_BlueprintReadOnly);
	Builder.Function("Speak", &UTestAnimal::Speak, FUNC_BlueprintCallable);
	// Registered as pure only; the const qualifier of the method adds FUNC_Const, which a test
	// below expects.
	Builder.Function("CountLegs", &UTestAnimal::CountLegs, FUNC_BlueprintPure);
	Builder.Function("Feed", &UTestAnimal::Feed);
}

// Hidden but not abstract, the reverse of its base, so the flag test can show that neither flag
// passes down.
class UTestDog : public UTestAnimal
{
	DECLARE_UCLASS(UTestDog, UTestAnimal)
public:
	FName Breed;
	// Not virtual: a call through a UTestAnimal pointer would run the base's version, while a call
	// by name finds this one.
	void Speak() { Spoken += 10; }
};

IMPLEMENT_UCLASS(UTestDog, "/Script/CoreUObjectTests", CLASS_Hidden)
{
	Builder.Property("Breed", &UTestDog::Breed);
	// Found before the base's function of the same name.
	Builder.Function("Speak", &UTestDog::Speak);
}

// Registers nothing of its own, so whatever it reports about members comes from UTestDog or
// UTestAnimal.
class UTestPuppy : public UTestDog
{
	DECLARE_UCLASS(UTestPuppy, UTestDog)
};

IMPLEMENT_UCLASS(UTestPuppy, "/Script/CoreUObjectTests", CLASS_None)
{
}

// A sibling of UTestDog with no Speak of its own, so a call by name reaches the one in
// UTestAnimal.
class UTestCat : public UTestAnimal
{
	DECLARE_UCLASS(UTestCat, UTestAnimal)
};

IMPLEMENT_UCLASS(UTestCat, "/Script/CoreUObjectTests", CLASS_None)
{
}

// Abstract in C++ as well: there is nothing to construct, not even a class default object.
class UTestFigure : public UObject
{
	DECLARE_UCLASS(UTestFigure, UObject)
public:
	virtual double Area() const = 0;
};

// Names no config file, so it reports "Engine" in the flag test.
IMPLEMENT_UCLASS(UTestFigure, "/Script/CoreUObjectTests", CLASS_Abstract)
{
}

// Asks for its own class default object while being built.
class UTestSelfDefault : public UObject
{
	DECLARE_UCLASS(UTestSelfDefault, UObject)
public:
	// Runs for the default object and for ordinary ones alike, so DefaultSeen records what each of
	// them got.
	UTestSelfDefault() { DefaultSeen = GetDefault<UTestSelfDefault>(); }
	const UTestSelfDefault* DefaultSeen = nullptr;
};

IMPLEMENT_UCLASS(UTestSelfDefault, "/Script/CoreUObjectTests", CLASS_None)
{
}

// Left unregistered on purpose, so that StaticEnum has a case that answers null.
enum class ETestUnregistered : uint8
{
	A,
	B,
};

namespace
{
	FString ClassNames(TArray<UClass*> Classes)
	{
		TArray<FString> Names;
		for (const UClass* Class : Classes)
		{
			Names.Add(Class->GetName());
		}
		// Sorted so that the expected text does not depend on the order in which the classes are
		// listed.
		Names.Sort();
		return FString::Join(Names, ",");
	}

	using UClassTest = FObjectLayerTest;
}

TEST(UClass, DescribesTheHierarchy)
{
	UClass* Dog = UTestDog::StaticClass();
	EXPECT_EQ(Dog->GetSuperClass(), UTestAnimal::StaticClass());
	EXPECT_EQ(UTestAnimal::StaticClass()->GetSuperClass(), UObject::StaticClass());
	EXPECT_EQ(UObject::StaticClass()->GetSuperClass(), nullptr);
	EXPECT_TRUE(UTestPuppy::StaticClass()->IsChildOf<UTestAnimal>());
	// A class counts as a child of itself, which is what lets NewObject accept T's own class.
	EXPECT_TRUE(Dog->IsChildOf(Dog));
	EXPECT_FALSE(UTestAnimal::StaticClass()->IsChildOf<UTestDog>());
	EXPECT_FALSE(UTestCat::StaticClass()->IsChildOf<UTestDog>());
	// The reflected name drops the U prefix; GetCppName keeps it.
	EXPECT_EQ(Dog->GetName(), "TestDog");
	EXPECT_EQ(Dog->GetCppName(), "UTestDog");
	EXPECT_EQ(Dog->GetPathName(), "/Script/CoreUObjectTests.TestDog");
	EXPECT_EQ(Dog->GetConfigSectionName(), "/Script/CoreUObjectTests.TestDog");
	EXPECT_EQ(Dog->GetPackageName(), FName("/Script/CoreUObjectTests"));
}

TEST(UClass, InheritsConfigFlagsAndFileButNotAbstractOrHidden)
{
	struct FCase
	{
		UClass* Class;
		bool bAbstract;
		bool bHidden;
		bool bConfig;
		const char* ConfigName;
	};
	// TestDog is not abstract although its base is, and TestPuppy is not hidden although its base
	// is, but both keep the Config flag and the "Game" file set by TestAnimal.
	const FCase Cases[] = {
		{UTestAnimal::StaticClass(), true, false, true, "Game"},
		{UTestDog::StaticClass(), false, true, true, "Game"},
		{UTestPuppy::StaticClass(), false, false, true, "Game"},
		{UTestCat::StaticClass(), false, false, true, "Game"},
		{UTestFigure::StaticClass(), true, false, false, "Engine"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(*Case.Class->GetName());
		EXPECT_EQ(Case.Class->HasAnyClassFlags(CLASS_Abstract), Case.bAbstract);
		EXPECT_EQ(Case.Class->CanBeInstantiated(), !Case.bAbstract);
		EXPECT_EQ(Case.Class->HasAnyClassFlags(CLASS_Hidden), Case.bHidden);
		EXPECT_EQ(Case.Class->HasAnyClassFlags(CLASS_Config), Case.bConfig);
		EXPECT_EQ(Case.Class->GetConfigName(), FName(Case.ConfigName));
	}
}

TEST_F(UClassTest, AbstractClassesAreNotInstantiatedButHaveDefaults)
{
	FLogCapture Capture;
	// Refused because of the flag. UTestFigure below cannot be constructed in C++ at all and gets
	// a different message.
	EXPECT_EQ(NewObject<UTestAnimal>(), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogUObject"), ELogVerbosity::Error, "Cannot create an object of abstract class TestAnimal"));
	EXPECT_EQ(NewObject<UTestFigure>(), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogUObject"), ELogVerbosity::Error, "Cannot create an object of class TestFigure"));
	// Refused inside NewObject itself by the IsChildOf check, before any construction starts.
	EXPECT_EQ(NewObject<UTestDog>(nullptr, UTestCat::StaticClass()), nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogUObject"), ELogVerbosity::Error, "NewObject: class TestCat is not a TestDog"));

	// T sets the returned pointer type and Class decides what is built, so an abstract T is fine
	// with a concrete subclass.
	UTestAnimal* Dog = NewObject<UTestAnimal>(nullptr, UTestDog::StaticClass());
	ASSERT_NE(Dog, nullptr);
	EXPECT_EQ(Dog->GetClass(), UTestDog::StaticClass());
	const UTestAnimal* Default = GetDefault<UTestAnimal>();
	ASSERT_NE(Default, nullptr);
	EXPECT_TRUE(Default->HasAnyFlags(RF_ClassDefaultObject));
	EXPECT_EQ(UTestFigure::StaticClass()->GetDefaultObject(), nullptr);
}

TEST_F(UClassTest, DefaultObjectsBelongToTheirProcess)
{
	UTestDog* Default = GetMutableDefault<UTestDog>();
	ASSERT_NE(Default, nullptr);
	EXPECT_EQ(Default->GetName(), "Default__TestDog");
	EXPECT_EQ(Default->GetOuter(), nullptr);
	EXPECT_TRUE(Default->IsTemplate());
	EXPECT_EQ(UTestDog::StaticClass()->GetDefaultObject<UTestDog>(), Default);
	// With false the default object is not built on demand, so null shows that making TestDog's
	// default did not also make TestPuppy's.
	EXPECT_EQ(UTestPuppy::StaticClass()->GetDefaultObject(false), nullptr);
	// Marks this instance, so that the checks below can tell it from a freshly built one.
	Default->Breed = FName("Changed");
	CollectGarbage();
	EXPECT_EQ(GetDefault<UTestDog>(), Default);
	// The default object exists at this point but is not listed among the objects of its class.
	EXPECT_TRUE(GetObjectsOfClass<UTestDog>().IsEmpty());
	{
		FProcessContext Other("Other");
		FProcessScope OtherScope(Other);
		const UTestDog* OtherDefault = GetDefault<UTestDog>();
		EXPECT_NE(OtherDefault, Default);
		EXPECT_TRUE(OtherDefault->Breed.IsNone());
	}
	// The inner scope has ended, so this reads the first process's default again, with its change
	// intact.
	EXPECT_EQ(GetDefault<UTestDog>()->Breed, FName("Changed"));
}

TEST_F(UClassTest, DefaultObjectThatAsksForItselfWhileBuiltGetsNull)
{
	FLogCapture Capture;
	// Building the default runs the constructor, which asks for the default again. That inner call
	// gets null and an Error line instead of recursing.
	const UTestSelfDefault* Default = GetDefault<UTestSelfDefault>();
	ASSERT_NE(Default, nullptr);
	EXPECT_EQ(Default->DefaultSeen, nullptr);
	EXPECT_TRUE(Capture.Contains(FName("LogUObject"), ELogVerbosity::Error, "The class default object of TestSelfDefault was asked for while it is being built"));
	// The default is finished by now, so an ordinary object's constructor does receive it.
	EXPECT_EQ(NewObject<UTestSelfDefault>()->DefaultSeen, Default);
}

TEST(UClass, ListsDerivedClasses)
{
	// One array serves all three calls without being emptied here, so each call has to replace its
	// contents; otherwise the last check would find the earlier names.
	TArray<UClass*> Classes;
	// False stops at direct subclasses, which leaves out TestPuppy, a child of TestDog.
	GetDerivedClasses(UTestAnimal::StaticClass(), Classes, false);
	EXPECT_EQ(ClassNames(Classes), "TestCat,TestDog");
	GetDerivedClasses(UTestAnimal::StaticClass(), Classes, true);
	EXPECT_EQ(ClassNames(Classes), "TestCat,TestDog,TestPuppy");
	GetDerivedClasses(UTestPuppy::StaticClass(), Classes);
	EXPECT_TRUE(Classes.IsEmpty());
}

TEST(UClass, FindsClassesByNameOrPath)
{
	struct FCase
	{
		const char* Text;
		UClass* Expected;
	};
	// Case, the U prefix, quotes and the Class'...' form make no difference, but a path must match
	// in full: "/Script/Elsewhere.TestDog" does not fall back to the bare name.
	const FCase Cases[] = {
		{"TestDog", UTestDog::StaticClass()},
		{"UTestDog", UTestDog::StaticClass()},
		{"testdog", UTestDog::StaticClass()},
		{"/Script/CoreUObjectTests.TestDog", UTestDog::StaticClass()},
		{"Class'/Script/CoreUObjectTests.TestDog'", UTestDog::StaticClass()},
		{"\"TestCat\"", UTestCat::StaticClass()},
		{"/Script/CoreUObject.Object", UObject::StaticClass()},
		{"TestNoSuchClass", nullptr},
		{"/Script/Elsewhere.TestDog", nullptr},
		{"", nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		EXPECT_EQ(UClass::FindClass(Case.Text), Case.Expected);
	}
}

TEST(UClass, ScriptPackagesListWhatRegisteredUnderThem)
{
	const FScriptPackage* Package = FindScriptPackage(FName("/Script/CoreUObjectTests"));
	ASSERT_NE(Package, nullptr);
	EXPECT_TRUE(Package->Classes.Contains(UTestPuppy::StaticClass()));
	EXPECT_TRUE(Package->Structs.Contains(FTestShape::StaticStruct()));
	EXPECT_TRUE(Package->Enums.Contains(StaticEnum<ETestColor>()));
	// UPackage is registered under another package, so the list is not simply every known class.
	EXPECT_FALSE(Package->Classes.Contains(UPackage::StaticClass()));
	EXPECT_EQ(FindScriptPackage(FName("/Script/NoSuchPackage")), nullptr);
}

TEST(UClass, ReflectsPropertiesBaseFirst)
{
	// Legs comes from TestAnimal and Breed from TestDog, in that order because base properties go
	// first.
	const TArray<const FProperty*> Properties = UTestPuppy::StaticClass()->GetProperties();
	ASSERT_EQ(Properties.Num(), 2);
	EXPECT_EQ(Properties[0]->Name, FName("Legs"));
	EXPECT_EQ(Properties[1]->Name, FName("Breed"));
	EXPECT_TRUE(Properties[0]->HasAnyPropertyFlags(CPF_Config));
	EXPECT_FALSE(Properties[1]->HasAnyPropertyFlags(CPF_Config));
	EXPECT_TRUE(UTestPuppy::StaticClass()->GetOwnProperties().IsEmpty());
	EXPECT_EQ(UTestPuppy::StaticClass()->FindPropertyByName(FName("legs")), Properties[0]);
	// The search goes up to base classes, never down to subclasses.
	EXPECT_EQ(UTestAnimal::StaticClass()->FindPropertyByName(FName("Breed")), nullptr);
}

TEST_F(UClassTest, PropertiesReadAndWriteTheirObjectsField)
{
	UTestDog* Dog = NewObject<UTestDog>();
	const FProperty* Legs = Dog->GetClass()->FindPropertyByName(FName("Legs"));
	const FProperty* Breed = Dog->GetClass()->FindPropertyByName(FName("Breed"));
	EXPECT_TRUE(Legs->ImportText("3", Dog));
	EXPECT_TRUE(Breed->ImportText("Collie", Dog));
	// A failed import leaves the field as it was, so Legs is still 3 below.
	EXPECT_FALSE(Legs->ImportText("many", Dog));
	EXPECT_EQ(Dog->Legs, 3);
	EXPECT_EQ(Dog->Breed, FName("Collie"));
	EXPECT_EQ(Legs->ExportText(Dog), "3");
	// Gives the untyped address of the field, so the cast has to name the field's exact type.
	EXPECT_EQ(*static_cast<int32*>(Legs->ContainerPtrToValuePtr(Dog)), 3);
}

TEST_F(UClassTest, CallsReflectedFunctionsByName)
{
	UTestPuppy* Puppy = NewObject<UTestPuppy>();
	UTestCat* Cat = NewObject<UTestCat>();
	// The search starts at TestPuppy, finds nothing, and stops at TestDog's Speak, so Spoken
	// becomes 10 and not 1 or 11.
	EXPECT_TRUE(Puppy->CallFunctionByName(FName("Speak")));
	EXPECT_TRUE(Cat->CallFunctionByName(FName("speak")));
	EXPECT_EQ(Puppy->Spoken, 10);
	EXPECT_EQ(Cat->Spoken, 1);
	// Takes an argument, so it cannot be called without one.
	EXPECT_FALSE(Cat->CallFunctionByName(FName("Feed")));
	EXPECT_FALSE(Cat->CallFunctionByName(FName("NoSuchFunction")));

	const FReflectedFunction* CountLegs = UTestCat::StaticClass()->FindFunctionByName(FName("CountLegs"));
	ASSERT_NE(CountLegs, nullptr);
	EXPECT_EQ(CountLegs->Flags, FUNC_BlueprintPure | FUNC_Const);
	// This form of any_cast gives null unless the stored type matches exactly, so the signature
	// must be the method's return type with a UObject* parameter.
	const auto* Invoker = std::any_cast<std::function<int32(UObject*)>>(&CountLegs->Invoker);
	ASSERT_NE(Invoker, nullptr);
	EXPECT_EQ((*Invoker)(Cat), 4);
	// TestDog registers Speak without flags, and FUNC_BlueprintCallable on the base's Speak does
	// not carry over.
	EXPECT_EQ(UTestDog::StaticClass()->FindFunctionByName(FName("Speak"))->Flags, FUNC_None);
	EXPECT_EQ(UTestDog::StaticClass()->GetOwnFunctions().Num(), 1);
}

TEST(UEnum, MapsNamesAndValues)
{
	const UEnum* Enum = StaticEnum<ETestColor>();
	ASSERT_NE(Enum, nullptr);
	EXPECT_EQ(Enum->GetName(), "ETestColor");
	EXPECT_EQ(Enum->GetPathName(), "/Script/CoreUObjectTests.ETestColor");
	ASSERT_EQ(Enum->NumEnums(), 3);
	EXPECT_EQ(Enum->GetNameByIndex(2), FName("Blue"));
	// Index and value differ here: Blue is third, at index 2, but its value is 5.
	EXPECT_EQ(Enum->GetValueByIndex(2), 5);
	EXPECT_EQ(Enum->GetNameByIndex(3), NAME_None);
	EXPECT_EQ(Enum->GetNameStringByValue(1), "Green");
	// 2 is a valid index but no entry has that value, so the lookup by value gives an empty
	// string.
	EXPECT_EQ(Enum->GetNameStringByValue(2), "");
	EXPECT_TRUE(Enum->IsValidEnumValue(5));
	EXPECT_FALSE(Enum->IsValidEnumValue(2));
	struct FCase
	{
		const char* Name;
		int64 Value;
	};
	// Spaces around the name and its case are ignored. A prefix before "::" has to be this enum's
	// own name, so "EOther::Green" fails although Green exists.
	const FCase Cases[] = {{"Blue", 5}, {"blue", 5}, {"ETestColor::Green", 1}, {" Red ", 0}, {"EOther::Green", INDEX_NONE}, {"Purple", INDEX_NONE}, {"", INDEX_NONE}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Enum->GetValueByNameString(Case.Name), Case.Value);
	}
	EXPECT_EQ(StaticEnum<ETestUnregistered>(), nullptr);
}
