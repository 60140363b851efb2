#include "UObject/PropertyTypes.h"

#include "UObject/Class.h"

#include <cerrno>
#include <cstdlib>

namespace UE::CoreUObject::Private
{
	FString UnquoteText(const FString& Text)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		if (Trimmed.Len() >= 2 && Trimmed[0] == '"' && Trimmed[Trimmed.Len() - 1] == '"')
		{
			// Engine-style escapes inside quotes: \" and \\.
			FString Out;
			for (int32 I = 1; I < Trimmed.Len() - 1; ++I)
			{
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
				if (--Depth < 0)
				{
					return false;
				}
			}
			else if (C == ',' && Depth == 0)
			{
				const FString Item = Current.TrimStartAndEnd();
				if (!Item.IsEmpty())
				{
					OutItems.Add(Item);
				}
				Current.Reset();
				continue;
			}
			Current.AppendChar(C);
		}
		if (Depth != 0 || bInQuotes)
		{
			return false;
		}
		const FString Item = Current.TrimStartAndEnd();
		if (!Item.IsEmpty())
		{
			OutItems.Add(Item);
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
			const int64 Value = Enum->GetValueByNameString(Trimmed);
			if (Value != INDEX_NONE || Enum->IsValidEnumValue(INDEX_NONE))
			{
				if (Value != INDEX_NONE)
				{
					OutValue = Value;
					return true;
				}
			}
		}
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
		if (ParseIntegerText(T, Number))
		{
			Out = Number != 0;
			return true;
		}
		return false;
	}

	bool ParseIntegerText(const FString& Text, int64& Out)
	{
		const FString T = UnquoteText(Text);
		if (T.IsEmpty())
		{
			return false;
		}
		char* End = nullptr;
		errno = 0;
		const long long Value = std::strtoll(*T, &End, 0);
		if (errno == ERANGE || End == *T || *End != '\0')
		{
			return false;
		}
		Out = static_cast<int64>(Value);
		return true;
	}

	bool ParseUnsignedText(const FString& Text, uint64& Out)
	{
		const FString T = UnquoteText(Text);
		if (T.IsEmpty() || T[0] == '-')
		{
			return false;
		}
		char* End = nullptr;
		errno = 0;
		const unsigned long long Value = std::strtoull(*T, &End, 0);
		if (errno == ERANGE || End == *T || *End != '\0')
		{
			return false;
		}
		Out = static_cast<uint64>(Value);
		return true;
	}

	bool ParseFloatText(const FString& Text, double& Out)
	{
		const FString T = UnquoteText(Text);
		if (T.IsEmpty())
		{
			return false;
		}
		char* End = nullptr;
		const double Value = std::strtod(*T, &End);
		// Allow the "1.5f" suffix the engine writes.
		if (End == *T || (*End != '\0' && !((*End == 'f' || *End == 'F') && End[1] == '\0')))
		{
			return false;
		}
		Out = Value;
		return true;
	}
}
