/*
 * Checks how a change of connection status, made on the simulated cloud, reaches the connectivity
 * services of the processes it concerns. The tests take the Epic connectivity interface of a
 * process and attach a recorder before they change anything, so that the recorder sees the event.
 * The change goes to the cloud through Fixture->, Fixture.Tick() then delivers the event, and the
 * recorder is read last.
 */
#include "Online/OnlineCloudFixture.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::Online::Test;

TEST(FConnectivityCloud, StatusChangesReachTheProcessesTheyConcern)
{
	FOnlineCloudFixture Fixture(GetTwoPlayerConfig());
	FProcessContext& Host = Fixture.AddProcess("Host");
	FProcessContext& Client = Fixture.AddProcess("Client");
	IConnectivityPtr OnHost = Fixture.GetServices(Host, EOnlineServices::Epic)->GetConnectivityInterface();
	IConnectivityPtr OnClient = Fixture.GetServices(Client, EOnlineServices::Epic)->GetConnectivityInterface();
	TOnlineEventRecorder<FConnectionStatusChanged> HostEvents(OnHost->OnConnectionStatusChanged());
	TOnlineEventRecorder<FConnectionStatusChanged> ClientEvents(OnClient->OnConnectionStatusChanged());
	EXPECT_EQ(OnHost->GetConnectionStatus({}).GetOkValue().Status, EOnlineServicesConnectionStatus::Connected);

	// The third argument narrows the change to the process named Client, so Host must come out of
	// this step without an event.
	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected, "Client");
	// The status is at once what the services answer; the event follows on the next tick.
	EXPECT_EQ(OnClient->GetConnectionStatus({}).GetOkValue().Status, EOnlineServicesConnectionStatus::NotConnected);
	EXPECT_EQ(ClientEvents.Num(), 0);
	Fixture.Tick();
	// An assertion that ends the test, because Last() below needs at least one recorded event.
	ASSERT_EQ(ClientEvents.Num(), 1);
	EXPECT_EQ(ClientEvents.Last().PreviousStatus, EOnlineServicesConnectionStatus::Connected);
	EXPECT_EQ(ClientEvents.Last().CurrentStatus, EOnlineServicesConnectionStatus::NotConnected);
	EXPECT_EQ(HostEvents.Num(), 0);

	// Setting the same status again raises nothing; a provider-wide change reaches the others.
	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected, "Client");
	// Without a process name the change covers the whole provider. Client is already NotConnected
	// and stays at 1 event, while Host goes from 0 to 1.
	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::NotConnected);
	Fixture.Tick();
	EXPECT_EQ(ClientEvents.Num(), 1);
	ASSERT_EQ(HostEvents.Num(), 1);
	EXPECT_EQ(HostEvents.Last().CurrentStatus, EOnlineServicesConnectionStatus::NotConnected);
}

TEST(FConnectivityCloud, ServicesMadeWhileOfflineStartNotConnected)
{
	FOnlineCloudFixture Fixture(TEXT("[Provider Epic]\nConnection=NotConnected\n"));
	FProcessContext& Host = Fixture.AddProcess("Host");
	IConnectivityPtr Connectivity = Fixture.GetServices(Host, EOnlineServices::Epic)->GetConnectivityInterface();
	TOnlineEventRecorder<FConnectionStatusChanged> Events(Connectivity->OnConnectionStatusChanged());
	EXPECT_EQ(Connectivity->GetConnectionStatus({}).GetOkValue().Status, EOnlineServicesConnectionStatus::NotConnected);
	Fixture->SetConnectionStatus("Epic", EOnlineServicesConnectionStatus::Connected);
	Fixture.Tick();
	ASSERT_EQ(Events.Num(), 1);
	// The previous status shows that the services took their starting status from the
	// configuration and did not assume Connected.
	EXPECT_EQ(Events.Last().PreviousStatus, EOnlineServicesConnectionStatus::NotConnected);
	EXPECT_STREQ(LexToString(Events.Last().CurrentStatus), "Connected");
}
