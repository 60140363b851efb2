// Account-id text (saved with save games): FLocalUserNetIdBundle::HexStringToAccountId.
#include "FuzzSupport.h"

#include "LocalUserInfo.h"
#include "Online/OnlineCloud.h"

namespace
{
	// Accounts whose numbers take one, two and eight bytes, so that ids can resolve.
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
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	UE::Online::FOnlineCloud Cloud;
	Cloud.ApplyConfigText(CloudText);
	FFuzzProcess Process;

	const FString Text = FuzzText(Data, Size);
	const UE::Online::FAccountId Id = FLocalUserNetIdBundle::HexStringToAccountId(Text);
	if (Id.IsValid())
	{
		// One text per account: what names an account is how the account is written.
		FUZZ_EXPECT(FLocalUserNetIdBundle::AccountIdToHexString(Id).Equals(Text.ToUpper()));
	}
	return 0;
}
