/*
 * Routes log messages to stderr and to an optional capture object, and ends the process on fatal
 * messages and failed assertions. The console level, prefix callback and current capture sit in
 * one shared state. Captures form a stack: each remembers the one before it and puts it back when
 * destroyed, so they must be destroyed in reverse order of creation.
 */
#include "Logging/LogMacros.h"

#include <cstdio>
#include <cstdlib>

DEFINE_LOG_CATEGORY(LogTemp);
DEFINE_LOG_CATEGORY(LogCore);

namespace
{
	struct FLogState
	{
		ELogVerbosity::Type ConsoleVerbosity = ELogVerbosity::Warning;
		std::function<FString()> Prefix;
		FLogCapture* Capture = nullptr;
	};

	FLogState& State()
	{
		// Built on first use, so logging from another file's static initialisers finds it ready.
		static FLogState S;
		return S;
	}
}

const char* LexToString(ELogVerbosity::Type Verbosity)
{
	switch (Verbosity)
	{
	case ELogVerbosity::NoLogging: return "NoLogging";
	case ELogVerbosity::Fatal: return "Fatal";
	case ELogVerbosity::Error: return "Error";
	case ELogVerbosity::Warning: return "Warning";
	case ELogVerbosity::Display: return "Display";
	case ELogVerbosity::Log: return "Log";
	case ELogVerbosity::Verbose: return "Verbose";
	case ELogVerbosity::VeryVerbose: return "VeryVerbose";
	}
	return "Unknown";
}

FLogCategoryBase::FLogCategoryBase(const char* InName, ELogVerbosity::Type InDefault, ELogVerbosity::Type)
	: Name(InName), DefaultVerbosity(InDefault), Verbosity(InDefault)
{
}

void FLog::Write(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, FString Message)
{
	FLogState& S = State();
	if (Verbosity <= S.ConsoleVerbosity)
	{
		// Calling an empty std::function throws, hence the test.
		const FString Prefix = S.Prefix ? S.Prefix() : FString();
		std::fprintf(stderr, "%s%s: %s: %s\n", *Prefix, Category.GetCategoryName().GetPlainNameString(), LexToString(Verbosity), *Message);
	}
	// A capture also receives messages that the console level filters out. The move must stay
	// after the print, which still reads Message.
	if (S.Capture)
	{
		S.Capture->Lines.Add(FLogLine{Category.GetCategoryName(), Verbosity, std::move(Message)});
	}
	if (Verbosity == ELogVerbosity::Fatal)
	{
		std::abort();
	}
}

bool FLog::IsReceived(ELogVerbosity::Type Verbosity)
{
	const FLogState& S = State();
	// Fatal counts as received even with no listener, because Write has to run to abort.
	return Verbosity <= S.ConsoleVerbosity || S.Capture != nullptr || Verbosity == ELogVerbosity::Fatal;
}

void FLog::SetConsoleVerbosity(ELogVerbosity::Type Verbosity)
{
	State().ConsoleVerbosity = Verbosity;
}

ELogVerbosity::Type FLog::GetConsoleVerbosity()
{
	return State().ConsoleVerbosity;
}

void FLog::SetConsolePrefix(std::function<FString()> Prefix)
{
	State().Prefix = std::move(Prefix);
}

FLogCapture::FLogCapture() : Previous(State().Capture)
{
	State().Capture = this;
}

FLogCapture::~FLogCapture()
{
	State().Capture = Previous;
	// Nested captures see what the inner one saw, so an outer test fixture misses nothing.
	if (Previous)
	{
		for (FLogLine& Line : Lines)
		{
			// While the inner capture was active the outer one got nothing, so appending keeps the
			// lines in time order.
			Previous->Lines.Add(std::move(Line));
		}
	}
}

bool FLogCapture::Contains(const FString& Message) const
{
	return Count(Message) > 0;
}

bool FLogCapture::Contains(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message) const
{
	return Lines.ContainsByPredicate([&](const FLogLine& Line)
	{
		return Line.Category == Category && Line.Verbosity == Verbosity && Line.Message.Equals(Message, ESearchCase::CaseSensitive);
	});
}

int32 FLogCapture::Count(const FString& Message) const
{
	int32 N = 0;
	for (const FLogLine& Line : Lines)
	{
		// Compares the whole message, not a part of it: "file" does not count in "no file".
		N += Line.Message.Equals(Message, ESearchCase::CaseSensitive) ? 1 : 0;
	}
	return N;
}

namespace UE::Core::Private
{
	void AssertFailed(const char* Expr, const char* File, int Line, const char* Message)
	{
		std::fprintf(stderr, "Assertion failed: %s [%s:%d] %s\n", Expr, File, Line, Message);
		std::fflush(stderr);
		std::abort();
	}

	bool EnsureFailed(const char* Expr, const char* File, int Line)
	{
		std::fprintf(stderr, "Ensure condition failed: %s [%s:%d]\n", Expr, File, Line);
		// Execution goes on after a failed ensure, and the false lets the caller branch on it.
		return false;
	}
}
