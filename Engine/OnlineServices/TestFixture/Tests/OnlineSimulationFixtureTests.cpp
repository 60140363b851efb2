/*
 * Checks that whole game processes, run frame by frame by the simulation, can sign in to a shared
 * cloud. Two processes bind their own platform user 0 to different accounts, and the cloud must
 * tell them apart by process name.
 */
#include "Online/OnlineSimulationFixture.h"

#include "Engine/GameInstance.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(FOnlineSimulationFixture, GameProcessesCompleteOnlineCallsInTheirFrames)
{
	FOnlineSimulationFixture Fixture(TEXT("[Provider Epic]\nDefault=true\n[Account Epic alice]\nCredential=AccountPortal\nPlatformUser=0@Host\n"
										  "[Account Epic bob]\nCredential=AccountPortal\nPlatformUser=0@Client\n"));
	ASSERT_TRUE(Fixture.IsConfigured());
	FGameProcess& Host = Fixture.AddProcess("Host");
	FGameProcess& Client = Fixture.AddProcess("Client");
	EXPECT_TRUE(Fixture.Login(Host, EOnlineServices::Epic, 0, LoginCredentialsType::AccountPortal).IsValid());
	// Asks for Default where Host asked for Epic: the configuration marks Epic as the default
	// provider, so bob's login is the second of the two Epic calls counted below.
	EXPECT_TRUE(Fixture.Login(Client, EOnlineServices::Default, 0, LoginCredentialsType::AccountPortal).IsValid());
	EXPECT_TRUE(Fixture->IsLoggedIn("Epic", "alice", "Host"));
	EXPECT_TRUE(Fixture->IsLoggedIn("Epic", "bob", "Client"));
	EXPECT_EQ(Fixture->CountCalls("Epic", "Login"), 2);

	// A process that ends takes its sign-ins with it.
	Fixture.GetSimulation().RemoveProcess("Client");
	EXPECT_FALSE(Fixture->IsLoggedIn("Epic", "bob"));
	FProcessScope Scope(Host.GetContext());
	EXPECT_TRUE(Host.GetGameInstance() != nullptr);
}
