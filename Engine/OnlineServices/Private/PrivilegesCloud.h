/*
 * Answers privilege queries from cloud account data through a services reference, which must
 * outlive the object.
 */
#pragma once

#include "OnlineServicesCloud.h"

namespace UE::Online
{
	class FPrivilegesCloud final : public IPrivileges
	{
	public:
		explicit FPrivilegesCloud(FOnlineServicesCloud& InServices) : Services(InServices) {}

		TOnlineAsyncOpHandle<FQueryUserPrivilege> QueryUserPrivilege(FQueryUserPrivilege::Params&& Params) override;

	private:
		FOnlineServicesCloud& Services;
	};
}
