/*
 * Finds, creates and destroys the services objects of the current process, keyed by service type
 * and instance name. GetServices resolves the Default and Platform aliases through the active
 * cloud, returns the stored object if there is one, and otherwise constructs, stores and
 * initializes a new one. The registry lives in the process context, so processes do not share
 * services, and its destructor shuts down those still stored.
 */
#include "Online/OnlineServices.h"

#include "OnlineServicesCloud.h"

DEFINE_LOG_CATEGORY(LogOnlineServices);

namespace UE::Online
{
	namespace
	{
		struct FServicesKey
		{
			EOnlineServices Type;
			FName InstanceName;

			friend bool operator==(const FServicesKey& A, const FServicesKey& B) { return A.Type == B.Type && A.InstanceName == B.InstanceName; }
			friend uint32 GetTypeHash(const FServicesKey& Key) { return HashCombine(::GetTypeHash(Key.Type), GetTypeHash(Key.InstanceName)); }
		};

		// The services objects of one process. When the process ends they leave the run, even if
		// someone still holds one of them.
		struct FOnlineServicesRegistry
		{
			TMap<FServicesKey, std::shared_ptr<FOnlineServicesCloud>> Services;

			~FOnlineServicesRegistry()
			{
				for (TPair<FServicesKey, std::shared_ptr<FOnlineServicesCloud>>& Pair : Services)
				{
					Pair.Value->Shutdown();
				}
			}
		};

		FOnlineServicesRegistry& GetRegistry()
		{
			FProcessContext& Process = FProcessContext::Current();
			// Made first, so that they outlive the services when the process ends.
			FTSTicker::GetCoreTicker();
			Process.Get<FOnlineIdRegistryRegistry>();
			return Process.Get<FOnlineServicesRegistry>();
		}

		// Objects are stored under the resolved type, so asking for Default and asking for the
		// type it maps to reach the same object. With no cloud the alias stays as it is and
		// becomes the key.
		EOnlineServices ResolveType(EOnlineServices Type, const FOnlineCloudState* Cloud)
		{
			if (!Cloud)
			{
				return Type;
			}
			if (Type == EOnlineServices::Default)
			{
				return Cloud->DefaultServices;
			}
			if (Type == EOnlineServices::Platform)
			{
				return Cloud->PlatformServices;
			}
			return Type;
		}
	}

	TSharedPtr<IOnlineServices> GetServices(EOnlineServices OnlineServices, FName InstanceName)
	{
		const std::shared_ptr<FOnlineCloudState> Cloud = FOnlineCloudState::GetActive();
		const EOnlineServices Type = ResolveType(OnlineServices, Cloud.get());
		FOnlineServicesRegistry& Registry = GetRegistry();
		const FServicesKey Key{Type, InstanceName};
		// Comes before the cloud check, so services that already exist are still returned when no
		// cloud is active.
		if (const std::shared_ptr<FOnlineServicesCloud>* Found = Registry.Services.Find(Key))
		{
			return TSharedPtr<IOnlineServices>(*Found);
		}
		if (!Cloud)
		{
			UE_LOG(LogOnlineServices, Warning, "GetServices(%s): no online cloud is active in this run", LexToString(OnlineServices));
			return TSharedPtr<IOnlineServices>();
		}
		const FCloudProvider* Provider = Cloud->FindProvider(Type);
		if (!Provider || Type == EOnlineServices::None)
		{
			UE_LOG(LogOnlineServices, Warning, "GetServices(%s): the online cloud has no such provider", LexToString(OnlineServices));
			return TSharedPtr<IOnlineServices>();
		}
		std::shared_ptr<FOnlineServicesCloud> Services = std::make_shared<FOnlineServicesCloud>(Cloud, Provider->Name, Type, InstanceName);
		// Stored before Initialize, so a GetServices call for the same key made during
		// initialization gets this object and not a second one.
		Registry.Services.Add(Key, Services);
		Services->Initialize();
		UE_LOG(LogOnlineServices, Verbose, "[%s] Created %s online services", *FProcessContext::Current().GetName(), LexToString(Type));
		return TSharedPtr<IOnlineServices>(Services);
	}

	// Looks without creating anything, unlike GetServices.
	bool IsLoaded(EOnlineServices OnlineServices, FName InstanceName)
	{
		const std::shared_ptr<FOnlineCloudState> Cloud = FOnlineCloudState::GetActive();
		return GetRegistry().Services.Contains(FServicesKey{ResolveType(OnlineServices, Cloud.get()), InstanceName});
	}

	void DestroyService(EOnlineServices OnlineServices, FName InstanceName)
	{
		const std::shared_ptr<FOnlineCloudState> Cloud = FOnlineCloudState::GetActive();
		// Keeps the object alive through Shutdown once its map entry is gone. Anyone else still
		// holding it has a shut-down object whose calls fail with NotConfigured.
		std::shared_ptr<FOnlineServicesCloud> Removed;
		if (GetRegistry().Services.RemoveAndCopyValue(FServicesKey{ResolveType(OnlineServices, Cloud.get()), InstanceName}, Removed))
		{
			Removed->Shutdown();
		}
	}
}
