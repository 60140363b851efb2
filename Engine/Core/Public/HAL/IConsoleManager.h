#pragma once

#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "HAL/CoreTypes.h"
#include "Logging/LogMacros.h"

#include <type_traits>

enum EConsoleVariableFlags : uint32
{
	ECVF_Default = 0x0,
	ECVF_Cheat = 0x1,
	// The console cannot change it; code still can.
	ECVF_ReadOnly = 0x4,
	ECVF_Unregistered = 0x8,

	// Who set the current value (kept for diagnostics; a later Set always wins).
	ECVF_SetByConstructor = 0x00000000,
	ECVF_SetByConsoleVariablesIni = 0x01000000,
	ECVF_SetByCommandline = 0x02000000,
	ECVF_SetByCode = 0x03000000,
	ECVF_SetByConsole = 0x04000000,
	ECVF_SetByMask = 0xff000000
};

class IConsoleVariable;
using FConsoleVariableDelegate = TDelegate<void(IConsoleVariable*)>;
using FConsoleVariableMulticastDelegate = TMulticastDelegate<void(IConsoleVariable*)>;

DECLARE_LOG_CATEGORY_EXTERN(LogConsoleManager, Log, All);

// A console variable of one process. Its value has one type (bool, int32, float or FString) and
// is read and written as any of them, converting as the engine does: "1", "true", "yes" and "on"
// read as true, numbers as text and back with leading-number parsing, true/false as 1/0.
class IConsoleVariable
{
public:
	virtual ~IConsoleVariable() = default;

	// Parses the text into the variable's type, then notifies the change listeners.
	virtual void Set(const char* Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	void Set(const FString& Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*Value, SetBy); }
	void Set(bool Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(Value ? "true" : "false", SetBy); }
	void Set(int32 Value, EConsoleVariableFlags SetBy = ECVF_SetByCode);
	void Set(float Value, EConsoleVariableFlags SetBy = ECVF_SetByCode);

	virtual bool GetBool() const = 0;
	virtual int32 GetInt() const = 0;
	virtual float GetFloat() const = 0;
	virtual FString GetString() const = 0;
	void GetValue(bool& Out) const { Out = GetBool(); }
	void GetValue(int32& Out) const { Out = GetInt(); }
	void GetValue(float& Out) const { Out = GetFloat(); }
	void GetValue(FString& Out) const { Out = GetString(); }

	virtual bool IsVariableBool() const { return false; }
	virtual bool IsVariableInt() const { return false; }
	virtual bool IsVariableFloat() const { return false; }
	virtual bool IsVariableString() const { return false; }

	virtual const FString& GetName() const = 0;
	virtual const FString& GetHelp() const = 0;
	virtual void SetHelp(const char* Help) = 0;
	// The registration flags, with the ECVF_SetBy* of the last Set.
	virtual EConsoleVariableFlags GetFlags() const = 0;

	// Fires after every Set, with the new value in place.
	virtual FConsoleVariableMulticastDelegate& OnChangedDelegate() = 0;
	void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) { OnChangedDelegate().Add(Callback); }
};

// The console variables of the current simulated process. Variables declared with
// TAutoConsoleVariable exist in every process, each with its own value.
class IConsoleManager
{
public:
	virtual ~IConsoleManager() = default;

	static IConsoleManager& Get();

	// Registering a name that exists returns the existing variable with a Warning when the type
	// agrees, and null with an Error when it does not; an empty name or one with whitespace is
	// refused with an Error.
	virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, bool DefaultValue, const char* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, int32 DefaultValue, const char* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, float DefaultValue, const char* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, const FString& DefaultValue, const char* Help, uint32 Flags = ECVF_Default) = 0;
	IConsoleVariable* RegisterConsoleVariable(const char* Name, const char* DefaultValue, const char* Help, uint32 Flags = ECVF_Default)
	{
		return RegisterConsoleVariable(Name, FString(DefaultValue), Help, Flags);
	}

	// Case-insensitive; null when the process has no such variable.
	virtual IConsoleVariable* FindConsoleVariable(const char* Name) const = 0;
	// Names of every variable, in registration order.
	virtual void GetConsoleVariableNames(TArray<FString>& OutNames) const = 0;

	// Console input "Name Value" sets the variable (refused with a Warning when it is read-only),
	// "Name" alone logs its value. False when the input names no variable.
	virtual bool ProcessUserConsoleInput(const char* Input) = 0;
};

