/*
 * Checks a registry that finds a backend link by session id without keeping that link alive. The
 * fixture holds the links strongly, so a test decides when one dies by marking it as garbage or
 * letting go of it. Registering under a valid id sets that id's entry, while registering under an
 * invalid id takes out the entry the link itself holds. Stale entries stay until a look-up meets
 * them.
 */
#include "SessionBackendLinkRegistry.h"

#include "Misc/ProcessContext.h"
#include "Online/OnlineIdRegistry.h"
#include "OnlineSessionBackendLinkPrivate.h"

#include <gtest/gtest.h>

using namespace UE::Online;
using namespace UE::OnlineIntegration;

namespace
{
	class FSessionBackendLinkRegistryTest : public ::testing::Test
	{
	protected:
		// A link of the id that is not registered anywhere, kept alive by the test.
		UOnlineSessionBackendLinkPrivate* MakeLink(const FOnlineSessionId& Id)
		{
			UOnlineSessionBackendLinkPrivate* Link = NewObject<UOnlineSessionBackendLinkPrivate>();
			Link->Initialize(nullptr, Id, nullptr);
			Kept.Emplace(Link);
			return Link;
		}

		void TearDown() override { Kept.Reset(); }

		// Scope refers to Process and the ids are made while it is active, so the declaration
		// order matters: members are built top down and destroyed bottom up.
		FProcessContext Process{FString("Host")};
		FProcessScope Scope{Process};
		FOnlineSessionId IdA = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 1);
		FOnlineSessionId IdB = FOnlineIdRegistryRegistry::Get().FindOrAddSessionId(EOnlineServices::Epic, 2);
		FSessionBackendLinkRegistry Registry;
		TArray<TStrongObjectPtr<UOnlineSessionBackendLinkPrivate>> Kept;
	};
}

TEST_F(FSessionBackendLinkRegistryTest, LaterLinkOfAnIdReplacesTheEarlierOne)
{
	UOnlineSessionBackendLinkPrivate* First = MakeLink(IdA);
	UOnlineSessionBackendLinkPrivate* Second = MakeLink(IdA);
	Registry.Register(IdA, First);
	Registry.Register(IdA, Second);
	EXPECT_EQ(Registry.Find(IdA), Second);
	EXPECT_EQ(Registry.Num(), 1);
	EXPECT_EQ(Registry.Find(IdB), nullptr);
}

TEST_F(FSessionBackendLinkRegistryTest, InvalidIdForgetsOnlyTheLinksOwnEntry)
{
	UOnlineSessionBackendLinkPrivate* Owner = MakeLink(IdA);
	UOnlineSessionBackendLinkPrivate* Other = MakeLink(IdA);
	Registry.Register(IdA, Owner);

	// Another link of the same id cannot take the owner's entry out.
	Registry.Register(FOnlineSessionId(), Other);
	EXPECT_EQ(Registry.Find(IdA), Owner);

	Registry.Register(FOnlineSessionId(), Owner);
	EXPECT_EQ(Registry.Find(IdA), nullptr);
	EXPECT_EQ(Registry.Num(), 0);
}

TEST_F(FSessionBackendLinkRegistryTest, NullOrDyingLinkChangesNothing)
{
	UOnlineSessionBackendLinkPrivate* Owner = MakeLink(IdA);
	Registry.Register(IdA, Owner);
	UOnlineSessionBackendLinkPrivate* Dying = MakeLink(IdA);
	Dying->MarkAsGarbage();

	Registry.Register(IdA, nullptr);
	Registry.Register(IdA, Dying);
	Registry.Register(FOnlineSessionId(), Dying);
	EXPECT_EQ(Registry.Find(IdA), Owner);
}

TEST_F(FSessionBackendLinkRegistryTest, LookUpDropsTheEntryOfAGoneLink)
{
	Registry.Register(IdA, MakeLink(IdA));
	Registry.Register(IdB, MakeLink(IdB));
	// The links go in two ways: IdA's is marked as garbage while Kept still holds it, and IdB's,
	// at index 1, loses its strong reference and is collected.
	Kept[0]->MarkAsGarbage();
	Kept.RemoveAt(1);
	CollectGarbage();
	// Num counts entries rather than live links, so both still count until Find drops them.
	EXPECT_EQ(Registry.Num(), 2);

	EXPECT_EQ(Registry.Find(IdA), nullptr);
	EXPECT_EQ(Registry.Find(IdB), nullptr);
	EXPECT_EQ(Registry.Num(), 0);
}
