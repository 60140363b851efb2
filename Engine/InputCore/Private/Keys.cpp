/*
 * Defines the named key constants and the table that says which keys exist and what kind each one
 * is. Constants and table are separate lists joined only by name: a lookup takes the name from a
 * key, finds its index in a map and returns the details stored at that index. The table is built
 * once, on first use, and is only read afterwards. Adding a key therefore means adding both a
 * constant here and a row with the same spelling below.
 */
#include "InputCoreTypes.h"

// These are ordinary static objects, set up in the order written here, so a static initialiser in
// another source file may run before they are ready.
const FKey EKeys::AnyKey("AnyKey");
const FKey EKeys::MouseX("MouseX");
const FKey EKeys::MouseY("MouseY");
const FKey EKeys::MouseWheelAxis("MouseWheelAxis");
const FKey EKeys::LeftMouseButton("LeftMouseButton");
const FKey EKeys::RightMouseButton("RightMouseButton");
const FKey EKeys::MiddleMouseButton("MiddleMouseButton");
const FKey EKeys::BackSpace("BackSpace");
const FKey EKeys::Tab("Tab");
const FKey EKeys::Enter("Enter");
const FKey EKeys::Escape("Escape");
const FKey EKeys::SpaceBar("SpaceBar");
const FKey EKeys::LeftShift("LeftShift");
const FKey EKeys::LeftControl("LeftControl");
const FKey EKeys::LeftAlt("LeftAlt");
const FKey EKeys::Left("Left");
const FKey EKeys::Up("Up");
const FKey EKeys::Right("Right");
const FKey EKeys::Down("Down");
const FKey EKeys::A("A");
const FKey EKeys::B("B");
const FKey EKeys::C("C");
const FKey EKeys::D("D");
const FKey EKeys::E("E");
const FKey EKeys::F("F");
const FKey EKeys::G("G");
const FKey EKeys::H("H");
const FKey EKeys::I("I");
const FKey EKeys::J("J");
const FKey EKeys::K("K");
const FKey EKeys::L("L");
const FKey EKeys::M("M");
const FKey EKeys::N("N");
const FKey EKeys::O("O");
const FKey EKeys::P("P");
const FKey EKeys::Q("Q");
const FKey EKeys::R("R");
const FKey EKeys::S("S");
const FKey EKeys::T("T");
const FKey EKeys::U("U");
const FKey EKeys::V("V");
const FKey EKeys::W("W");
const FKey EKeys::X("X");
const FKey EKeys::Y("Y");
const FKey EKeys::Z("Z");
const FKey EKeys::Gamepad_LeftX("Gamepad_LeftX");
const FKey EKeys::Gamepad_LeftY("Gamepad_LeftY");
const FKey EKeys::Gamepad_RightX("Gamepad_RightX");
const FKey EKeys::Gamepad_RightY("Gamepad_RightY");
// The trigger axes are keys of their own, apart from Gamepad_LeftTrigger and Gamepad_RightTrigger
// further down, which carry no axis flag in the table.
const FKey EKeys::Gamepad_LeftTriggerAxis("Gamepad_LeftTriggerAxis");
const FKey EKeys::Gamepad_RightTriggerAxis("Gamepad_RightTriggerAxis");
const FKey EKeys::Gamepad_LeftThumbstick("Gamepad_LeftThumbstick");
const FKey EKeys::Gamepad_RightThumbstick("Gamepad_RightThumbstick");
const FKey EKeys::Gamepad_Special_Left("Gamepad_Special_Left");
const FKey EKeys::Gamepad_Special_Right("Gamepad_Special_Right");
const FKey EKeys::Gamepad_FaceButton_Bottom("Gamepad_FaceButton_Bottom");
const FKey EKeys::Gamepad_FaceButton_Right("Gamepad_FaceButton_Right");
const FKey EKeys::Gamepad_FaceButton_Left("Gamepad_FaceButton_Left");
const FKey EKeys::Gamepad_FaceButton_Top("Gamepad_FaceButton_Top");
const FKey EKeys::Gamepad_LeftShoulder("Gamepad_LeftShoulder");
const FKey EKeys::Gamepad_RightShoulder("Gamepad_RightShoulder");
const FKey EKeys::Gamepad_LeftTrigger("Gamepad_LeftTrigger");
const FKey EKeys::Gamepad_RightTrigger("Gamepad_RightTrigger");
const FKey EKeys::Gamepad_DPad_Up("Gamepad_DPad_Up");
const FKey EKeys::Gamepad_DPad_Down("Gamepad_DPad_Down");
const FKey EKeys::Gamepad_DPad_Right("Gamepad_DPad_Right");
const FKey EKeys::Gamepad_DPad_Left("Gamepad_DPad_Left");
const FKey EKeys::Touch1("Touch1");
const FKey EKeys::Touch2("Touch2");
// Built without a name and given no row in the table. Importing empty text or "None" yields this
// key.
const FKey EKeys::Invalid;

