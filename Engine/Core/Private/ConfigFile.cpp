/*
 * Turns ini text into sections whose keys each hold an ordered list of values, and converts those
 * values to and from typed ones. Text passes line by line through ProcessInputFileContents, which
 * remembers the current section and picks the section operation from the line's first character.
 * Values are stored raw, quotes included; GetString and GetArray unquote them on the way out, and
 * the bool and numeric getters convert what GetString returns. Setters format their value as text
 * and use the same section operations as the parser.
 */
#include "Misc/ConfigCacheIni.h"

DEFINE_LOG_CATEGORY(LogConfig);

namespace
{
	bool IsComment(const FString& Line)
	{
		// Reads the first character, so the line must not be empty; the parser tests IsEmpty
		// before calling.
		return Line[0] == ';' || Line[0] == '#';
	}
}

// For a key with several values this is the first one. The pointer refers into the section's own
// array, so changing the key can invalidate it.
const FString* FConfigSection::Find(const FString& Key) const
{
	const TArray<FString>* Values = Entries.Find(Key);
	return Values && !Values->IsEmpty() ? &(*Values)[0] : nullptr;
}

void FConfigSection::Set(const FString& Key, const FString& Value)
{
	TArray<FString>& Values = Entries.FindOrAdd(Key);
	Values.Reset();
	Values.Add(Value);
}

// Compares raw text with case, so "Map" and "map" are both kept, as are a quoted and an unquoted
// spelling of one value.
void FConfigSection::AddUnique(const FString& Key, const FString& Value)
{
	TArray<FString>& Values = Entries.FindOrAdd(Key);
	if (!Values.ContainsByPredicate([&Value](const FString& Existing) { return Existing.Equals(Value, ESearchCase::CaseSensitive); }))
	{
		Values.Add(Value);
	}
}

void FConfigSection::Add(const FString& Key, const FString& Value)
{
	Entries.FindOrAdd(Key).Add(Value);
}

int32 FConfigSection::RemoveValue(const FString& Key, const FString& Value)
{
	TArray<FString>* Values = Entries.Find(Key);
	if (!Values)
	{
		return 0;
	}
	const int32 Removed = Values->RemoveAll([&Value](const FString& Existing) { return Existing.Equals(Value, ESearchCase::CaseSensitive); });
	// A key left without values is dropped, so lookups treat it as missing instead of finding an
	// empty list.
	if (Values->IsEmpty())
	{
		Entries.Remove(Key);
	}
	return Removed;
}

// Applies the lines in order on top of the sections already present and returns how many were
// skipped. A bad line does not stop the rest, but after a bad header each key line is skipped and
// counted until the next good header.
int32 FConfigFile::ProcessInputFileContents(const FString& Contents, const FString& SourceName)
{
	int32 Skipped = 0;
	const std::string& Text = Contents.ToStdString();
	// Steps over a UTF-8 byte order mark, which would otherwise hide the '[' or ';' that starts
	// the first line.
	size_t Position = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
	FConfigSection* Current = nullptr;
	int32 LineNumber = 0;
	while (Position < Text.size())
	{
		size_t End = Text.find('\n', Position);
		if (End == std::string::npos)
		{
			End = Text.size();
		}
		++LineNumber;
		const FString Line = FString(std::string_view(Text).substr(Position, End - Position)).TrimStartAndEnd();
		// After a last line without a newline this lies one past the size, which ends the loop.
		Position = End + 1;
		if (Line.IsEmpty() || IsComment(Line))
		{
			continue;
		}

		if (Line[0] == '[')
		{
			int32 Close = INDEX_NONE;
			// The section is unknown until the next good header: its keys must not land elsewhere.
			Current = nullptr;
			if (!Line.FindChar(']', Close))
			{
				UE_LOG(LogConfig, Warning, "%s(%d): unterminated section header \"%s\", line skipped", *SourceName, LineNumber, *Line);
				++Skipped;
				continue;
			}
			// For "[Core]" Close is 5, and four characters from index 1 give "Core". Text after
			// the ']' is ignored.
			const FString Name = Line.Mid(1, Close - 1).TrimStartAndEnd();
			if (Name.IsEmpty())
			{
				UE_LOG(LogConfig, Warning, "%s(%d): empty section name, line skipped", *SourceName, LineNumber);
				++Skipped;
				continue;
			}
			Current = &FindOrAddSection(Name);
			continue;
		}

		if (!Current)
		{
			UE_LOG(LogConfig, Warning, "%s(%d): \"%s\" is outside any section, line skipped", *SourceName, LineNumber, *Line);
			++Skipped;
			continue;
		}
		const char Op = Line[0];
		// "+Maps=A" gives '+' and the body "Maps=A". Without an operator, Op is just the first
		// character of the key and reaches the default case below.
		const bool bHasOp = Op == '+' || Op == '-' || Op == '.' || Op == '!';
		const FString Body = bHasOp ? Line.RightChop(1) : Line;
		FString Key;
		FString Value;
		if (!Body.Split("=", &Key, &Value, ESearchCase::CaseSensitive))
		{
			// Only '!' works without a value, since it removes the whole key; if a value is given,
			// it is ignored.
			if (Op != '!')
			{
				UE_LOG(LogConfig, Warning, "%s(%d): \"%s\" has no '=', line skipped", *SourceName, LineNumber, *Line);
				++Skipped;
				continue;
			}
			Key = Body;
		}
		Key.TrimStartAndEndInline();
		Value.TrimStartAndEndInline();
		if (Key.IsEmpty())
		{
			UE_LOG(LogConfig, Warning, "%s(%d): \"%s\" has no key, line skipped", *SourceName, LineNumber, *Line);
			++Skipped;
			continue;
		}
		// Starting from nothing, the lines A=1, +A=2, +A=2, .A=1, -A=2 give [1], [1,2], [1,2],
		// [1,2,1] and finally [1,1].
		switch (Op)
		{
		case '+': Current->AddUnique(Key, Value); break;
		case '.': Current->Add(Key, Value); break;
		case '-': Current->RemoveValue(Key, Value); break;
		case '!': Current->Remove(Key); break;
		default: Current->Set(Key, Value); break;
		}
	}
	return Skipped;
}

