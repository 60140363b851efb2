#pragma once

#include "CoreMinimal.h"

#include <ostream>

// Readable values in failed expectations on the engine's strings (and arrays of them, which
// GoogleTest prints element by element).
inline void PrintTo(const FString& Text, std::ostream* Out)
{
	*Out << '"' << *Text << '"';
}

inline void PrintTo(const FName& Name, std::ostream* Out)
{
	*Out << *Name.ToString();
}

inline void PrintTo(const FText& Text, std::ostream* Out)
{
	*Out << "FText \"" << *Text.ToString() << '"';
}
