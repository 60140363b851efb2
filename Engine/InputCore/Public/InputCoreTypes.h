#pragma once

#include "CoreUObject.h"

// A key, button, axis or touch of any input device, named as the engine names them
// ("SpaceBar", "Gamepad_FaceButton_Bottom" ...). The default key is EKeys::Invalid.
struct FKey
{
	DECLARE_USTRUCT(FKey)

	FKey() = default;
	FKey(const FName& InName) : KeyName(InName) {}
	FKey(const TCHAR* InName) : KeyName(InName) {}

	// A key the engine knows (see EKeys).
	bool IsValid() const;
	bool IsGamepadKey() const;
	bool IsMouseButton() const;
	bool IsTouch() const;
	bool IsAxis1D() const;
	const FName& GetFName() const { return KeyName; }
	FString ToString() const { return KeyName.ToString(); }

	friend bool operator==(const FKey& A, const FKey& B) { return A.KeyName == B.KeyName; }
	friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

private:
	FName KeyName;
};

// Imports "SpaceBar", "\"SpaceBar\"" or "(KeyName=SpaceBar)"; "None" is the invalid key and an
// unknown key name is not a value.
template <>
struct TPropertyTypeTraits<FKey>
{
	static constexpr bool bSupported = true;
	static const char* Name() { return "FKey"; }
	static bool ImportText(const FString& Text, FKey& Value);
	static FString ExportText(const FKey& Value) { return Value.ToString(); }
};

enum class EKeyFlags : uint8
{
	None = 0,
	GamepadKey = 1 << 0,
	Touch = 1 << 1,
	MouseButton = 1 << 2,
	Axis1D = 1 << 3,
};

struct FKeyDetails
{
	FKey Key;
	EKeyFlags Flags = EKeyFlags::None;

	bool HasFlag(EKeyFlags Flag) const { return (static_cast<uint8>(Flags) & static_cast<uint8>(Flag)) != 0; }
};

// The keys the engine knows.
struct EKeys
{
	static const FKey AnyKey;

	static const FKey MouseX;
	static const FKey MouseY;
	static const FKey MouseWheelAxis;
	static const FKey LeftMouseButton;
	static const FKey RightMouseButton;
	static const FKey MiddleMouseButton;

	static const FKey BackSpace;
	static const FKey Tab;
	static const FKey Enter;
	static const FKey Escape;
	static const FKey SpaceBar;
	static const FKey LeftShift;
	static const FKey LeftControl;
	static const FKey LeftAlt;
	static const FKey Left;
	static const FKey Up;
	static const FKey Right;
	static const FKey Down;

	static const FKey A;
	static const FKey B;
	static const FKey C;
	static const FKey D;
	static const FKey E;
	static const FKey F;
	static const FKey G;
	static const FKey H;
	static const FKey I;
	static const FKey J;
	static const FKey K;
	static const FKey L;
	static const FKey M;
	static const FKey N;
	static const FKey O;
	static const FKey P;
	static const FKey Q;
	static const FKey R;
	static const FKey S;
	static const FKey T;
	static const FKey U;
	static const FKey V;
	static const FKey W;
	static const FKey X;
	static const FKey Y;
	static const FKey Z;

	static const FKey Gamepad_LeftX;
	static const FKey Gamepad_LeftY;
	static const FKey Gamepad_RightX;
	static const FKey Gamepad_RightY;
	static const FKey Gamepad_LeftTriggerAxis;
	static const FKey Gamepad_RightTriggerAxis;
	static const FKey Gamepad_LeftThumbstick;
	static const FKey Gamepad_RightThumbstick;
	static const FKey Gamepad_Special_Left;
	static const FKey Gamepad_Special_Right;
	static const FKey Gamepad_FaceButton_Bottom;
	static const FKey Gamepad_FaceButton_Right;
	static const FKey Gamepad_FaceButton_Left;
	static const FKey Gamepad_FaceButton_Top;
	static const FKey Gamepad_LeftShoulder;
	static const FKey Gamepad_RightShoulder;
	static const FKey Gamepad_LeftTrigger;
	static const FKey Gamepad_RightTrigger;
	static const FKey Gamepad_DPad_Up;
	static const FKey Gamepad_DPad_Down;
	static const FKey Gamepad_DPad_Right;
	static const FKey Gamepad_DPad_Left;

	static const FKey Touch1;
	static const FKey Touch2;

	static const FKey Invalid;

	// Null for a key the engine does not know.
	static const FKeyDetails* GetKeyDetails(const FKey& Key);
	// Every known key, in declaration order.
	static void GetAllKeys(TArray<FKey>& OutKeys);
};
