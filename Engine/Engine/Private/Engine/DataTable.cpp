/*
 * Keeps named rows of one structure type and fills them from CSV text. RowMap holds untyped
 * pointers to rows the table owns; RowStruct creates and deletes them, so it must not change while
 * rows exist. On load, PostLoad finds the structure by its path and passes the joined CSV lines to
 * CreateTableFromCSVString, which splits them with ParseCsv, builds a new set of rows and swaps it
 * in. Rows that cannot be read are reported and skipped.
 */
#include "Engine/DataTable.h"

DEFINE_LOG_CATEGORY(LogDataTable);

IMPLEMENT_USTRUCT(FTableRowBase, "/Script/Engine")
{
}

IMPLEMENT_UCLASS(UDataTable, "/Script/Engine", CLASS_None)
{
	// These two properties only receive the loaded text; PostLoad turns them into RowStruct and
	// rows, then empties them.
	Builder.Property("RowStruct", &UDataTable::LoadedRowStructPath);
	Builder.Property("CSV", &UDataTable::LoadedCSVLines);
}

namespace
{
	// Splits CSV text into records of cells: quoted cells may hold commas, line breaks and
	// doubled quotes; lines may end in "\n" or "\r\n". False on an unterminated quote.
	bool ParseCsv(const FString& Text, TArray<TArray<FString>>& OutRecords, TArray<int32>& OutLineNumbers)
	{
		const std::string& Data = Text.ToStdString();
		TArray<FString> Record;
		std::string Cell;
		bool bInQuotes = false;
		// Set by a quote, a comma or a visible character. A line of spaces is therefore dropped,
		// but a line holding just a comma is a record with two empty cells.
		bool bRecordHasContent = false;
		int32 Line = 1;
		// Line on which the record starts; quoted line breaks move Line on while the record is
		// still open.
		int32 RecordLine = 1;
		const auto EndCell = [&]
		{
			Record.Add(FString(std::move(Cell)));
			// A moved-from string has no guaranteed content, so it is cleared before the next cell
			// is collected.
			Cell.clear();
		};
		const auto EndRecord = [&]
		{
			// The last cell has no comma after it, so it is closed here: "a,b" has one comma but
			// two cells.
			EndCell();
			// Blank lines carry no row.
			if (bRecordHasContent)
			{
				OutRecords.Add(std::move(Record));
				OutLineNumbers.Add(RecordLine);
			}
			// Also throws away the empty cell of a skipped blank line, which would otherwise shift
			// the next record.
			Record = TArray<FString>();
			bRecordHasContent = false;
		};
		for (size_t Index = 0; Index < Data.size(); ++Index)
		{
			const char C = Data[Index];
			if (bInQuotes)
			{
				if (C == '"')
				{
					if (Index + 1 < Data.size() && Data[Index + 1] == '"')
					{
						// A doubled quote stands for one: "a""b" in quotes gives a"b. The extra
						// step over the second quote keeps it from ending the cell.
						Cell += '"';
						++Index;
					}
					else
					{
						bInQuotes = false;
					}
				}
				else
				{
					// Only '\n' is counted, so a quoted "\r\n" is one line; both characters stay
					// in the cell.
					Line += C == '\n' ? 1 : 0;
					Cell += C;
				}
				continue;
			}
			if (C == '"')
			{
				// Quotes may open in the middle of a cell: ab"c,d" becomes the single cell abc,d.
				bInQuotes = true;
				bRecordHasContent = true;
			}
			else if (C == ',')
			{
				bRecordHasContent = true;
				EndCell();
			}
			else if (C == '\n' || C == '\r')
			{
				if (C == '\r' && Index + 1 < Data.size() && Data[Index + 1] == '\n')
				{
					// Takes "\r\n" as one line end. A lone '\r' ends the line too.
					++Index;
				}
				EndRecord();
				++Line;
				RecordLine = Line;
			}
			else
			{
				if (C != ' ' && C != '\t')
				{
					bRecordHasContent = true;
				}
				// Spaces around a cell are kept here; CreateTableFromCSVString trims them.
				Cell += C;
			}
		}
		if (bInQuotes)
		{
			return false;
		}
		// The last line may have no line break. If it had one, this record is blank and is
		// dropped.
		EndRecord();
		return true;
	}
}

namespace
{
	// "/Script/Pkg.Name" (the structure's name with or without its F).
	const UScriptStruct* FindStructByPath(const FString& Path)
	{
		FString PackageName;
		FString StructName;
		// Splits at the last dot, so "/Script/Engine.TableRowBase" gives "/Script/Engine" and
		// "TableRowBase".
		if (!Path.Split(".", &PackageName, &StructName, ESearchCase::CaseSensitive, ESearchDir::FromEnd))
		{
			return nullptr;
		}
		const FScriptPackage* Package = FindScriptPackage(FName(PackageName));
		if (!Package)
		{
			return nullptr;
		}
		for (const UScriptStruct* Struct : Package->Structs)
		{
			if (Struct->GetName() == StructName || FString("F") + Struct->GetName() == StructName)
			{
				return Struct;
			}
		}
		return nullptr;
	}
}

