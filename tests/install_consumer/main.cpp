#include "CoreMinimal.h"

#include <cstdio>

// Exercises a little of the installed engine layer: fails with exit code 1 when it misbehaves.
int main()
{
	TMap<FString, int32> Scores;
	Scores.Add(FString("Host"), 3);
	Scores.Add(FString("Client"), 4);
	Scores.FindOrAdd(FString("host")) += 2;

	const int32* Host = Scores.Find(FString("HOST"));
	if (Scores.Num() != 2 || !Host || *Host != 5)
	{
		std::fprintf(stderr, "InstallConsumer: unexpected map contents\n");
		return 1;
	}

	FProcessContext Process(FString("Consumer"));
	FProcessScope Scope(Process);
	const FString Line = FString::Printf("%s: %d entries, Host=%d", *FProcessContext::Current().GetName(), Scores.Num(), *Host);
	std::printf("InstallConsumer: %s\n", *Line);
	return 0;
}
