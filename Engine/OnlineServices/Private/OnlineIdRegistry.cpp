/*
 * Gives account, session and lobby ids small handles that are valid within one process, and maps
 * them back to the cloud's 64-bit keys. Each handle indexes an append-only table, with a map for
 * the opposite direction. Since handles differ between processes, ids travel as the bytes of their
 * key, and the receiver turns these into a handle of its own. Incoming bytes yield a valid handle
 * only if they are well formed and the id is already known here or found in the active cloud. Zero
 * means "no id" for keys and handles alike.
 */
#include "Online/OnlineIdRegistry.h"

#include "Online/OnlineServices.h"
#include "OnlineCloudState.h"

namespace UE::Online
{
	namespace
	{
		enum class EIdKind : uint8
		{
			Account,
			Session,
			Lobby
		};

		// Handles run from 1 to this value, 16,777,215, and so fit in 24 bits.
		constexpr uint32 MaxHandle = 0x00FFFFFFu;

		// What a handle stands for.
		struct FHandleEntry
		{
			EOnlineServices Services;
			EIdKind Kind;
			uint64 Key;

			friend bool operator==(const FHandleEntry& A, const FHandleEntry& B) { return A.Services == B.Services && A.Kind == B.Kind && A.Key == B.Key; }
			friend uint32 GetTypeHash(const FHandleEntry& Entry)
			{
				// The kind fits in the low byte, so shifting the services by 8 keeps the two from
				// overlapping before they are mixed with the key.
				return HashCombine(::GetTypeHash(Entry.Key), (static_cast<uint32>(Entry.Services) << 8) | static_cast<uint32>(Entry.Kind));
			}
		};

		// Writes the lowest byte first. Key 300 (0x012C) becomes 2C 01, and with fixed width six
		// zero bytes follow. The loop tests at its end, so at least one byte is written.
		TArray<uint8> EncodeKey(uint64 Key, bool bFixedWidth)
		{
			TArray<uint8> Bytes;
			do
			{
				Bytes.Add(static_cast<uint8>(Key & 0xFF));
				Key >>= 8;
			} while (Key != 0 || (bFixedWidth && Bytes.Num() < 8));
			return Bytes;
		}

		// 0 for bytes that are not the canonical form of a number.
		uint64 DecodeKey(const TArray<uint8>& Bytes, bool bFixedWidth)
		{
			// In the variable form a last byte of zero would be needless padding, so it is
			// refused; that leaves exactly one accepted byte form per key. Eight zero bytes pass
			// in the fixed form but decode to 0, which callers also treat as invalid.
			if (bFixedWidth ? Bytes.Num() != 8 : (Bytes.Num() < 1 || Bytes.Num() > 8 || Bytes.Last() == 0))
			{
				return 0;
			}
			uint64 Key = 0;
			// Starts from the highest byte, which is stored last: 2C 01 gives 1, then 1 * 256 +
			// 0x2C = 300.
			for (int32 Index = Bytes.Num() - 1; Index >= 0; --Index)
			{
				Key = (Key << 8) | Bytes[Index];
			}
			return Key;
		}

		const TCHAR* KindName(EIdKind Kind)
		{
			switch (Kind)
			{
			case EIdKind::Account: return TEXT("Account");
			case EIdKind::Session: return TEXT("Session");
			case EIdKind::Lobby: return TEXT("Lobby");
			}
			return TEXT("Id");
		}
	}

	struct FOnlineIdRegistryRegistry::FImpl
	{
		// One numbering for every id of the process, whatever its services and kind, so that two ids
		// with the same handle are the same id.
		TArray<FHandleEntry> Entries;
		// The reverse of Entries; both must be extended together. Nothing is ever removed from
		// either, so a handle keeps its meaning as long as the registry lives.
		TMap<FHandleEntry, uint32> Handles;