UDataTable::~UDataTable()
{
	// RowMap holds raw pointers and would not free the rows itself.
	EmptyTable();
}

bool UDataTable::SetRowStruct(const UScriptStruct* InRowStruct)
{
	// Null is accepted: it removes the rows along with the structure.
	if (InRowStruct && !InRowStruct->IsChildOf(FTableRowBase::StaticStruct()))
	{
		UE_LOG(LogDataTable, Warning, "SetRowStruct: %s is not a table row structure (DataTable '%s')", *InRowStruct->GetName(), *GetName());
		return false;
	}
	if (InRowStruct != RowStruct)
	{
		// Must come before RowStruct changes, because DeleteRow frees rows through the current
		// structure.
		EmptyTable();
		RowStruct = InRowStruct;
	}
	return true;
}

TArray<FName> UDataTable::GetRowNames() const
{
	TArray<FName> Names;
	Names.Reserve(RowMap.Num());
	for (const auto& Pair : RowMap)
	{
		Names.Add(Pair.Key);
	}
	return Names;
}

bool UDataTable::RemoveRow(const FName& RowName)
{
	void* Row = nullptr;
	if (!RowMap.RemoveAndCopyValue(RowName, Row))
	{
		return false;
	}
	DeleteRow(Row);
	return true;
}

void UDataTable::EmptyTable()
{
	for (const auto& Pair : RowMap)
	{
		DeleteRow(Pair.Value);
	}
	// The pointers are dangling once the loop is done, so the map has to be emptied right after
	// it.
	RowMap.Empty();
}

void* UDataTable::FindRowUnchecked(const FName& RowName) const
{
	void* const* Found = RowMap.Find(RowName);
	return Found ? *Found : nullptr;
}

// More than a test: on a table without a structure it adopts Struct, so the first row fixes the
// type.
bool UDataTable::CanAddRow(const FName& RowName, const UScriptStruct* Struct)
{
	if (RowName.IsNone())
	{
		UE_LOG(LogDataTable, Warning, "AddRow: a row needs a name (DataTable '%s')", *GetName());
		return false;
	}
	if (!RowStruct)
	{
		RowStruct = Struct;
	}
	// Needs the exact structure. A derived one is refused too, since each row is later deleted as
	// a RowStruct.
	if (RowStruct != Struct)
	{
		UE_LOG(LogDataTable, Warning, "AddRow: DataTable '%s' holds %s rows, not %s", *GetName(), *RowStruct->GetName(), *Struct->GetName());
		return false;
	}
	return true;
}

// Takes ownership of Row, which must be a value of RowStruct, as CanAddRow ensures when called
// first.
void UDataTable::StoreRow(const FName& RowName, void* Row)
{
	if (void** Existing = RowMap.Find(RowName))
	{
		// Replacing a row frees the old one, so pointers obtained earlier for that name become
		// invalid.
		DeleteRow(*Existing);
		*Existing = Row;
		return;
	}
	RowMap.Add(RowName, Row);
}

bool UDataTable::CheckRowStruct(const UScriptStruct* Wanted, const TCHAR* Operation, const TCHAR* ContextString) const
{
	if (!RowStruct)
	{
		UE_LOG(LogDataTable, Error, "%s: DataTable '%s' has no row structure (%s)", Operation, *GetName(), ContextString);
		return false;
	}
	// Looser than CanAddRow: rows may be read as a base of their structure, because a derived row
	// contains its base fields.
	if (!RowStruct->IsChildOf(Wanted))
	{
		UE_LOG(LogDataTable, Error, "%s: DataTable '%s' holds %s rows, not %s (%s)", Operation, *GetName(), *RowStruct->GetName(), *Wanted->GetName(), ContextString);
		return false;
	}
	return true;
}

// Returns null for a missing row and warns only if asked. It does not look at the row's type;
// CheckRowStruct does that.
void* UDataTable::FindRowChecked(const FName& RowName, const TCHAR* ContextString, bool bWarnIfRowMissing) const
{
	void* Row = FindRowUnchecked(RowName);
	if (!Row && bWarnIfRowMissing)
	{
		UE_LOG(LogDataTable, Warning, "FindRow: row '%s' is not in DataTable '%s' (%s)", RowName.GetPlainNameString(), *GetName(), ContextString);
	}
	return Row;
}

void UDataTable::DeleteRow(void* Row) const
{
	if (Row)
	{
		RowStruct->DeleteValue(Row);
	}
}

