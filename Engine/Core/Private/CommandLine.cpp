/*
 * Holds one command line text and an initialized flag per process context; setting replaces the
 * text, appending extends it, and either marks it initialized.
 */
#include "Misc/CommandLine.h"

#include "Misc/ProcessContext.h"

namespace
{
	struct FCommandLineState
	{
		FString Text;
		bool bInitialized = false;
	};

	FCommandLineState& State()
	{
		return FProcessContext::Current().Get<FCommandLineState>();
	}
}

const char* FCommandLine::Get()
{
	// Points into the stored text, so a later Set or Append can invalidate it.
	return *State().Text;
}

bool FCommandLine::IsInitialized()
{
	return State().bInitialized;
}

bool FCommandLine::Set(const char* NewCommandLine)
{
	FCommandLineState& S = State();
	S.Text = FString(NewCommandLine);
	S.bInitialized = true;
	return true;
}

void FCommandLine::Append(const char* AppendString)
{
	FCommandLineState& S = State();
	S.Text += AppendString ? AppendString : "";
	S.bInitialized = true;
}
