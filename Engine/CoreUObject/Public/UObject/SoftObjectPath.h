#pragma once

#include "CoreMinimal.h"
#include "UObject/PropertyTypes.h"

class UObject;

// Text reference to an object that may not be loaded: "/Game/Sessions/DefaultSession.DefaultSession"
// (a long package name, a dot, the object's name). The null path is empty.
//
// A well-formed path has a package of at least two segments ("/Root/Name") and an object name,
// made of letters, digits, '_' and '-' only; "/Game/A/B" is read as "/Game/A/B.B". Text that is not
// well formed is kept as written (so it can be reported) but IsValid answers false and it never
// loads.
class FSoftObjectPath
{
public:
	FSoftObjectPath() = default;
	// Accepts "/Game/A/B.B", the same in double quotes, "Class'/Game/A/B.B'" and "/Game/A/B";
	// "None" and "" give the null path.
	FSoftObjectPath(const FString& PathText) { SetPath(PathText); }
	FSoftObjectPath(const char* PathText) { SetPath(FString(PathText)); }
	// The path the object was registered or loaded under in the asset registry, else its path name.
	explicit FSoftObjectPath(const UObject* Object);

	void SetPath(const FString& PathText);
	void Reset() { Path.Reset(); }
	// Parses config or struct text: false (Out unchanged) for text that is neither null nor well formed.
	static bool TryParse(const FString& Text, FSoftObjectPath& Out);

	bool IsNull() const { return Path.IsEmpty(); }
	bool IsValid() const { return bWellFormed; }
	// The path text, "" for the null path.
	const FString& ToString() const { return Path; }
	// "/Game/A/B" of "/Game/A/B.C"; "" when not well formed.
	FString GetLongPackageName() const;
	// "C" of "/Game/A/B.C"; "" when not well formed.
	FString GetAssetName() const;

	// The object if it is loaded or registered in the current process, without loading it.
	UObject* ResolveObject() const;
	// Loads the object through the current process's asset registry; null (with a Warning) when it
	// cannot be loaded.
	UObject* TryLoad() const;

	friend bool operator==(const FSoftObjectPath& A, const FSoftObjectPath& B) { return A.Path == B.Path; }
	friend uint32 GetTypeHash(const FSoftObjectPath& P) { return GetTypeHash(P.Path); }

private:
	FString Path;
	bool bWellFormed = false;
};

inline FString LexToString(const FSoftObjectPath& Path)
{
	return Path.ToString();
}

template <>
struct TPropertyTypeTraits<FSoftObjectPath>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FSoftObjectPath"; }
	static bool ImportText(const FString& Text, FSoftObjectPath& Value) { return FSoftObjectPath::TryParse(Text, Value); }
	static FString ExportText(const FSoftObjectPath& Value) { return Value.IsNull() ? FString("None") : Value.ToString(); }
};