// Returns the problems found; an empty array means everything was taken in. Problems with the
// whole text return early and leave the existing rows alone, while problems in a column or row
// only leave that part out.
TArray<FString> UDataTable::CreateTableFromCSVString(const FString& InString)
{
	TArray<FString> Problems;
	const auto Report = [this, &Problems](FString Problem)
	{
		UE_LOG(LogDataTable, Warning, "CreateTableFromCSVString: DataTable '%s': %s", *GetName(), *Problem);
		Problems.Add(std::move(Problem));
	};
	if (!RowStruct)
	{
		Report("the table has no row structure");
		return Problems;
	}
	TArray<TArray<FString>> Records;
	TArray<int32> Lines;
	if (!ParseCsv(InString, Records, Lines))
	{
		Report("a quoted cell is not closed");
		return Problems;
	}
	if (Records.IsEmpty() || Records[0].Num() < 1)
	{
		Report("no header line");
		return Problems;
	}

	// Header: the first cell titles the row names; the others name fields.
	const TArray<FString>& Header = Records[0];
	TArray<const FProperty*> Columns;
	Columns.Reserve(Header.Num());
	// Stands for the row name column, so that Columns, Header and Cells share the same indexes.
	Columns.Add(nullptr);
	for (int32 Column = 1; Column < Header.Num(); ++Column)
	{
		const FString FieldName = Header[Column].TrimStartAndEnd();
		const FProperty* Property = FieldName.IsEmpty() ? nullptr : RowStruct->FindPropertyByName(FName(FieldName));
		if (!Property)
		{
			Report(FString::Printf("column '%s' is not a field of %s and is ignored", *FieldName, *RowStruct->GetName()));
		}
		else if (Columns.Contains(Property))
		{
			Report(FString::Printf("column '%s' appears twice; the second is ignored", *FieldName));
			Property = nullptr;
		}
		// Ignored columns are added as null for the same reason: skipping them would put later
		// cells into the wrong fields.
		Columns.Add(Property);
	}

	TMap<FName, void*> NewRows;
	for (int32 RecordIndex = 1; RecordIndex < Records.Num(); ++RecordIndex)
	{
		const TArray<FString>& Cells = Records[RecordIndex];
		const FString RowText = Cells[0].TrimStartAndEnd();
		// Equal counts also keep Columns[Column] within bounds in the loop below.
		if (Cells.Num() != Header.Num())
		{
			Report(FString::Printf("row '%s' (line %d) has %d cells, the header has %d; row skipped", *RowText, Lines[RecordIndex], Cells.Num(), Header.Num()));
			continue;
		}
		if (RowText.IsEmpty() || RowText == "None")
		{
			Report(FString::Printf("line %d has no row name; row skipped", Lines[RecordIndex]));
			continue;
		}
		const FName RowName(RowText);
		// The first row wins. Adding the name again would replace the stored pointer and leak the
		// row already built.
		if (NewRows.Contains(RowName))
		{
			Report(FString::Printf("row '%s' (line %d) appears twice; the later one is skipped", *RowText, Lines[RecordIndex]));
			continue;
		}
		// Starts from the structure's defaults, which stay in fields that have no column or an
		// empty cell.
		void* Row = RowStruct->NewDefault();
		bool bRowImported = true;
		for (int32 Column = 1; Column < Cells.Num() && bRowImported; ++Column)
		{
			const FString Value = Cells[Column].TrimStartAndEnd();
			// An empty cell keeps the field's default.
			if (!Columns[Column] || Value.IsEmpty())
			{
				continue;
			}
			if (!Columns[Column]->ImportText(Value, Row))
			{
				Report(FString::Printf("row '%s' (line %d): '%s' is not a value of field '%s'; row skipped", *RowText, Lines[RecordIndex], *Value, Columns[Column]->Name.GetPlainNameString()));
				bRowImported = false;
			}
		}
		if (!bRowImported)
		{
			// The row is not in NewRows yet, so nothing else would free it.
			RowStruct->DeleteValue(Row);
			continue;
		}
		NewRows.Add(RowName, Row);
	}

	// The old rows go only after the whole text has been read. They must be deleted before the
	// assignment, which would otherwise lose their pointers; the move then hands the new rows to
	// the table.
	EmptyTable();
	RowMap = std::move(NewRows);
	return Problems;
}

void UDataTable::PostLoad()
{
	Super::PostLoad();
	if (!LoadedRowStructPath.IsEmpty())
	{
		// The structure must be set before the CSV text is read, since import refuses to run
		// without one.
		const UScriptStruct* Struct = FindStructByPath(LoadedRowStructPath);
		if (!Struct)
		{
			UE_LOG(LogDataTable, Warning, "DataTable '%s': RowStruct %s is not a known structure", *GetName(), *LoadedRowStructPath);
		}
		else
		{
			SetRowStruct(Struct);
		}
	}
	if (!LoadedCSVLines.IsEmpty())
	{
		// Joining first lets a quoted cell run over several entries, and reported line numbers
		// count from the first entry.
		CreateTableFromCSVString(FString::Join(LoadedCSVLines, "\n"));
	}
	// With both emptied, another PostLoad call would leave the rows as they are.
	LoadedRowStructPath.Empty();
	LoadedCSVLines.Empty();
}
