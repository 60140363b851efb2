// Arguments of the controller component's remote calls, as another player's process sends them:
// the first byte picks the call, the rest are its argument bytes. They are read as the receiver
// reads them, then checked as the server (registration, mirror answer) or the mirror host (member
// lists) checks them.
#include "FuzzSupport.h"

#include "ControllerComponentArguments.h"
#include "Misc/DateTime.h"
#include "Net/NetSerialization.h"
#include "Online/OnlineCloud.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineIntegrationControllerComponent.h"
#include "Serialization/MemoryReader.h"

namespace
{
	const char* const CloudText = R"ini(
[Provider Epic]
[Provider Steam]
[Account Steam one]
Key=1
[Account Epic two]
Key=2
)ini";

	template <typename... ArgTypes>
	bool ReadArguments(const TArray<uint8>& Bytes, ArgTypes&... Arguments)
	{
		FMemoryReader Reader(Bytes);
		((Reader << Arguments), ...);
		return !Reader.IsError() && Reader.AtEnd();
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QuietFuzzLog();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	UE::Online::FOnlineCloud Cloud;
	Cloud.ApplyConfigText(CloudText);
	FFuzzProcess Process;
	const TArray<uint8> Bytes(Data + 1, static_cast<int32>(Size - 1));
	UE::Online::FOnlineIdRegistryRegistry& Registry = UE::Online::FOnlineIdRegistryRegistry::Get();

	switch (Data[0] % 5)
	{
	case 0:
	{
		TArray<uint8> AccountBytes;
		FName Backend;
		if (ReadArguments(Bytes, AccountBytes, Backend))
		{
			const UE::Online::FAccountId Account = UE::OnlineIntegration::DecodeRegisteredAccount(Backend, AccountBytes);
			// A taken account is one of the named backend, and reads back as the bytes sent.
			if (Account.IsValid())
			{
				FUZZ_EXPECT(Account.GetOnlineServicesType() == UE::OnlineIntegration::ServicesOfBackendName(Backend));
				FUZZ_EXPECT(Registry.ToReplicationData(Account) == AccountBytes);
			}
		}
		break;
	}
	case 1:
	{
		FString SessionIdStr;
		if (ReadArguments(Bytes, SessionIdStr))
		{
			UE::OnlineIntegration::IsAcceptableMirrorAnswer(SessionIdStr);
		}
		break;
	}
	case 2:
	{
		FMirrorSessionCreationParams Params;
		if (ReadArguments(Bytes, Params))
		{
			// No definition of that path exists here: only null gets through.
			FUZZ_EXPECT(Params.SessionDefinition.Get() == nullptr);
		}
		break;
	}
	case 3:
	{
		TArray<FSessionMemberAccountIdData> Members;
		if (ReadArguments(Bytes, Members))
		{
			for (const FSessionMemberAccountIdData& Member : Members)
			{
				const UE::Online::FAccountId Account = Registry.ToAccountId(UE::Online::EOnlineServices::Steam, Member.AccountIdRepData);
				if (Account.IsValid())
				{
					FUZZ_EXPECT(Registry.ToReplicationData(Account) == Member.AccountIdRepData);
				}
			}
		}
		break;
	}
	default:
	{
		FDateTime Timestamp;
		ReadArguments(Bytes, Timestamp);
		break;
	}
	}
	return 0;
}
