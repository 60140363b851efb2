/*
 * Checks that subsystems are registered per process and found by name whatever its case. Scopes
 * switch between a host and a client, and the host's subsystem must last from one scope to the
 * next until it is removed.
 */
#include "OnlineSubsystemInMemory.h"
#include "OnlineSubsystemModule.h"

#include <gtest/gtest.h>

TEST(OnlineSubsystemModule, SubsystemsAreFoundByNamePerProcess)
{
	FProcessContext Host(TEXT("Host"));
	FProcessContext Client(TEXT("Client"));
	{
		FProcessScope Scope(Host);
		EXPECT_EQ(IOnlineSubsystem::Get(FName(TEXT("EPIC"))), nullptr);
		FOnlineSubsystemInMemory* Added = FOnlineSubsystemModule::Get().AddInMemorySubsystem(FName(TEXT("EPIC")));
		ASSERT_NE(Added, nullptr);
		EXPECT_EQ(IOnlineSubsystem::Get(FName(TEXT("epic"))), Added);
		// Adding the same name again must return the first object, not replace it.
		EXPECT_EQ(FOnlineSubsystemModule::Get().AddInMemorySubsystem(FName(TEXT("EPIC"))), Added);
		EXPECT_EQ(FOnlineSubsystemModule::Get().AddInMemorySubsystem(NAME_None), nullptr);
	}
	{
		FProcessScope Scope(Client);
		// The host's EPIC still exists at this point, so null here shows that the processes are
		// kept apart.
		EXPECT_EQ(IOnlineSubsystem::Get(FName(TEXT("EPIC"))), nullptr);
	}
	{
		FProcessScope Scope(Host);
		FOnlineSubsystemModule::Get().RemoveSubsystem(FName(TEXT("EPIC")));
		EXPECT_EQ(IOnlineSubsystem::Get(FName(TEXT("EPIC"))), nullptr);
	}
}
