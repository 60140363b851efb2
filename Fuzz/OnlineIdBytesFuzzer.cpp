// Online-id replication bytes from other processes: FOnlineIdRegistryRegistry::ToAccountId,
// ToSessionId and ToLobbyId. The first byte picks the services type, the second the kind of id.
#include "FuzzSupport.h"

#include "GameFramework/OnlineReplStructs.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineIdRegistry.h"

namespace
{
	// The keys cover one byte, two bytes (65290 is 0xFF0A) and the full 64 bits
	// (18446744073709551615 is 2^64 - 1), so the input can hit known accounts of different widths.
	const char* const CloudText = R"ini(
[Provider Epic]
[Provider Steam]
[Account Epic one]
Key=1
[Account Epic wide]
Key=65290
[Account Steam big]
Key=18446744073709551615
)ini";

	// An invalid id counts as a refusal and passes. A valid one must write back exactly the bytes
	// it was read from, so no two encodings may name the same id.
	template <typename IdType>
	void ExpectRoundTrip(const UE::Online::FOnlineIdRegistryRegistry& Registry, const IdType& Id, const TArray<uint8>& Bytes)
	{
		if (Id.IsValid())
		{
			FUZZ_EXPECT(Registry.ToReplicationData(Id) == Bytes);
		}
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 2)
	{
		return 0;
	}
	UE::Online::FOnlineCloud Cloud;
	Cloud.ApplyConfigText(CloudText);
	FFuzzProcess Process;

	// The byte is cast without a range check, so values that name no services type reach the
	// registry too.
	const auto Services = static_cast<UE::Online::EOnlineServices>(Data[0]);
	const TArray<uint8> Bytes(Data + 2, static_cast<int32>(Size - 2));
	UE::Online::FOnlineIdRegistryRegistry& Registry = UE::Online::FOnlineIdRegistryRegistry::Get();
	switch (Data[1] % 3)
	{
	case 0: ExpectRoundTrip(Registry, Registry.ToAccountId(Services, Bytes), Bytes); break;
	case 1: ExpectRoundTrip(Registry, Registry.ToSessionId(Services, Bytes), Bytes); break;
	default: ExpectRoundTrip(Registry, Registry.ToLobbyId(Services, Bytes), Bytes); break;
	}
	// The game framework's form of the same bytes.
	const FUniqueNetIdRepl Repl(Data[0], Bytes);
	// Two characters per byte, with the type byte counted in: three id bytes give 2 * (3 + 1) = 8.
	// Without id bytes the text has a fixed length of 7.
	FUZZ_EXPECT(Repl.ToString().Len() == (Bytes.IsEmpty() ? 7 : 2 * (Bytes.Num() + 1)));
	return 0;
}
