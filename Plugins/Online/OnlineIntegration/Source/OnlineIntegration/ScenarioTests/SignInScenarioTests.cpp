#include "CommonUserSubsystem.h"
#include "LocalUserInfo.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLink.h"

using namespace UE::Online;

// A host and two clients on one cloud, each signing its own first player in.
class SignInScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		AddAccount("Epic", "alice").PlatformUser(0, "Host");
		AddAccount("Epic", "bob").PlatformUser(0, "Client1");
		AddAccount("Epic", "carol").PlatformUser(0, "Client2");
		StartHost(FBackendConfig::ForProviders({"Epic"}));
		StartClient(FBackendConfig::ForProviders({"Epic"}));
		StartClient(FBackendConfig::ForProviders({"Epic"}));
	}

	// The account the process's first player holds on Epic, read inside that process.
	static FString SignedInAccount(FTestProcess& Process)
	{
		FProcessScope InProcess = Process.Scope();
		const ULocalUserInfo* User = Process.Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0));
		const UOnlineUserBackendLink* Link = User ? User->GetUserBackend(Process.Backend("Epic")) : nullptr;
		if (!Link || Link->GetLoginStatus() != ECommonUserLoginStatus::LoggedIn)
		{
			return FString();
		}
		return Link->GetNickname();
	}
};

TEST_F(SignInScenario, EachProcessSignsInItsOwnPlayer)
{
	// The client signs in first: nothing of its sign-in reaches the host's users.
	EXPECT_TRUE(Client(1).SignIn(0, "Epic").IsValid());
	EXPECT_EQ(SignedInAccount(Client(1)), FString("bob"));
	EXPECT_EQ(SignedInAccount(Host()), FString());
	EXPECT_EQ(SignedInAccount(Client(2)), FString());

	EXPECT_TRUE(Host().SignIn(0, "Epic").IsValid());
	EXPECT_TRUE(Client(2).SignIn(0, "Epic").IsValid());
	EXPECT_EQ(SignedInAccount(Host()), FString("alice"));
	EXPECT_EQ(SignedInAccount(Client(1)), FString("bob"));
	EXPECT_EQ(SignedInAccount(Client(2)), FString("carol"));
	EXPECT_TRUE(Cloud.IsLoggedIn("Epic", "alice"));
	EXPECT_TRUE(Cloud.IsLoggedIn("Epic", "bob"));
	EXPECT_TRUE(Cloud.IsLoggedIn("Epic", "carol"));
	// Each process's services logged in once, for their own player.
	for (const char* Process : {"Host", "Client1", "Client2"})
	{
		SCOPED_TRACE(Process);
		EXPECT_EQ(Cloud.CountCalls("Epic", "Login", Process), 1);
	}

	// One client leaving ends only its own sign-in.
	StopProcess(Client(1));
	Simulation.RunFrames(2);
	EXPECT_EQ(SignedInAccount(Host()), FString("alice"));
	EXPECT_EQ(SignedInAccount(Client(2)), FString("carol"));
}
