/*
 * Converts property values to and from the text used in config files. Struct text is cut into
 * "Name=Value" items, and each item is handed to the property of that name. Enum and bool parsing
 * try words first and then fall back to the integer parser. Failure is reported by returning
 * false: the scalar parsers then leave their output untouched, but a struct import that fails
 * midway keeps the fields it has already written.
 */
#include "UObject/PropertyTypes.h"

#include "UObject/Class.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace UE::CoreUObject::Private
{
	FString UnquoteText(const FString& Text)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		// The length check keeps a lone quote from serving as both the opening and the closing
		// one.
		if (Trimmed.Len() >= 2 && Trimmed[0] == '"' && Trimmed[Trimmed.Len() - 1] == '"')
		{
			// Engine-style escapes inside quotes: \" and \\.
			FString Out;
			for (int32 I = 1; I < Trimmed.Len() - 1; ++I)
			{
				// The bound keeps the closing quote out of an escape: in "a\" the backslash is the
				// last inner character, so it is kept as it is.
				if (Trimmed[I] == '\\' && I + 1 < Trimmed.Len() - 1)
				{
					++I;
				}
				Out.AppendChar(Trimmed[I]);
			}
			return Out;
		}
		return Trimmed;
	}

	// Cuts at commas outside quotes and nested parentheses: (A=1,B=(X=2,Y=3),C="p,q") gives A=1,
	// B=(X=2,Y=3) and C="p,q". Quotes and escapes stay in the items for a later UnquoteText. On
	// failure OutItems may hold the items found so far.
	bool SplitStructText(const FString& Text, TArray<FString>& OutItems)
	{
		OutItems.Reset();
		const FString Trimmed = Text.TrimStartAndEnd();
		if (Trimmed.Len() < 2 || Trimmed[0] != '(' || Trimmed[Trimmed.Len() - 1] != ')')
		{
			return false;
		}
		int32 Depth = 0;
		bool bInQuotes = false;
		FString Current;
		for (int32 I = 1; I < Trimmed.Len() - 1; ++I)
		{
			const char C = Trimmed[I];
			if (bInQuotes)
			{
				Current.AppendChar(C);
				if (C == '\\' && I + 1 < Trimmed.Len() - 1)
				{
					// Copies the escaped character along with its backslash, so \" does not end
					// the quoted part.
					Current.AppendChar(Trimmed[++I]);
				}
				else if (C == '"')
				{
					bInQuotes = false;
				}
				continue;
			}
			if (C == '"')
			{
				bInQuotes = true;
			}
			else if (C == '(')
			{
				++Depth;
			}
			else if (C == ')')
			{
				// Catches text whose outer parentheses do not belong together, such as "(a)b(c)".
				if (--Depth < 0)
				{
					return false;
				}
			}
			else if (C == ',' && Depth == 0)
			{
				FString Item = Current.TrimStartAndEnd();
				if (Item.IsEmpty())
				{
					// "(a,,b)" and "(,a)" are typing errors, not empty elements.
					return false;
				}
				OutItems.Add(std::move(Item));
				Current.Reset();
				continue;
			}
			Current.AppendChar(C);
		}
		if (Depth != 0 || bInQuotes)
		{
			return false;
		}
		// An empty last item is "()" or a trailing comma, both accepted.
		FString Item = Current.TrimStartAndEnd();
		if (!Item.IsEmpty())
		{
			OutItems.Add(std::move(Item));
		}
		return true;
	}

	bool ImportStructText(const UScriptStruct* Struct, const FString& Text, void* Value)
	{
		TArray<FString> Items;
		if (!Struct || !SplitStructText(Text, Items))
		{
			return false;
		}
		// Fields the text does not name keep their current values, so "()" succeeds and changes
		// nothing.
		for (const FString& Item : Items)
		{
			FString Key;
			FString FieldText;
			if (!Item.Split("=", &Key, &FieldText))
			{
				return false;
			}
			const FProperty* Property = Struct->FindPropertyByName(FName(Key.TrimStartAndEnd()));
			if (!Property || !Property->ImportText(FieldText.TrimStartAndEnd(), Value))
			{
				return false;
			}
		}
		return true;
	}

	// Writes inherited fields first, in the form ImportStructText reads. Struct must not be null.
	FString ExportStructText(const UScriptStruct* Struct, const void* Value)
	{
		TArray<FString> Items;
		for (const FProperty* Property : Struct->GetProperties())
		{
			Items.Add(Property->Name.ToString() + "=" + Property->ExportText(Value));
		}
		return FString("(") + FString::Join(Items, ",") + ")";
	}

	bool ImportEnumText(const UEnum* Enum, const FString& Text, int64& OutValue)
	{
		const FString Trimmed = UnquoteText(Text);
		if (Enum)
		{
			// Names go first; only text that matches no entry is tried as a number.
			const int32 Index = Enum->GetIndexByNameString(Trimmed);
			if (Index != INDEX_NONE)
			{
				OutValue = Enum->GetValueByIndex(Index);
				return true;
			}
		}
		// A number is accepted when it is one of the enumeration's values (any number for an
		// enumeration that registered no names).
		int64 Number = 0;
		if (!ParseIntegerText(Trimmed, Number) || (Enum && !Enum->IsValidEnumValue(Number)))
		{
			return false;
		}
		OutValue = Number;
		return true;
	}

	FString ExportEnumText(const UEnum* Enum, int64 Value)
	{
		if (Enum)
		{
			const FString Name = Enum->GetNameStringByValue(Value);
			if (!Name.IsEmpty())
			{
				return Name;
			}
		}
		return LexToString(Value);
	}

	bool ParseBoolText(const FString& Text, bool& Out)
	{
		const FString T = UnquoteText(Text);
		if (T == "true" || T == "yes" || T == "on" || T == "1")
		{
			Out = true;
			return true;
		}
		if (T == "false" || T == "no" || T == "off" || T == "0")
		{
			Out = false;
			return true;
		}
		// The engine reads any other number as its truth value.
		int64 Number = 0;
		// So "2" and "-1" are true, "0x0" is false, and "1.5" is refused.
		if (ParseIntegerText(T, Number))
		{
			Out = Number != 0;
			return true;
		}
		return false;
	}

	namespace
	{
		// Decimal, or hexadecimal after "0x"; a leading zero does not mean octal.
		int32 NumberBase(const char*& Digits)
		{
			// The second character is read only after a '0', so an empty string is not read past
			// its terminator.
			if (Digits[0] == '0' && (Digits[1] == 'x' || Digits[1] == 'X'))
			{
				Digits += 2;
				return 16;
			}
			return 10;
		}

		// The digits after any sign, decimal or "0x" hexadecimal; the whole rest of the text must
		// be the number and fit in 64 bits.
		bool ParseMagnitude(const char* Start, unsigned long long& Out)
		{
			const int32 Base = NumberBase(Start);
			// strtoull would skip blanks and take a sign of its own, letting "--5" or "- 5"
			// through. This check also refuses a bare "0x".
			if (!((*Start >= '0' && *Start <= '9') || (Base == 16 && std::isxdigit(static_cast<unsigned char>(*Start)))))
			{
				return false;
			}
			char* End = nullptr;
			// strtoull sets errno on overflow but does not clear it on success, so an old ERANGE
			// would fail a good number.
			errno = 0;
			Out = std::strtoull(Start, &End, Base);
			return errno != ERANGE && *End == '\0';
		}
	}

	bool ParseIntegerText(const FString& Text, int64& Out)
	{
		const FString T = UnquoteText(Text);
		if (T.IsEmpty())
		{
			return false;
		}
		const char* Start = *T;
		const bool bNegative = *Start == '-';
		if (*Start == '-' || *Start == '+')
		{
			++Start;
		}
		unsigned long long Magnitude = 0;
		if (!ParseMagnitude(Start, Magnitude))
		{
			return false;
		}
		// The negative range reaches one further than the positive one.
		const unsigned long long Limit = bNegative ? 9223372036854775808ull : 9223372036854775807ull;
		if (Magnitude > Limit)
		{
			return false;
		}
		// Negating while unsigned avoids signed overflow for the lowest value, whose magnitude
		// does not fit in int64.
		Out = bNegative ? static_cast<int64>(0ull - Magnitude) : static_cast<int64>(Magnitude);
		return true;
	}

	bool ParseUnsignedText(const FString& Text, uint64& Out)
	{
		const FString T = UnquoteText(Text);
		const char* Start = *T;
		if (*Start == '+')
		{
			++Start;
		}
		unsigned long long Value = 0;
		// A minus sign is refused here, because ParseMagnitude wants a digit first.
		if (!ParseMagnitude(Start, Value))
		{
			return false;
		}
		Out = static_cast<uint64>(Value);
		return true;
	}

	bool ParseFloatText(const FString& Text, double& Out)
	{
		const FString T = UnquoteText(Text);
		// strtod would skip leading blanks, so a quoted " 1.5" has to be refused beforehand.
		if (T.IsEmpty() || std::isspace(static_cast<unsigned char>(T[0])))
		{
			return false;
		}
		char* End = nullptr;
		errno = 0;
		// Text too large for a double, such as "1e999", comes back as infinity and fails the
		// isfinite test below.
		const double Value = std::strtod(*T, &End);
		// Allow the "1.5f" suffix the engine writes; infinities and NaN are no setting's value.
		if (End == *T || (*End != '\0' && !((*End == 'f' || *End == 'F') && End[1] == '\0')) || !std::isfinite(Value))
		{
			return false;
		}
		Out = Value;
		return true;
	}

	FString QuoteText(const FString& Text)
	{
		FString Out("\"");
		for (const char C : Text)
		{
			// Escapes the two characters UnquoteText unescapes, so a"b is written as "a\"b" and
			// reads back unchanged.
			if (C == '"' || C == '\\')
			{
				Out.AppendChar('\\');
			}
			Out.AppendChar(C);
		}
		Out.AppendChar('"');
		return Out;
	}

	FString ExportNameText(const FName& Name)
	{
		FString Text = Name.ToString();
		const auto IsBlank = [](char C) { return std::isspace(static_cast<unsigned char>(C)) != 0; };
		// Blanks at either end would be trimmed away on import, and the characters tested below
		// would upset SplitStructText or UnquoteText. "A B" stays bare, while "A,B" gets quotes.
		bool bQuote = !Text.IsEmpty() && (IsBlank(Text[0]) || IsBlank(Text[Text.Len() - 1]));
		for (const char C : Text)
		{
			bQuote = bQuote || C == ',' || C == '(' || C == ')' || C == '"' || C == '\\';
		}
		return bQuote ? QuoteText(Text) : Text;
	}

	bool ImportTextLiteral(const FString& Text, FText& Out)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		struct FMacro
		{
			const char* Name;
			int32 NumArguments;
		};
		static constexpr FMacro Macros[] = {{"NSLOCTEXT", 3}, {"LOCTEXT", 2}, {"INVTEXT", 1}};
		for (const FMacro& Macro : Macros)
		{
			const FString Name(Macro.Name);
			// The parenthesis must follow the name, so a word like "LOCTEXTURE" is taken as plain
			// text.
			if (!Trimmed.StartsWith(Name, ESearchCase::CaseSensitive) || !Trimmed.Mid(Name.Len()).TrimStart().StartsWith("("))
			{
				continue;
			}
			TArray<FString> Arguments;
			// Once a macro is recognised, wrong arguments fail the import instead of falling back
			// to plain text.
			if (!SplitStructText(Trimmed.Mid(Name.Len()), Arguments) || Arguments.Num() != Macro.NumArguments)
			{
				return false;
			}
			for (const FString& Argument : Arguments)
			{
				if (Argument.Len() < 2 || Argument[0] != '"' || Argument[Argument.Len() - 1] != '"')
				{
					return false;
				}
			}
			const FString Source = UnquoteText(Arguments.Last());
			if (Macro.NumArguments == 1)
			{
				Out = FText::AsCultureInvariant(Source);
			}
			else
			{
				const FString Namespace = Macro.NumArguments == 3 ? UnquoteText(Arguments[0]) : FString();
				// The key sits just before the source text: index 1 of three arguments, index 0 of
				// two.
				const FString Key = UnquoteText(Arguments[Macro.NumArguments - 2]);
				Out = FText::FromLocalized(*Namespace, *Key, *Source);
			}
			return true;
		}
		Out = FText::FromString(UnquoteText(Trimmed));
		return true;
	}
}