FString FConfigFile::UnquoteValue(const FString& RawValue)
{
	const std::string& Raw = RawValue.ToStdString();
	// The size test keeps a lone quote from counting as both the opening and the closing one. Text
	// without quotes at both ends is returned unchanged, backslashes included.
	if (Raw.size() < 2 || Raw.front() != '"' || Raw.back() != '"')
	{
		return RawValue;
	}
	std::string Out;
	Out.reserve(Raw.size() - 2);
	for (size_t Index = 1; Index + 1 < Raw.size(); ++Index)
	{
		if (Raw[Index] == '\\' && Index + 2 < Raw.size() && (Raw[Index + 1] == '"' || Raw[Index + 1] == '\\'))
		{
			++Index;
		}
		Out += Raw[Index];
	}
	return FString(std::move(Out));
}

bool FConfigFile::GetString(const FString& Section, const FString& Key, FString& Value) const
{
	const FConfigSection* Found = FindSection(Section);
	const FString* Raw = Found ? Found->Find(Key) : nullptr;
	if (!Raw)
	{
		return false;
	}
	Value = UnquoteValue(*Raw);
	return true;
}

// True means that the key exists; text that is not a proper bool is not reported. The numeric
// getters below follow the same rule.
bool FConfigFile::GetBool(const FString& Section, const FString& Key, bool& Value) const
{
	FString Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	Value = FCString::ToBool(*Text);
	return true;
}

bool FConfigFile::GetInt(const FString& Section, const FString& Key, int32& Value) const
{
	FString Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	Value = FCString::Atoi(*Text);
	return true;
}

bool FConfigFile::GetInt64(const FString& Section, const FString& Key, int64& Value) const
{
	FString Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	Value = FCString::Atoi64(*Text);
	return true;
}

bool FConfigFile::GetFloat(const FString& Section, const FString& Key, float& Value) const
{
	FString Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	Value = FCString::Atof(*Text);
	return true;
}

bool FConfigFile::GetDouble(const FString& Section, const FString& Key, double& Value) const
{
	FString Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	Value = FCString::Atod(*Text);
	return true;
}

int32 FConfigFile::GetArray(const FString& Section, const FString& Key, TArray<FString>& Values) const
{
	Values.Reset();
	const FConfigSection* Found = FindSection(Section);
	const TArray<FString>* Raw = Found ? Found->FindValues(Key) : nullptr;
	if (!Raw)
	{
		return 0;
	}
	Values.Reserve(Raw->Num());
	for (const FString& Item : *Raw)
	{
		Values.Add(UnquoteValue(Item));
	}
	return Values.Num();
}

void FConfigFile::SetString(const FString& Section, const FString& Key, const FString& Value)
{
	FindOrAddSection(Section).Set(Key, Value);
}

void FConfigFile::SetBool(const FString& Section, const FString& Key, bool Value)
{
	SetString(Section, Key, Value ? FString("True") : FString("False"));
}

void FConfigFile::SetInt(const FString& Section, const FString& Key, int32 Value)
{
	SetString(Section, Key, FString::FromInt(Value));
}

void FConfigFile::SetFloat(const FString& Section, const FString& Key, float Value)
{
	// Nine significant digits are enough to read back the same finite float; SetDouble needs 17
	// for a double.
	SetString(Section, Key, FString::Printf("%.9g", static_cast<double>(Value)));
}

void FConfigFile::SetDouble(const FString& Section, const FString& Key, double Value)
{
	SetString(Section, Key, FString::Printf("%.17g", Value));
}

void FConfigFile::SetArray(const FString& Section, const FString& Key, const TArray<FString>& Values)
{
	FConfigSection& Target = FindOrAddSection(Section);
	// The old values go first, so an empty array leaves the section without this key.
	Target.Remove(Key);
	for (const FString& Value : Values)
	{
		Target.Add(Key, Value);
	}
}

bool FConfigFile::RemoveKey(const FString& Section, const FString& Key)
{
	FConfigSection* Found = FindSection(Section);
	return Found && Found->Remove(Key);
}
