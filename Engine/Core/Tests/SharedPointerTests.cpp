/*
 * Checks ownership through shared, weak and self-made references, and that a reference refuses
 * null. The weak pointer stays valid until the last strong holder lets go.
 */
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

namespace
{
	struct FBase : TSharedFromThis<FBase>
	{
		virtual ~FBase() = default;
		int32 Value = 1;
	};
	struct FDerived : FBase
	{
		FDerived() { Value = 2; }
	};
}

TEST(TSharedPtr, WeakPointersSeeTheOwnerGo)
{
	TSharedPtr<FBase> Owner = MakeShared<FDerived>();
	TWeakPtr<FBase> Weak = Owner;
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_EQ(Weak.Pin()->Value, 2);
	// The temporary from Pin() is already gone, so only Owner counts.
	EXPECT_EQ(Owner.GetSharedReferenceCount(), 1);

	TSharedRef<FBase> FromThis = Owner->AsShared();
	EXPECT_EQ(FromThis.Get(), Owner.Get());
	TSharedPtr<FDerived> Down = StaticCastSharedPtr<FDerived>(Owner);
	EXPECT_EQ(Down->Value, 2);

	Owner.Reset();
	Down.Reset();
	EXPECT_TRUE(Weak.IsValid());
	// Reassigning drops the last reference to the first object.
	FromThis = MakeShared<FBase>();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(Weak.Pin().IsValid());
}

TEST(TSharedRefDeathTest, NullIsAnInvariantFailure)
{
	EXPECT_DEATH(TSharedRef<FBase>(std::shared_ptr<FBase>()), "Assertion failed");
}
