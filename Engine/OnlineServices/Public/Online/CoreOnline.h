#pragma once

#include "CoreMinimal.h"

namespace UE::Online
{
	// Which online services an object or id belongs to. Stored in the top 8 bits of every online id.
	enum class EOnlineServices : uint8
	{
		Null = 0,
		Epic,
		Xbox,
		PSN,
		Nintendo,
		Reserved_5,
		Steam,
		Google,
		GooglePlay,
		Apple,
		AppleGameKit,
		Samsung,
		Oculus,
		Tencent,
		Reserved_14,
		Reserved_15,
		Reserved_16,
		Reserved_17,
		Reserved_18,
		Reserved_19,
		Reserved_20,
		Reserved_21,
		Reserved_22,
		Reserved_23,
		Reserved_24,
		Reserved_25,
		Reserved_26,
		Reserved_27,
		GameDefined_0 = 28,
		GameDefined_1,
		GameDefined_2,
		GameDefined_3,
		// No services: what an unparsed name leaves behind.
		None = 253,
		// The services of the platform the game runs on.
		Platform = 254,
		// The services configured as the default.
		Default = 255
	};

	// The name of a services type ("Epic", "Steam" ...); "Invalid" for a value without a name.
	const TCHAR* LexToString(EOnlineServices Value);
	// Case-insensitive; text that names no services type leaves OutValue unchanged.
	void LexFromString(EOnlineServices& OutValue, const TCHAR* InStr);

	namespace OnlineIdHandleTags
	{
		struct FAccount {};
		struct FSession {};
		struct FLobby {};
	}

	// An online id: the services type in the top 8 bits and a handle in the low 24 bits. Handles
	// belong to the id registry of the process that made them; ids cross processes only as
	// replication data (FOnlineIdRegistryRegistry). An id is valid when its handle is not 0.
	template <typename IdType>
	class TOnlineId
	{
	public:
		constexpr TOnlineId() = default;
		constexpr TOnlineId(EOnlineServices Type, uint32 Handle)
			: Value((static_cast<uint32>(Type) << 24) | (Handle & 0x00FFFFFFu))
		{
		}

		constexpr EOnlineServices GetOnlineServicesType() const { return static_cast<EOnlineServices>(Value >> 24); }
		constexpr uint32 GetHandle() const { return Value & 0x00FFFFFFu; }
		constexpr bool IsValid() const { return GetHandle() != 0; }
		// The whole 32-bit value, type and handle.
		constexpr uint32 GetValue() const { return Value; }

		friend constexpr bool operator==(const TOnlineId& A, const TOnlineId& B) { return A.Value == B.Value; }
		friend constexpr bool operator<(const TOnlineId& A, const TOnlineId& B) { return A.Value < B.Value; }
		friend uint32 GetTypeHash(const TOnlineId& Id) { return ::GetTypeHash(Id.Value); }

	private:
		uint32 Value = 0;
	};

	using FAccountId = TOnlineId<OnlineIdHandleTags::FAccount>;
	using FOnlineSessionId = TOnlineId<OnlineIdHandleTags::FSession>;
	using FOnlineLobbyId = TOnlineId<OnlineIdHandleTags::FLobby>;

	// Text of an id for log lines, from the current process's id registry ("Invalid" for an
	// invalid id); never secret.
	FString ToLogString(const FAccountId& Id);
	FString ToLogString(const FOnlineSessionId& Id);
	FString ToLogString(const FOnlineLobbyId& Id);
}
