/*
 * Checks the number wrappers for users and devices: validity, equality, hashing, and their text
 * form through reflection.
 */
#include "GenericPlatform/InputDeviceId.h"
#include "GenericPlatform/PlatformUserId.h"

#include <gtest/gtest.h>

TEST(FPlatformUserId, NoneIsInvalidAndIdsCompareByNumber)
{
	EXPECT_FALSE(PLATFORMUSERID_NONE.IsValid());
	EXPECT_EQ(FPlatformUserId(), PLATFORMUSERID_NONE);
	EXPECT_TRUE(FPlatformUserId::CreateFromInternalId(0).IsValid());
	EXPECT_EQ(FPlatformUserId::CreateFromInternalId(4).GetInternalId(), 4);
	// The repeated 1 collapses, and no user is an ordinary element of a set, which leaves two
	// entries.
	TSet<FPlatformUserId> Users{FPlatformUserId::CreateFromInternalId(1), FPlatformUserId::CreateFromInternalId(1), PLATFORMUSERID_NONE};
	EXPECT_EQ(Users.Num(), 2);

	EXPECT_FALSE(INPUTDEVICEID_NONE.IsValid());
	EXPECT_FALSE(FInputDeviceId::CreateFromInternalId(-7).IsValid());
	EXPECT_EQ(FInputDeviceId(), INPUTDEVICEID_NONE);
	EXPECT_EQ(GetTypeHash(FInputDeviceId::CreateFromInternalId(3)), GetTypeHash(FInputDeviceId::CreateFromInternalId(3)));
}

TEST(FPlatformUserId, ImportsAndExportsAsReflectedStructures)
{
	FPlatformUserId User;
	EXPECT_TRUE(TPropertyTypeTraits<FPlatformUserId>::ImportText("(InternalId=3)", User));
	EXPECT_EQ(User, FPlatformUserId::CreateFromInternalId(3));
	// A text that cannot be parsed must leave the target alone, so the 3 imported before is still
	// there.
	EXPECT_FALSE(TPropertyTypeTraits<FPlatformUserId>::ImportText("(InternalId=x)", User));
	EXPECT_EQ(User, FPlatformUserId::CreateFromInternalId(3));
	EXPECT_EQ(TPropertyTypeTraits<FPlatformUserId>::ExportText(User), "(InternalId=3)");

	FInputDeviceId Device;
	// Importing -1 succeeds and gives the same value as no device.
	EXPECT_TRUE(TPropertyTypeTraits<FInputDeviceId>::ImportText("(InternalId=-1)", Device));
	EXPECT_EQ(Device, INPUTDEVICEID_NONE);
	EXPECT_NE(StaticEnum<EInputDeviceConnectionState>(), nullptr);
	// The 3 comes from the table registered with the enum.
	EXPECT_EQ(StaticEnum<EInputDeviceConnectionState>()->GetValueByNameString("Connected"), 3);
}