namespace UE::Core::Private
{
	enum class EConsoleVariableType : uint8
	{
		Bool,
		Int,
		Float,
		String
	};

	// What a TAutoConsoleVariable declares; every process's manager creates the variable from it.
	struct FAutoConsoleVariableDescriptor
	{
		int32 Index = 0;
		FString Name;
		FString Help;
		EConsoleVariableType Type = EConsoleVariableType::Bool;
		bool BoolDefault = false;
		int32 IntDefault = 0;
		float FloatDefault = 0.0f;
		FString StringDefault;
		uint32 Flags = ECVF_Default;
	};

	const FAutoConsoleVariableDescriptor* RegisterAutoConsoleVariable(FAutoConsoleVariableDescriptor Descriptor);
	// The current process's variable for the descriptor; null only when its name was taken by a
	// variable of another type.
	IConsoleVariable* FindAutoConsoleVariable(const FAutoConsoleVariableDescriptor& Descriptor);
}

// A console variable declared as a static of a module: every process gets it with the default
// value on first use of its console manager, and reads and writes its own value.
template <typename T>
class TAutoConsoleVariable
{
	static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int32> || std::is_same_v<T, float> || std::is_same_v<T, FString>,
		"console variables hold bool, int32, float or FString");

public:
	TAutoConsoleVariable(const char* Name, const T& DefaultValue, const char* Help, uint32 Flags = ECVF_Default)
	{
		using namespace UE::Core::Private;
		FAutoConsoleVariableDescriptor Descriptor;
		Descriptor.Name = FString(Name);
		Descriptor.Help = FString(Help);
		Descriptor.Flags = Flags;
		if constexpr (std::is_same_v<T, bool>)
		{
			Descriptor.Type = EConsoleVariableType::Bool;
			Descriptor.BoolDefault = DefaultValue;
		}
		else if constexpr (std::is_same_v<T, int32>)
		{
			Descriptor.Type = EConsoleVariableType::Int;
			Descriptor.IntDefault = DefaultValue;
		}
		else if constexpr (std::is_same_v<T, float>)
		{
			Descriptor.Type = EConsoleVariableType::Float;
			Descriptor.FloatDefault = DefaultValue;
		}
		else
		{
			Descriptor.Type = EConsoleVariableType::String;
			Descriptor.StringDefault = DefaultValue;
		}
		Registered = RegisterAutoConsoleVariable(std::move(Descriptor));
		Default = DefaultValue;
	}
	TAutoConsoleVariable(const TAutoConsoleVariable&) = delete;
	TAutoConsoleVariable& operator=(const TAutoConsoleVariable&) = delete;

	// The current process's value (the default when the name is held by another type).
	T GetValueOnGameThread() const
	{
		const IConsoleVariable* Variable = AsVariable();
		if (!Variable)
		{
			return Default;
		}
		if constexpr (std::is_same_v<T, bool>)
		{
			return Variable->GetBool();
		}
		else if constexpr (std::is_same_v<T, int32>)
		{
			return Variable->GetInt();
		}
		else if constexpr (std::is_same_v<T, float>)
		{
			return Variable->GetFloat();
		}
		else
		{
			return Variable->GetString();
		}
	}
	T GetValueOnAnyThread() const { return GetValueOnGameThread(); }

	IConsoleVariable* AsVariable() const { return UE::Core::Private::FindAutoConsoleVariable(*Registered); }
	IConsoleVariable* operator->() const
	{
		IConsoleVariable* Variable = AsVariable();
		check(Variable);
		return Variable;
	}

private:
	const UE::Core::Private::FAutoConsoleVariableDescriptor* Registered = nullptr;
	T Default{};
};
