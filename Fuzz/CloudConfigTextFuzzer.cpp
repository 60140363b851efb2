// The in-memory online services' configuration text: FOnlineCloud::ApplyConfigText.
#include "FuzzSupport.h"

#include "Online/OnlineCloud.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FFuzzProcess Process;
	UE::Online::FOnlineCloud Cloud;
	const FString Text = FuzzText(Data, Size);
	Cloud.ApplyConfigText(Text);
	// Applied again over itself: accounts and providers that exist are reconfigured.
	Cloud.ApplyConfigText(Text);
	return 0;
}
