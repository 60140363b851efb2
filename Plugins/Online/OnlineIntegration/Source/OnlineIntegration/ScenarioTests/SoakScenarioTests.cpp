#include "CommonUserSubsystem.h"
#include "CoreTestSupport/TestImages.h"
#include "LocalUserInfo.h"
#include "Misc/SimulatedClock.h"
#include "OnlineAuthenticationSequence.h"
#include "OnlineIntegrationBackend.h"
#include "OnlineIntegrationTestSupport/OnlineIntegrationTest.h"
#include "OnlineUserBackendLink.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <iterator>
#include <random>

// Every operator new of this program counts what it holds, so the soak can tell whether the heap
// stays flat. The sizes come from the allocator itself (malloc_usable_size), which works with the
// sanitizers' allocators too.
namespace
{
	std::atomic<int64> GLiveHeapBytes{0};
	std::atomic<int64> GLiveHeapBlocks{0};

	void* CountedAllocate(std::size_t Size, std::size_t Alignment = 0)
	{
		void* Block = Alignment > alignof(std::max_align_t) ? std::aligned_alloc(Alignment, (Size + Alignment - 1) / Alignment * Alignment) : std::malloc(Size ? Size : 1);
		if (Block)
		{
			GLiveHeapBytes.fetch_add(static_cast<int64>(malloc_usable_size(Block)), std::memory_order_relaxed);
			GLiveHeapBlocks.fetch_add(1, std::memory_order_relaxed);
		}
		return Block;
	}

	void CountedFree(void* Block) noexcept
	{
		if (Block)
		{
			GLiveHeapBytes.fetch_sub(static_cast<int64>(malloc_usable_size(Block)), std::memory_order_relaxed);
			GLiveHeapBlocks.fetch_sub(1, std::memory_order_relaxed);
			std::free(Block);
		}
	}

	void* CountedAllocateOrThrow(std::size_t Size, std::size_t Alignment = 0)
	{
		if (void* Block = CountedAllocate(Size, Alignment))
		{
			return Block;
		}
		throw std::bad_alloc();
	}
}

