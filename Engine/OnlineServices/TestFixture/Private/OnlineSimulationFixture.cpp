/*
 * Builds simulated game processes on an in-memory cloud and signs users in on them. Calls into a
 * process's services are made inside that process's FProcessScope, while waiting is left to Wait,
 * which runs frames of every process.
 */
#include "Online/OnlineSimulationFixture.h"

namespace UE::Online::Test
{
	FOnlineSimulationFixture::FOnlineSimulationFixture(const FString& CloudConfig)
	{
		// Without text nothing is applied and bConfigured keeps its default of true, so an
		// unconfigured cloud does not count as a refused one.
		if (!CloudConfig.IsEmpty())
		{
			bConfigured = Cloud.ApplyConfigText(CloudConfig);
		}
	}

	// The simulation, declared after the cloud, ends its processes first.
	FOnlineSimulationFixture::~FOnlineSimulationFixture() = default;

	FGameProcess& FOnlineSimulationFixture::AddProcess(FGameProcessParams Params)
	{
		return Simulation.AddProcess(std::move(Params));
	}

	FGameProcess& FOnlineSimulationFixture::AddProcess(const FString& Name, const FString& EngineIni, const FString& GameIni)
	{
		FGameProcessParams Params;
		Params.Name = Name;
		if (!EngineIni.IsEmpty())
		{
			Params.ConfigTexts.Add({FString("Engine"), EngineIni});
		}
		if (!GameIni.IsEmpty())
		{
			Params.ConfigTexts.Add({FString("Game"), GameIni});
		}
		return AddProcess(std::move(Params));
	}

	TSharedPtr<IOnlineServices> FOnlineSimulationFixture::GetServices(FGameProcess& Process, EOnlineServices Services)
	{
		FProcessScope Scope(Process.GetContext());
		return UE::Online::GetServices(Services);
	}

	FAccountId FOnlineSimulationFixture::Login(FGameProcess& Process, EOnlineServices Services, int32 PlatformUserId, FName CredentialsType, const FString& CredentialsId,
		const FString& CredentialsToken)
	{
		TSharedPtr<IOnlineServices> Online = GetServices(Process, Services);
		IAuthPtr Auth = Online ? Online->GetAuthInterface() : IAuthPtr();
		if (!Auth)
		{
			return FAccountId();
		}
		// Declared outside the block so that the handle outlives the scope: the call is made as
		// this process, the waiting is done as none in particular.
		TOnlineAsyncOpHandle<FAuthLogin> Handle;
		{
			FProcessScope Scope(Process.GetContext());
			FAuthLogin::Params Params;
			Params.PlatformUserId = FPlatformUserId::CreateFromInternalId(PlatformUserId);
			Params.CredentialsType = CredentialsType;
			Params.CredentialsId = CredentialsId;
			Params.CredentialsToken = FCredentialsToken(CredentialsToken);
			Handle = Auth->Login(std::move(Params));
		}
		const TOnlineResult<FAuthLogin> Result = Wait(Handle);
		// Every failure, a timeout included, ends as an invalid id; a test that needs the error
		// must call the auth interface itself.
		return Result.IsOk() ? Result.GetOkValue().AccountInfo->AccountId : FAccountId();
	}
}
