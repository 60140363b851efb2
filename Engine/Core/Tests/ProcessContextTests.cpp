/*
 * Checks that each process context owns its own set of globals, created on first use and destroyed
 * in reverse order of creation. FProcessScope selects the context that Current() and
 * TProcessGlobal resolve to, and puts the previous one back when it ends. The tagged types append
 * to one shared string as they die, which lets a test read the order back.
 */
#include "Misc/ProcessContext.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	struct FCounter
	{
		int32 Value = 0;
	};

	std::string& DestructionTrace()
	{
		static std::string Trace;
		return Trace;
	}

	template <char Tag>
	struct FTraced
	{
		~FTraced() { DestructionTrace() += Tag; }
	};

	// A global whose destructor still uses a global created before it.
	struct FUsesCounterOnShutdown
	{
		// Touching the counter here completes its creation before this object's own. Reverse-order
		// teardown then runs this destructor while the counter still exists.
		FUsesCounterOnShutdown() { FProcessContext::Current().Get<FCounter>(); }
		~FUsesCounterOnShutdown() { DestructionTrace() += std::to_string(FProcessContext::Current().Get<FCounter>().Value); }
	};

	TProcessGlobal<FCounter> GSharedCounter;
	TProcessGlobal<FTraced<'x'>> GTracedX;
	TProcessGlobal<FTraced<'y'>> GTracedY;
}

TEST(FProcessContext, GlobalsAreSeparatePerProcess)
{
	FProcessContext Host("Host");
	FProcessContext Client("Client");
	{
		FProcessScope Scope(Host);
		EXPECT_EQ(&FProcessContext::Current(), &Host);
		FProcessContext::Current().Get<FCounter>().Value = 1;
		GSharedCounter->Value = 10;
		{
			FProcessScope Inner(Client);
			EXPECT_EQ(FProcessContext::Current().GetName().ToStdString(), "Client");
			// Find only looks and does not create, so the client has no counter yet.
			EXPECT_EQ(Client.Find<FCounter>(), nullptr);
			EXPECT_EQ(GSharedCounter->Value, 0);
			GSharedCounter->Value = 20;
		}
		// The scope put the host back.
		EXPECT_EQ(FProcessContext::Current().Get<FCounter>().Value, 1);
		// GSharedCounter is a separate instance from Get<FCounter>(): the host holds 10 in one and
		// 1 in the other.
		EXPECT_EQ(GSharedCounter->Value, 10);
	}
	EXPECT_NE(&FProcessContext::Current(), &Host);
	ASSERT_NE(Host.Find<FCounter>(), nullptr);
	EXPECT_EQ(Host.Find<FCounter>()->Value, 1);
}

TEST(FProcessContext, GlobalsGoInReverseOrderOfCreation)
{
	DestructionTrace().clear();
	{
		FProcessContext Process("P");
		FProcessScope Scope(Process);
		Process.Get<FTraced<'a'>>();
		Process.Get<FTraced<'b'>>();
		Process.Get<FTraced<'c'>>();
	}
	EXPECT_EQ(DestructionTrace(), "cba");

	DestructionTrace().clear();
	{
		FProcessContext Process("P");
		FProcessScope Scope(Process);
		// Y is touched first although X is declared first. The result "xy" shows that first use,
		// not declaration, sets the order.
		GTracedY.Get();
		GTracedX.Get();
	}
	EXPECT_EQ(DestructionTrace(), "xy");
}

TEST(FProcessContext, ShutdownLetsLaterGlobalsUseEarlierOnesAndRecreatesOnDemand)
{
	DestructionTrace().clear();
	FProcessContext Process("P");
	FProcessScope Scope(Process);
	Process.Get<FUsesCounterOnShutdown>();
	Process.Get<FCounter>().Value = 5;
	Process.Shutdown();
	// A counter recreated during shutdown would have given "0".
	EXPECT_EQ(DestructionTrace(), "5");
	EXPECT_FALSE(Process.IsShuttingDown());
	EXPECT_EQ(Process.Find<FCounter>(), nullptr);
	EXPECT_EQ(Process.Get<FCounter>().Value, 0);
}