void* operator new(std::size_t Size) { return CountedAllocateOrThrow(Size); }
void* operator new[](std::size_t Size) { return CountedAllocateOrThrow(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return CountedAllocate(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return CountedAllocate(Size); }
void* operator new(std::size_t Size, std::align_val_t Alignment) { return CountedAllocateOrThrow(Size, static_cast<std::size_t>(Alignment)); }
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return CountedAllocateOrThrow(Size, static_cast<std::size_t>(Alignment)); }
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept { return CountedAllocate(Size, static_cast<std::size_t>(Alignment)); }
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept { return CountedAllocate(Size, static_cast<std::size_t>(Alignment)); }
void operator delete(void* Block) noexcept { CountedFree(Block); }
void operator delete[](void* Block) noexcept { CountedFree(Block); }
void operator delete(void* Block, std::size_t) noexcept { CountedFree(Block); }
void operator delete[](void* Block, std::size_t) noexcept { CountedFree(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { CountedFree(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { CountedFree(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { CountedFree(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { CountedFree(Block); }
void operator delete(void* Block, std::size_t, std::align_val_t) noexcept { CountedFree(Block); }
void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept { CountedFree(Block); }
void operator delete(void* Block, std::align_val_t, const std::nothrow_t&) noexcept { CountedFree(Block); }
void operator delete[](void* Block, std::align_val_t, const std::nothrow_t&) noexcept { CountedFree(Block); }

using namespace UE::Online;

namespace
{
	const char* const SoakSequences =
		"[SoakSignIn OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Developer))\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(ExternalAuth),ExternalAuthTokenServiceProvider=Steam,ExternalAuthTokenPayload=Epic)\n"
		"[SoakSignOut OnlineAuthenticationSequence]\n"
		"+AuthenticationSteps=(ServiceProvider=Epic,LoginTypes=(Logout))\n"
		"+AuthenticationSteps=(ServiceProvider=Steam,LoginTypes=(Logout))\n";

	// What one cycle's sign-in meets.
	enum class EFault : uint8
	{
		None,
		// The next call of that name fails.
		Fail,
		// The call is held for a few frames, then completes.
		HoldThenSucceed,
		// The call is held for a few frames, then fails.
		HoldThenFail,
		// The call is held, the sequence is destroyed meanwhile, and the call completes late.
		HoldAndDestroy,
		Count
	};

	const FName SignInCalls[] = {FName("Login"), FName("QueryExternalAuthToken"), FName("QueryUserInfo"), FName("QueryUserAvatar")};

	int32 CyclesFromEnvironment(const char* Variable, int32 Default)
	{
		const char* Text = std::getenv(Variable);
		const int32 Value = Text ? std::atoi(Text) : 0;
		return Value > 0 ? Value : Default;
	}
}

// Sign-in and sign-out cycles of one player, with seeded random faults and holds on the sign-in's
// calls: what one cycle makes must be gone by the next. OI_SOAK_CYCLES sets the measured cycles
// (200 by default; 1000 for the long run).
class SoakScenario : public FOnlineIntegrationTest
{
protected:
	void SetUp() override
	{
		AddAccount("Steam", "alice_steam").Credential(FName("Developer")).PlatformUser(0).Avatar(GetOrangeJpeg());
		AddAccount("Epic", "alice").AcceptExternalAuth(FName("Steam"), "alice_steam").Avatar(GetOrangeJpeg());
		// Tokens of earlier cycles expire while the soak runs, as they would over an evening.
		Cloud.SetExternalAuthTokenLifetime(FTimespan::FromSeconds(60.0));
		StartHost(FBackendConfig::ForProviders({"Steam", "Epic"}), SoakSequences).Enter();
	}

	// Runs a sequence of that name for platform user 0 through the queue until the queue is idle.
	bool RunSequence(const char* Name, EFault Fault = EFault::None, FName Call = NAME_None)
	{
		const FName Steam("Steam");
		const FName Epic("Epic");
		const FName Provider = Call == FName("QueryExternalAuthToken") ? Steam : Epic;
		if (Fault == EFault::Fail)
		{
			Cloud.FailCalls(Provider, Call, Errors::NoConnection(), 1);
		}
		else if (Fault != EFault::None)
		{
			Cloud.HoldCalls(Provider, Call);
		}
		TStrongObjectPtr<UOnlineAsyncOperation> Sequence(Users()->CreateAuthenticationSequence(FPlatformUserId::CreateFromInternalId(0), FName(Name), false));
		Users()->EnqueueAuthenticationSequence(Sequence.Get());
		if (Fault == EFault::HoldThenSucceed || Fault == EFault::HoldThenFail || Fault == EFault::HoldAndDestroy)
		{
			// The call may never be made (an earlier step failed); the sequence then just finishes.
			Simulation.RunUntil([&] { return Cloud.NumHeldCalls(Provider, Call) > 0 || !Users()->IsProcessingAuthenticationSequences(); }, 100);
			Cloud.StopHolding();
			Simulation.RunFrames(static_cast<int32>(Random() % 3));
			if (Fault == EFault::HoldAndDestroy)
			{
				Sequence->MarkAsGarbage();
				Simulation.RunFrames(static_cast<int32>(Random() % 2));
			}
			if (Fault == EFault::HoldThenFail)
			{
				Cloud.ReleaseHeldCalls(Provider, Call, Errors::Timeout());
			}
			else
			{
				Cloud.ReleaseHeldCalls(Provider, Call);
			}
		}
		const bool bIdle = Simulation.RunUntil([this] { return !Users()->IsProcessingAuthenticationSequences(); }, 200);
		Sequence.Reset();
		Cloud.StopHolding();
		Cloud.ReleaseHeldCalls();
		Cloud.ClearFailures();
		return bIdle;
	}

	bool IsSignedIn(FName Provider) const
	{
		const ULocalUserInfo* User = Users()->GetUserInfoForPlatformUser(FPlatformUserId::CreateFromInternalId(0));
		const UOnlineUserBackendLink* Link = User ? User->GetUserBackend(Backend(Provider)) : nullptr;
		return Link && Link->GetLoginStatus() == ECommonUserLoginStatus::LoggedIn;
	}

	// One sign-in with a random fault and one sign-out; false when the queue did not go idle or
	// the player stayed signed in.
	bool Cycle()
	{
		const EFault Fault = static_cast<EFault>(Random() % static_cast<uint32>(EFault::Count));
		const FName Call = SignInCalls[Random() % std::size(SignInCalls)];
		if (!RunSequence("SoakSignIn", Fault, Call))
		{
			return false;
		}
		SignedInCycles += IsSignedIn(FName("Epic")) ? 1 : 0;
		// Queries a login started run on after the sequence; let them end before signing out.
		Simulation.RunFrames(3);
		if (!RunSequence("SoakSignOut"))
		{
			return false;
		}
		Simulation.RunFrames(2);
		FSimulatedClock::Advance(20.0);
		// The call log and the test's log capture record every cycle; they are the test's, not
		// the system's.
		Cloud.ClearCallLog();
		Log.Clear();
		return !IsSignedIn(FName("Epic")) && !IsSignedIn(FName("Steam"));
	}

	struct FFigures
	{
		int32 LiveObjects = 0;
		int64 HeapBytes = 0;
		int64 HeapBlocks = 0;
	};

	FFigures Measure()
	{
		Simulation.RunFrames(2);
		return FFigures{GetNumLiveObjects(), GLiveHeapBytes.load(), GLiveHeapBlocks.load()};
	}

	std::mt19937 Random{20261219u};
	int32 SignedInCycles = 0;
};

TEST_F(SoakScenario, SignInAndOutCyclesWithFaultsStayFlat)
{
	const int32 WarmUpCycles = 100;
	const int32 MeasuredCycles = CyclesFromEnvironment("OI_SOAK_CYCLES", 200);
	for (int32 Index = 0; Index < WarmUpCycles; ++Index)
	{
		ASSERT_TRUE(Cycle()) << "warm-up cycle " << Index;
	}
	const FFigures Before = Measure();
	SignedInCycles = 0;
	for (int32 Index = 0; Index < MeasuredCycles; ++Index)
	{
		ASSERT_TRUE(Cycle()) << "cycle " << Index;
	}
	const FFigures After = Measure();

	const double BytesPerCycle = static_cast<double>(After.HeapBytes - Before.HeapBytes) / MeasuredCycles;
	std::printf("soak: %d cycles (%d signed in) after %d warm-up: live objects %d -> %d, heap %lld -> %lld bytes (%+.1f per cycle), %lld -> %lld blocks, %d external-auth tokens held\n",
		MeasuredCycles, SignedInCycles, WarmUpCycles, Before.LiveObjects, After.LiveObjects, static_cast<long long>(Before.HeapBytes),
		static_cast<long long>(After.HeapBytes), BytesPerCycle, static_cast<long long>(Before.HeapBlocks), static_cast<long long>(After.HeapBlocks),
		Cloud.NumExternalAuthTokens());
	RecordProperty("HeapBytesPerCycle", std::to_string(BytesPerCycle));

	// The faults still leave most cycles signed in, so the soak does sign in.
	EXPECT_GT(SignedInCycles, MeasuredCycles / 2);
	EXPECT_EQ(After.LiveObjects, Before.LiveObjects);
	EXPECT_LE(After.HeapBlocks - Before.HeapBlocks, 16);
	// Containers may still grow their storage once; a leak of a few bytes a cycle shows over the run.
	EXPECT_LT(BytesPerCycle, 8.0);
	EXPECT_LE(Cloud.NumExternalAuthTokens(), 4);
}