namespace
{
	// Flags are joined as bits through uint8 and cast back, so a row can carry two kinds at once,
	// such as gamepad key and axis.
	constexpr EKeyFlags Combine(EKeyFlags A, EKeyFlags B)
	{
		return static_cast<EKeyFlags>(static_cast<uint8>(A) | static_cast<uint8>(B));
	}

	// Keys holds the details in table order, and IndexByName maps each name to its position there.
	struct FKeyTable
	{
		// GetKeyDetails hands out pointers into this array, so it must not change once the table
		// has been built.
		TArray<FKeyDetails> Keys;
		// Stores positions and not pointers, because the array may move its elements while it
		// grows during the build.
		TMap<FName, int32> IndexByName;
	};

	// Built on first use, so keys may be asked about from any static initialiser.
	const FKeyTable& GetKeyTable()
	{
		// The lambda is called on the spot, and the language guarantees that a local static is
		// initialised once, even when several threads arrive together.
		static const FKeyTable Table = []
		{
			struct FEntry
			{
				// Plain text and not a reference to the EKeys constants, which might not be
				// constructed yet when another static initialiser asks for the table.
				const TCHAR* Name;
				EKeyFlags Flags;
			};
			// Row order decides the indices and the order in which GetAllKeys lists the keys. A
			// constant without a row here would fail IsValid and could not be imported by name.
			// Rows with None are valid keys that belong to no special category. Names should be
			// unique, since the map holds one index for each name.
			const FEntry Entries[] = {
			{"AnyKey", EKeyFlags::None},
			{"MouseX", EKeyFlags::Axis1D},
			{"MouseY", EKeyFlags::Axis1D},
			{"MouseWheelAxis", EKeyFlags::Axis1D},
			{"LeftMouseButton", EKeyFlags::MouseButton},
			{"RightMouseButton", EKeyFlags::MouseButton},
			{"MiddleMouseButton", EKeyFlags::MouseButton},
			{"BackSpace", EKeyFlags::None},
			{"Tab", EKeyFlags::None},
			{"Enter", EKeyFlags::None},
			{"Escape", EKeyFlags::None},
			{"SpaceBar", EKeyFlags::None},
			{"LeftShift", EKeyFlags::None},
			{"LeftControl", EKeyFlags::None},
			{"LeftAlt", EKeyFlags::None},
			{"Left", EKeyFlags::None},
			{"Up", EKeyFlags::None},
			{"Right", EKeyFlags::None},
			{"Down", EKeyFlags::None},
			{"A", EKeyFlags::None},
			{"B", EKeyFlags::None},
			{"C", EKeyFlags::None},
			{"D", EKeyFlags::None},
			{"E", EKeyFlags::None},
			{"F", EKeyFlags::None},
			{"G", EKeyFlags::None},
			{"H", EKeyFlags::None},
			{"I", EKeyFlags::None},
			{"J", EKeyFlags::None},
			{"K", EKeyFlags::None},
			{"L", EKeyFlags::None},
			{"M", EKeyFlags::None},
			{"N", EKeyFlags::None},
			{"O", EKeyFlags::None},
			{"P", EKeyFlags::None},
			{"Q", EKeyFlags::None},
			{"R", EKeyFlags::None},
			{"S", EKeyFlags::None},
			{"T", EKeyFlags::None},
			{"U", EKeyFlags::None},
			{"V", EKeyFlags::None},
			{"W", EKeyFlags::None},
			{"X", EKeyFlags::None},
			{"Y", EKeyFlags::None},
			{"Z", EKeyFlags::None},
			{"Gamepad_LeftX", Combine(EKeyFlags::GamepadKey, EKeyFlags::Axis1D)},
			{"Gamepad_LeftY", Combine(EKeyFlags::GamepadKey, EKeyFlags::Axis1D)},
			{"Gamepad_RightX", Combine(EKeyFlags::GamepadKey, EKeyFlags::Axis1D)},
			{"Gamepad_RightY", Combine(EKeyFlags::GamepadKey, EKeyFlags::Axis1D)},
			{"Gamepad_LeftTriggerAxis", Combine(EKeyFlags::GamepadKey, EKeyFlags::Axis1D)},
			{"Gamepad_RightTriggerAxis", Combine(EKeyFlags::GamepadKey, EKeyFlags::Axis1D)},
			{"Gamepad_LeftThumbstick", EKeyFlags::GamepadKey},
			{"Gamepad_RightThumbstick", EKeyFlags::GamepadKey},
			{"Gamepad_Special_Left", EKeyFlags::GamepadKey},
			{"Gamepad_Special_Right", EKeyFlags::GamepadKey},
			{"Gamepad_FaceButton_Bottom", EKeyFlags::GamepadKey},
			{"Gamepad_FaceButton_Right", EKeyFlags::GamepadKey},
			{"Gamepad_FaceButton_Left", EKeyFlags::GamepadKey},
			{"Gamepad_FaceButton_Top", EKeyFlags::GamepadKey},
			{"Gamepad_LeftShoulder", EKeyFlags::GamepadKey},
			{"Gamepad_RightShoulder", EKeyFlags::GamepadKey},
			{"Gamepad_LeftTrigger", EKeyFlags::GamepadKey},
			{"Gamepad_RightTrigger", EKeyFlags::GamepadKey},
			{"Gamepad_DPad_Up", EKeyFlags::GamepadKey},
			{"Gamepad_DPad_Down", EKeyFlags::GamepadKey},
			{"Gamepad_DPad_Right", EKeyFlags::GamepadKey},
			{"Gamepad_DPad_Left", EKeyFlags::GamepadKey},
			{"Touch1", EKeyFlags::Touch},
			{"Touch2", EKeyFlags::Touch},
			};
			FKeyTable Result;
			for (const FEntry& Entry : Entries)
			{
				const FName Name(Entry.Name);
				// Num is read before the row is appended, so it equals the index the row is about
				// to get: 0 for AnyKey, 1 for MouseX. Swapping these two lines would put every
				// index one too high.
				Result.IndexByName.Add(Name, Result.Keys.Num());
				Result.Keys.Add(FKeyDetails{FKey(Name), Entry.Flags});
			}
			return Result;
		}();
		return Table;
	}
}

// Returns null for a key that has no row. Otherwise the pointer leads into the static table, so
// callers do not own it and may keep it while the program runs.
const FKeyDetails* EKeys::GetKeyDetails(const FKey& Key)
{
	const FKeyTable& Table = GetKeyTable();
	const int32* Index = Table.IndexByName.Find(Key.GetFName());
	return Index ? &Table.Keys[*Index] : nullptr;
}

// Replaces whatever the caller's array held with the keys in table order. EKeys::Invalid is not
// among them, as it has no row.
void EKeys::GetAllKeys(TArray<FKey>& OutKeys)
{
	OutKeys.Reset();
	for (const FKeyDetails& Details : GetKeyTable().Keys)
	{
		OutKeys.Add(Details.Key);
	}
}