		uint32 FindOrAdd(EOnlineServices Services, EIdKind Kind, uint64 Key)
		{
			if (Key == 0)
			{
				return 0;
			}
			const FHandleEntry Entry{Services, Kind, Key};
			if (const uint32* Found = Handles.Find(Entry))
			{
				return *Found;
			}
			if (static_cast<uint32>(Entries.Num()) >= MaxHandle)
			{
				UE_LOG(LogOnlineServices, Error, "Online id registry: no %s handle left for %s", KindName(Kind), LexToString(Services));
				return 0;
			}
			// The count after adding is the handle, so the first entry gets 1 and sits at index 0.
			// FindKey relies on this offset.
			Entries.Add(Entry);
			const uint32 Handle = static_cast<uint32>(Entries.Num());
			Handles.Add(Entry, Handle);
			return Handle;
		}

		uint64 FindKey(EOnlineServices Services, EIdKind Kind, uint32 Handle) const
		{
			if (Handle == 0 || Handle > static_cast<uint32>(Entries.Num()))
			{
				return 0;
			}
			const FHandleEntry& Entry = Entries[static_cast<int32>(Handle - 1)];
			// Handles share one numbering, so a handle in range may belong to something else: one
			// issued for a session gives 0 when looked up as an account.
			return Entry.Services == Services && Entry.Kind == Kind ? Entry.Key : 0;
		}

		// Bytes are accepted when this process met the id before or the cloud knows it.
		uint32 FromReplicationData(EOnlineServices Services, EIdKind Kind, const TArray<uint8>& Bytes)
		{
			// Accounts use the variable-length form and the other kinds the fixed eight bytes, the
			// same choice ToReplicationData makes; the two must agree.
			const uint64 Key = DecodeKey(Bytes, Kind != EIdKind::Account);
			if (Key == 0)
			{
				return 0;
			}
			// Asked before the cloud, so an id met earlier still resolves when no cloud is active
			// or its session is gone.
			if (const uint32* Known = Handles.Find(FHandleEntry{Services, Kind, Key}))
			{
				return *Known;
			}
			const std::shared_ptr<FOnlineCloudState> Cloud = FOnlineCloudState::GetActive();
			const FCloudProvider* Provider = Cloud ? Cloud->FindProvider(Services) : nullptr;
			// Lobbies are not looked up in the cloud, so a lobby id is accepted only if this
			// process already has a handle for it.
			const bool bKnown = Provider && (Kind == EIdKind::Account ? Provider->Accounts.Contains(Key) : Kind == EIdKind::Session && Provider->Sessions.Contains(Key));
			return bKnown ? FindOrAdd(Services, Kind, Key) : 0;
		}

		template <typename IdType>
		FString ToLogString(const IdType& Id, EIdKind Kind) const
		{
			if (!Id.IsValid())
			{
				return FString(TEXT("Invalid"));
			}
			const uint64 Key = FindKey(Id.GetOnlineServicesType(), Kind, Id.GetHandle());
			// A handle that does not resolve is logged with its number, to tell it from an id that
			// was never set.
			if (Key == 0)
			{
				return FString::Printf("%s:%s:Unknown(%u)", LexToString(Id.GetOnlineServicesType()), KindName(Kind), Id.GetHandle());
			}
			return FString::Printf("%s:%s:%llu", LexToString(Id.GetOnlineServicesType()), KindName(Kind), static_cast<unsigned long long>(Key));
		}

		template <typename IdType>
		TArray<uint8> ToReplicationData(const IdType& Id, EIdKind Kind) const
		{
			if (!Id.IsValid())
			{
				return TArray<uint8>();
			}
			const uint64 Key = FindKey(Id.GetOnlineServicesType(), Kind, Id.GetHandle());
			// The sender gets an empty array here as for an invalid id, and DecodeKey refuses
			// empty input, so the receiver ends up with handle 0.
			if (Key == 0)
			{
				UE_LOG(LogOnlineServices, Warning, "ToReplicationData: %s handle %u of %s was not issued in this process", KindName(Kind), Id.GetHandle(), LexToString(Id.GetOnlineServicesType()));
				return TArray<uint8>();
			}
			return EncodeKey(Key, Kind != EIdKind::Account);
		}
	};

	FOnlineIdRegistryRegistry::FOnlineIdRegistryRegistry()
		: Impl(MakeUnique<FImpl>())
	{
	}

