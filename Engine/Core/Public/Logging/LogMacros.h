#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

#include <functional>

namespace ELogVerbosity
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose
	};
}

const char* LexToString(ELogVerbosity::Type Verbosity);

// A named log category with its default and current verbosity.
class FLogCategoryBase
{
public:
	FLogCategoryBase(const char* Name, ELogVerbosity::Type DefaultVerbosity, ELogVerbosity::Type CompileTimeVerbosity);

	const FName& GetCategoryName() const { return Name; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	ELogVerbosity::Type GetDefaultVerbosity() const { return DefaultVerbosity; }
	void SetVerbosity(ELogVerbosity::Type NewVerbosity) { Verbosity = NewVerbosity; }
	bool IsSuppressed(ELogVerbosity::Type Level) const { return Level > Verbosity; }

private:
	FName Name;
	ELogVerbosity::Type DefaultVerbosity;
	ELogVerbosity::Type Verbosity;
};

struct FLogLine
{
	FName Category;
	ELogVerbosity::Type Verbosity;
	FString Message;
};

// Where log lines go. The console prints lines up to its own verbosity; captures record every
// line that passes its category's verbosity.
class FLog
{
public:
	static void Write(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, FString Message);
	// Whether a line of that verbosity reaches the console or a capture (a fatal line always
	// does): UE_LOG formats nothing that nobody would read.
	static bool IsReceived(ELogVerbosity::Type Verbosity);
	static void SetConsoleVerbosity(ELogVerbosity::Type Verbosity);
	static ELogVerbosity::Type GetConsoleVerbosity();
	// Prefix printed before every console line, for telling simulated processes apart.
	static void SetConsolePrefix(std::function<FString()> Prefix);
};

// Records the log lines written while it lives; tests assert on exact text.
class FLogCapture
{
public:
	FLogCapture();
	~FLogCapture();
	FLogCapture(const FLogCapture&) = delete;
	FLogCapture& operator=(const FLogCapture&) = delete;

	const TArray<FLogLine>& GetLines() const { return Lines; }
	bool Contains(const FString& Message) const;
	bool Contains(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message) const;
	int32 Count(const FString& Message) const;
	void Clear() { Lines.Reset(); }

private:
	friend class FLog;
	TArray<FLogLine> Lines;
	FLogCapture* Previous = nullptr;
};

// The default verbosity travels with the declaration, so DEFINE_LOG_CATEGORY needs only the name.
#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	inline constexpr ELogVerbosity::Type CategoryName##_DefaultVerbosity = ELogVerbosity::DefaultVerbosity; \
	extern FLogCategoryBase CategoryName;
#define DEFINE_LOG_CATEGORY(CategoryName) \
	FLogCategoryBase CategoryName(#CategoryName, CategoryName##_DefaultVerbosity, ELogVerbosity::All);
#define DEFINE_LOG_CATEGORY_WITH_VERBOSITY(CategoryName, DefaultVerbosity) \
	FLogCategoryBase CategoryName(#CategoryName, ELogVerbosity::DefaultVerbosity, ELogVerbosity::All);
#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	static FLogCategoryBase CategoryName(#CategoryName, ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity);

#define UE_LOG(CategoryName, Verbosity, Format, ...) \
	do \
	{ \
		if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity) && FLog::IsReceived(ELogVerbosity::Verbosity)) \
		{ \
			FLog::Write((CategoryName), ELogVerbosity::Verbosity, FString::Printf(Format, ##__VA_ARGS__)); \
		} \
	} while (0)

DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All);
