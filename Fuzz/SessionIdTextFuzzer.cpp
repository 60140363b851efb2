// Session-id text from other players (presence, session settings, remote calls):
// UCommonSessionSubsystem::MakeOnlineSessionId.
#include "FuzzSupport.h"

#include "CommonSessionSubsystem.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineIdRegistry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	UE::Online::FOnlineCloud Cloud;
	Cloud.ApplyConfigText(FString("[Provider Epic]\n[Provider Steam]\n"));
	FFuzzProcess Process;
	// Sessions this process knows, so that well-formed text can name one.
	UE::Online::FOnlineIdRegistryRegistry& Registry = UE::Online::FOnlineIdRegistryRegistry::Get();
	Registry.FindOrAddSessionId(UE::Online::EOnlineServices::Epic, 1);
	Registry.FindOrAddSessionId(UE::Online::EOnlineServices::Steam, 0xFFFFFFFFFFFFFFFFull);

	const FString Text = FuzzText(Data, Size);
	const UE::Online::FOnlineSessionId Id = UCommonSessionSubsystem::MakeOnlineSessionId(Text);
	if (Id.IsValid())
	{
		// What names a session is how the session is written, in any letter case.
		const FString Written = UCommonSessionSubsystem::OnlineSessionIdToString(Id);
		FUZZ_EXPECT(Written.Equals(Text, ESearchCase::IgnoreCase));
		FUZZ_EXPECT(UCommonSessionSubsystem::MakeOnlineSessionId(Written) == Id);
	}
	return 0;
}
