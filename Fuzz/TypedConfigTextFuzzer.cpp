// Typed config text (struct and scalar values of config properties, session-definition assets):
// the property types' ImportText, struct literals included.
#include "FuzzSupport.h"

#include "CoreUObject.h"

namespace
{
	enum class EFuzzMode : uint8
	{
		Coop,
		Versus,
		// The gap after 1 makes a value differ from its position in the list, so a reader or
		// writer that confuses the two fails the round trip.
		Ranked = 7,
	};

	struct FFuzzPoint
	{
		DECLARE_USTRUCT(FFuzzPoint)
		int32 X = 0;
		float Y = 0;
	};

	// One property of each kind a config struct can hold.
	struct FFuzzRecord
	{
		DECLARE_USTRUCT(FFuzzRecord)
		bool bFlag = false;
		int8 Small = 0;
		uint8 Byte = 0;
		int32 Int = 0;
		uint32 UInt = 0;
		int64 Big = 0;
		uint64 UBig = 0;
		double Double = 0;
		FString String;
		FName Name;
		FText Text;
		EFuzzMode Mode = EFuzzMode::Coop;
		// A struct alone, then an array of them below, make the reader handle literals nested one
		// and two levels deep.
		FFuzzPoint Point;
		TArray<FFuzzPoint> Points;
		TArray<FName> Names;
		TSet<FString> Regions;
		TMap<FString, FString> Arguments;
	};
}

// The values are repeated by hand and must stay equal to those of the enum above.
IMPLEMENT_UENUM(EFuzzMode, "/Script/FuzzTargets", {"Coop", 0}, {"Versus", 1}, {"Ranked", 7})

IMPLEMENT_USTRUCT(FFuzzPoint, "/Script/FuzzTargets")
{
	Builder.Property("X", &FFuzzPoint::X);
	Builder.Property("Y", &FFuzzPoint::Y);
}

IMPLEMENT_USTRUCT(FFuzzRecord, "/Script/FuzzTargets")
{
	// Registration is separate from the declaration: a field added to the record also needs a line
	// here to take part in the import and export.
	Builder.Property("bFlag", &FFuzzRecord::bFlag);
	Builder.Property("Small", &FFuzzRecord::Small);
	Builder.Property("Byte", &FFuzzRecord::Byte);
	Builder.Property("Int", &FFuzzRecord::Int);
	Builder.Property("UInt", &FFuzzRecord::UInt);
	Builder.Property("Big", &FFuzzRecord::Big);
	Builder.Property("UBig", &FFuzzRecord::UBig);
	Builder.Property("Double", &FFuzzRecord::Double);
	Builder.Property("String", &FFuzzRecord::String);
	Builder.Property("Name", &FFuzzRecord::Name);
	Builder.Property("Text", &FFuzzRecord::Text);
	Builder.Property("Mode", &FFuzzRecord::Mode);
	Builder.Property("Point", &FFuzzRecord::Point);
	Builder.Property("Points", &FFuzzRecord::Points);
	Builder.Property("Names", &FFuzzRecord::Names);
	Builder.Property("Regions", &FFuzzRecord::Regions);
	Builder.Property("Arguments", &FFuzzRecord::Arguments);
}

namespace
{
	// A value read from text writes text that reads as the same value. (Not checked for text with
	// a NUL byte: names and other C-text values end there, before their whitespace is trimmed.)
	template <typename T>
	void ImportAndRoundTrip(const FString& Text)
	{
		const FPropertyType* Type = GetPropertyType<T>();
		T Value{};
		// The import comes first in the condition, so text with a NUL byte still exercises the
		// reader and only skips the comparison. Refused text is a normal outcome and ends the
		// check.
		if (!Type->ImportText(Text, &Value) || Text.ToStdString().find('\0') != std::string::npos)
		{
			return;
		}
		// The input itself may be spelled differently from what is written, so the comparison is
		// between the first and second export. Comparing texts also spares T an equality operator.
		const FString Written = Type->ExportText(&Value);
		T Reread{};
		const bool bReread = Type->ImportText(Written, &Reread);
		// A refused reread leaves nothing worth exporting; the empty text is a placeholder, and
		// bReread alone decides the failure.
		const FString Rewritten = bReread ? Type->ExportText(&Reread) : FString();
		if (!bReread || !Rewritten.Equals(Written))
		{
			// Printed before the expectation below aborts, because that one reports only its
			// condition and not the texts involved.
			std::fprintf(stderr, "%s: '%s' writes '%s', which reads back as '%s'\n", *Type->TypeName, FuzzPrintable(Text).c_str(),
				FuzzPrintable(Written).c_str(), bReread ? FuzzPrintable(Rewritten).c_str() : "(refused)");
		}
		FUZZ_EXPECT(bReread && Rewritten.Equals(Written));
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	const FString Text = FuzzText(Data, Size);

	// Each type gets the whole input with no selector byte, so one input tests all of them and a
	// saved crash is simply the text.
	ImportAndRoundTrip<FFuzzRecord>(Text);
	ImportAndRoundTrip<bool>(Text);
	ImportAndRoundTrip<int8>(Text);
	ImportAndRoundTrip<uint16>(Text);
	ImportAndRoundTrip<int32>(Text);
	ImportAndRoundTrip<uint64>(Text);
	ImportAndRoundTrip<float>(Text);
	ImportAndRoundTrip<FString>(Text);
	ImportAndRoundTrip<FName>(Text);
	ImportAndRoundTrip<FText>(Text);
	ImportAndRoundTrip<EFuzzMode>(Text);
	ImportAndRoundTrip<TArray<FString>>(Text);

	TArray<FString> Items;
	// The pieces are not checked: this only requires that the splitter gets through any text,
	// including text the types above refused.
	UE::CoreUObject::Private::SplitStructText(Text, Items);
	return 0;
}