	// Defined here, where FImpl is complete, because destroying the owning pointer needs the full
	// type.
	FOnlineIdRegistryRegistry::~FOnlineIdRegistryRegistry() = default;

	// The registry belongs to the current process context, so the caller has to be running in the
	// process whose handles it means.
	FOnlineIdRegistryRegistry& FOnlineIdRegistryRegistry::Get()
	{
		return FProcessContext::Current().Get<FOnlineIdRegistryRegistry>();
	}

	FString FOnlineIdRegistryRegistry::ToLogString(const FAccountId& Id) const { return Impl->ToLogString(Id, EIdKind::Account); }
	FString FOnlineIdRegistryRegistry::ToLogString(const FOnlineSessionId& Id) const { return Impl->ToLogString(Id, EIdKind::Session); }
	FString FOnlineIdRegistryRegistry::ToLogString(const FOnlineLobbyId& Id) const { return Impl->ToLogString(Id, EIdKind::Lobby); }

	TArray<uint8> FOnlineIdRegistryRegistry::ToReplicationData(const FAccountId& Id) const { return Impl->ToReplicationData(Id, EIdKind::Account); }
	TArray<uint8> FOnlineIdRegistryRegistry::ToReplicationData(const FOnlineSessionId& Id) const { return Impl->ToReplicationData(Id, EIdKind::Session); }
	TArray<uint8> FOnlineIdRegistryRegistry::ToReplicationData(const FOnlineLobbyId& Id) const { return Impl->ToReplicationData(Id, EIdKind::Lobby); }

	// The services type comes from the caller, as the bytes do not contain it. Refused bytes still
	// give an id of that type, with handle 0.
	FAccountId FOnlineIdRegistryRegistry::ToAccountId(EOnlineServices Services, const TArray<uint8>& ReplicationData)
	{
		return FAccountId(Services, Impl->FromReplicationData(Services, EIdKind::Account, ReplicationData));
	}

	FOnlineSessionId FOnlineIdRegistryRegistry::ToSessionId(EOnlineServices Services, const TArray<uint8>& ReplicationData)
	{
		return FOnlineSessionId(Services, Impl->FromReplicationData(Services, EIdKind::Session, ReplicationData));
	}

	FOnlineLobbyId FOnlineIdRegistryRegistry::ToLobbyId(EOnlineServices Services, const TArray<uint8>& ReplicationData)
	{
		return FOnlineLobbyId(Services, Impl->FromReplicationData(Services, EIdKind::Lobby, ReplicationData));
	}

	// Repeated calls with the same services and key return the same handle. Key 0, or a full
	// table, gives handle 0.
	FAccountId FOnlineIdRegistryRegistry::FindOrAddAccountId(EOnlineServices Services, uint64 Key)
	{
		return FAccountId(Services, Impl->FindOrAdd(Services, EIdKind::Account, Key));
	}

	FOnlineSessionId FOnlineIdRegistryRegistry::FindOrAddSessionId(EOnlineServices Services, uint64 Key)
	{
		return FOnlineSessionId(Services, Impl->FindOrAdd(Services, EIdKind::Session, Key));
	}

	FOnlineLobbyId FOnlineIdRegistryRegistry::FindOrAddLobbyId(EOnlineServices Services, uint64 Key)
	{
		return FOnlineLobbyId(Services, Impl->FindOrAdd(Services, EIdKind::Lobby, Key));
	}

	// The overload picks the kind, and a result of 0 means this registry has no matching entry for
	// the id.
	uint64 FOnlineIdRegistryRegistry::FindKey(const FAccountId& Id) const { return Impl->FindKey(Id.GetOnlineServicesType(), EIdKind::Account, Id.GetHandle()); }
	uint64 FOnlineIdRegistryRegistry::FindKey(const FOnlineSessionId& Id) const { return Impl->FindKey(Id.GetOnlineServicesType(), EIdKind::Session, Id.GetHandle()); }
	uint64 FOnlineIdRegistryRegistry::FindKey(const FOnlineLobbyId& Id) const { return Impl->FindKey(Id.GetOnlineServicesType(), EIdKind::Lobby, Id.GetHandle()); }
}
