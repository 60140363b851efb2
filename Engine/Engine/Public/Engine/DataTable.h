#pragma once

#include "CoreUObject.h"

#include <type_traits>

DECLARE_LOG_CATEGORY_EXTERN(LogDataTable, Log, All);

// Base of every data-table row structure. A row structure derives from it and is reflected:
//   struct FMyRow : public FTableRowBase { DECLARE_USTRUCT(FMyRow) FString Id; };
//   IMPLEMENT_USTRUCT(FMyRow, "/Script/MyGame") { Builder.Base<FTableRowBase>(); Builder.Property("Id", &FMyRow::Id); }
// Rows are addressed through their row structure, so derive from it with single inheritance only.
struct FTableRowBase
{
	DECLARE_USTRUCT(FTableRowBase)

	FTableRowBase() = default;
	FTableRowBase(const FTableRowBase&) = default;
	FTableRowBase(FTableRowBase&&) = default;
	FTableRowBase& operator=(const FTableRowBase&) = default;
	FTableRowBase& operator=(FTableRowBase&&) = default;
	virtual ~FTableRowBase() = default;
};

// Rows of one reflected structure, by row name, in the order they were added. Game data
// (stats, activities ...) is authored as CSV text whose columns are the structure's fields.
//
// As a text asset the table names its row structure and carries its CSV lines:
//   Class=/Script/Engine.DataTable
//   RowStruct=/Script/MyGame.MyRow
//   +CSV=Name,Id,Points
//   +CSV=First,first_id,3
// (a line that starts and ends with a double quote is written quoted itself: +CSV="\"a\",b,\"c\"").
//
// Readers name what they read in a context text that appears in their log lines. Asking for
// another structure than the table holds is an Error and yields nothing; a missing row is a
// Warning (unless the caller says the row may be absent).
class UDataTable : public UObject
{
	DECLARE_UCLASS(UDataTable, UObject)
public:
	~UDataTable() override;

	const UScriptStruct* GetRowStruct() const { return RowStruct; }
	// The structure must derive from FTableRowBase; false, with a Warning, otherwise. Changing
	// the structure empties the table.
	bool SetRowStruct(const UScriptStruct* InRowStruct);

	int32 GetNumRows() const { return RowMap.Num(); }
	TArray<FName> GetRowNames() const;
	bool HasRow(const FName& RowName) const { return RowMap.Contains(RowName); }

	// Adds or replaces (in place) the row. A table without a structure takes T's. False, with a
	// Warning, for the name None or when the table holds another structure.
	template <typename T>
	bool AddRow(const FName& RowName, const T& Row)
	{
		static_assert(std::is_base_of_v<FTableRowBase, T>, "Data-table rows derive from FTableRowBase");
		if (!CanAddRow(RowName, T::StaticStruct()))
		{
			return false;
		}
		StoreRow(RowName, new T(Row));
		return true;
	}
	bool RemoveRow(const FName& RowName);
	void EmptyTable();

	// The row as T (the table's structure or one of its bases); null when missing or of another
	// structure.
	template <typename T>
	T* FindRow(const FName& RowName, const TCHAR* ContextString, bool bWarnIfRowMissing = true) const
	{
		if (!CheckRowStruct(T::StaticStruct(), "FindRow", ContextString))
		{
			return nullptr;
		}
		return static_cast<T*>(FindRowChecked(RowName, ContextString, bWarnIfRowMissing));
	}
	// The row's memory without any check; null when missing.
	void* FindRowUnchecked(const FName& RowName) const;

	// Appends every row, in table order; appends nothing when the table holds another structure.
	template <typename T>
	void GetAllRows(const TCHAR* ContextString, TArray<T*>& OutRowArray) const
	{
		if (!CheckRowStruct(T::StaticStruct(), "GetAllRows", ContextString))
		{
			return;
		}
		OutRowArray.Reserve(OutRowArray.Num() + RowMap.Num());
		for (const auto& Pair : RowMap)
		{
			OutRowArray.Add(static_cast<T*>(Pair.Value));
		}
	}
	// Calls Predicate(const FName& RowName, const T& Row) for every row, in table order.
	template <typename T, typename PredicateType>
	void ForeachRow(const TCHAR* ContextString, PredicateType&& Predicate) const
	{
		if (!CheckRowStruct(T::StaticStruct(), "ForeachRow", ContextString))
		{
			return;
		}
		for (const auto& Pair : RowMap)
		{
			Predicate(Pair.Key, *static_cast<const T*>(Pair.Value));
		}
	}

	// Replaces the rows with those of a CSV text: a header line "Name,Field1,Field2" (the first
	// column holds the row names, the others name fields of the row structure) and one line per
	// row, values written as the fields import them ("(A=1)" for structures, "(x,y)" for arrays;
	// quote cells that hold commas). A row with a value that does not import, a duplicate or empty
	// name or a wrong number of cells is skipped; an unknown column is ignored. Returns the
	// problems, each also logged as a Warning. Without a row structure or a header the table is
	// left as it was.
	TArray<FString> CreateTableFromCSVString(const FString& InString);

	// A loaded asset takes its row structure and rows from its RowStruct and CSV properties.
	void PostLoad() override;

private:
	bool CanAddRow(const FName& RowName, const UScriptStruct* Struct);
	void StoreRow(const FName& RowName, void* Row);
	bool CheckRowStruct(const UScriptStruct* Wanted, const TCHAR* Operation, const TCHAR* ContextString) const;
	void* FindRowChecked(const FName& RowName, const TCHAR* ContextString, bool bWarnIfRowMissing) const;
	void DeleteRow(void* Row) const;

	const UScriptStruct* RowStruct = nullptr;
	// Each value is a row of RowStruct, made by its NewDefault or by AddRow<RowStruct's type>.
	TMap<FName, void*> RowMap;
	// What an asset file names: the row structure's path and the CSV lines, used by PostLoad.
	FString LoadedRowStructPath;
	TArray<FString> LoadedCSVLines;
};
