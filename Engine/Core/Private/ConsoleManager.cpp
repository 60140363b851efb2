/*
 * Keeps the console variables of each process context and handles their registration, lookup,
 * typed access and setting from console input. Auto variable descriptors are shared by the whole
 * program; each manager creates its own variables from them in the same order, so a descriptor's
 * index finds its variable in whichever manager is current. A new value travels as text: numeric
 * setters format it, the base class passes it to the type's Assign, records who set it and then
 * notifies listeners.
 */
#include "HAL/IConsoleManager.h"

#include "Containers/Map.h"
#include "Misc/ProcessContext.h"

#include <cmath>
#include <deque>
#include <memory>

DEFINE_LOG_CATEGORY(LogConsoleManager);

namespace
{
	using UE::Core::Private::EConsoleVariableType;
	using UE::Core::Private::FAutoConsoleVariableDescriptor;

	const char* TypeName(EConsoleVariableType Type)
	{
		switch (Type)
		{
		case EConsoleVariableType::Bool: return "bool";
		case EConsoleVariableType::Int: return "int32";
		case EConsoleVariableType::Float: return "float";
		case EConsoleVariableType::String: return "string";
		}
		return "unknown";
	}

	// "true"/"false" and their synonyms, for numeric variables set from words.
	bool ParseBoolWord(const FString& Text, bool& bOut)
	{
		// bOut is written only when a word matches. On false the callers go on to parse the text
		// as a number.
		const FString Word = Text.TrimStartAndEnd();
		if (Word == "true" || Word == "yes" || Word == "on")
		{
			bOut = true;
			return true;
		}
		if (Word == "false" || Word == "no" || Word == "off")
		{
			bOut = false;
			return true;
		}
		return false;
	}

	// Clamps before casting, because in C++ converting NaN or an out-of-range float to int32 is
	// undefined. 3.9 gives 3, -3.9 gives -3 and 1e10 gives INT32_MAX.
	int32 FloatToInt(float Value)
	{
		if (std::isnan(Value))
		{
			return 0;
		}
		// The nearest float to this literal is 2147483648, so the test catches each float that is
		// too large, while the next lower float, 2147483520, still fits the cast.
		if (Value >= 2147483647.0f)
		{
			return INT32_MAX;
		}
		if (Value <= -2147483648.0f)
		{
			return INT32_MIN;
		}
		return static_cast<int32>(Value);
	}

	// Shortest text that reads back as the same float, with ".0" for whole numbers.
	FString FloatToString(float Value)
	{
		// Nine digits are the fallback, and the loop looks for something shorter. For 0.1f this
		// text is "0.100000001", but one digit already reads back equal, so the result is "0.1".
		// NaN equals nothing, itself included, and keeps the fallback.
		FString Out = FString::Printf("%.9g", static_cast<double>(Value));
		for (int32 Digits = 1; Digits < 9; ++Digits)
		{
			const FString Shorter = FString::Printf("%.*g", Digits, static_cast<double>(Value));
			if (static_cast<float>(FCString::Atod(*Shorter)) == Value)
			{
				Out = Shorter;
				break;
			}
		}
		// Turns "2" into "2.0". Text with an exponent is left alone, as are infinity and NaN.
		if (std::isfinite(Value) && !Out.Contains(".") && !Out.Contains("e"))
		{
			Out += ".0";
		}
		return Out;
	}

	// Holds what the four variable types share: name, help, flags and listeners. A derived class
	// stores the value and supplies Assign, which parses text into it.
	class FConsoleVariableBase : public IConsoleVariable
	{
	public:
		// Set-by bits in the registration flags are dropped, since they record who last called Set
		// and nobody has yet.
		FConsoleVariableBase(FString InName, FString InHelp, uint32 InFlags)
			: Name(std::move(InName)), Help(std::move(InHelp)), Flags(static_cast<EConsoleVariableFlags>(InFlags & ~ECVF_SetByMask))
		{
		}

		// Value and flags are both updated before the broadcast, so listeners read the new state;
		// they are called even if the value came out the same. ECVF_ReadOnly is not tested here,
		// only in ProcessUserConsoleInput, so code can still set such a variable.
		void Set(const char* Value, EConsoleVariableFlags SetBy) override
		{
			Assign(FString(Value));
			// Replaces just the set-by bits and keeps the other flags from registration.
			Flags = static_cast<EConsoleVariableFlags>((Flags & ~ECVF_SetByMask) | (SetBy & ECVF_SetByMask));
			// Listeners may unregister themselves or set the variable again.
			OnChanged.Broadcast(this);
		}
		const FString& GetName() const override { return Name; }
		const FString& GetHelp() const override { return Help; }
		void SetHelp(const char* InHelp) override { Help = FString(InHelp); }
		EConsoleVariableFlags GetFlags() const override { return Flags; }
		FConsoleVariableMulticastDelegate& OnChangedDelegate() override { return OnChanged; }

		virtual EConsoleVariableType GetType() const = 0;

	protected:
		virtual void Assign(const FString& Text) = 0;

	private:
		FString Name;
		FString Help;
		EConsoleVariableFlags Flags;
		FConsoleVariableMulticastDelegate OnChanged;
	};

	class FConsoleVariableBool final : public FConsoleVariableBase
	{
	public:
		FConsoleVariableBool(FString InName, FString InHelp, uint32 InFlags, bool bDefault)
			: FConsoleVariableBase(std::move(InName), std::move(InHelp), InFlags), bValue(bDefault)
		{
		}
		bool GetBool() const override { return bValue; }
		int32 GetInt() const override { return bValue ? 1 : 0; }
		float GetFloat() const override { return bValue ? 1.0f : 0.0f; }
		FString GetString() const override { return bValue ? FString("true") : FString("false"); }
		bool IsVariableBool() const override { return true; }
		EConsoleVariableType GetType() const override { return EConsoleVariableType::Bool; }

	protected:
		void Assign(const FString& Text) override { bValue = FCString::ToBool(*Text); }

	private:
		bool bValue;
	};

	class FConsoleVariableInt final : public FConsoleVariableBase
	{
	public:
		FConsoleVariableInt(FString InName, FString InHelp, uint32 InFlags, int32 Default)
			: FConsoleVariableBase(std::move(InName), std::move(InHelp), InFlags), Value(Default)
		{
		}
		bool GetBool() const override { return Value != 0; }
		int32 GetInt() const override { return Value; }
		float GetFloat() const override { return static_cast<float>(Value); }
		FString GetString() const override { return FString::FromInt(Value); }
		bool IsVariableInt() const override { return true; }
		EConsoleVariableType GetType() const override { return EConsoleVariableType::Int; }

	protected:
		void Assign(const FString& Text) override
		{
			bool bWord = false;
			// Words come first, then text with '.' or 'e' goes through float, and the rest is read
			// as an integer. The 'e' matters for Set(10.0f): FloatToString yields "1e+01", which
			// has no '.' and must still become 10.
			if (ParseBoolWord(Text, bWord))
			{
				Value = bWord ? 1 : 0;
			}
			else if (Text.Contains(".") || Text.Contains("e"))
			{
				// A float written into an int variable truncates, as an assignment would.
				Value = FloatToInt(static_cast<float>(FCString::Atod(*Text)));
			}
			else
			{
				Value = FCString::Atoi(*Text);
			}
		}

	private:
		int32 Value;
	};

	class FConsoleVariableFloat final : public FConsoleVariableBase
	{
	public:
		FConsoleVariableFloat(FString InName, FString InHelp, uint32 InFlags, float Default)
			: FConsoleVariableBase(std::move(InName), std::move(InHelp), InFlags), Value(Default)
		{
		}
		bool GetBool() const override { return Value != 0.0f; }
		int32 GetInt() const override { return FloatToInt(Value); }
		float GetFloat() const override { return Value; }
		FString GetString() const override { return FloatToString(Value); }
		bool IsVariableFloat() const override { return true; }
		EConsoleVariableType GetType() const override { return EConsoleVariableType::Float; }

	protected:
		void Assign(const FString& Text) override
		{
			bool bWord = false;
			// "on" gives 1.0 and "off" 0.0; other text is parsed as a number.
			Value = ParseBoolWord(Text, bWord) ? (bWord ? 1.0f : 0.0f) : FCString::Atof(*Text);
		}

	private:
		float Value;
	};

	// Keeps the text as it was set and converts it on each read, so "on" is 1 through GetInt and
	// "12" is 12.
	class FConsoleVariableString final : public FConsoleVariableBase
	{
	public:
		FConsoleVariableString(FString InName, FString InHelp, uint32 InFlags, FString Default)
			: FConsoleVariableBase(std::move(InName), std::move(InHelp), InFlags), Value(std::move(Default))
		{
		}
		bool GetBool() const override { return FCString::ToBool(*Value); }
		int32 GetInt() const override
		{
			bool bWord = false;
			return ParseBoolWord(Value, bWord) ? (bWord ? 1 : 0) : FCString::Atoi(*Value);
		}
		float GetFloat() const override
		{
			bool bWord = false;
			return ParseBoolWord(Value, bWord) ? (bWord ? 1.0f : 0.0f) : FCString::Atof(*Value);
		}
		FString GetString() const override { return Value; }
		bool IsVariableString() const override { return true; }
		EConsoleVariableType GetType() const override { return EConsoleVariableType::String; }

	protected:
		void Assign(const FString& Text) override { Value = Text; }

	private:
		FString Value;
	};

	// Descriptors of every TAutoConsoleVariable of the run; addresses stay stable.
	std::deque<FAutoConsoleVariableDescriptor>& AutoDescriptors()
	{
		// A function-local static is built on first use, so static variables in other translation
		// units can register whatever their initialization order. A deque keeps references to its
		// elements valid across push_back, which RegisterAutoConsoleVariable relies on when it
		// returns an address.
		static std::deque<FAutoConsoleVariableDescriptor> Descriptors;
		return Descriptors;
	}

	// Console input ends the name at the first space, so a name containing one could never be
	// typed there.
	bool IsValidName(const char* Name)
	{
		if (!Name || !*Name)
		{
			return false;
		}
		for (const char* C = Name; *C; ++C)
		{
			if (*C == ' ' || *C == '\t' || *C == '\r' || *C == '\n')
			{
				return false;
			}
		}
		return true;
	}
}

// Owns the variables of one process context. The pointers it hands out are borrowed and stay valid
// as long as the manager, since it has no way to remove a variable.
class FConsoleManager final : public IConsoleManager
{
public:
	FConsoleManager() { CreatePendingAutoVariables(); }

	IConsoleVariable* RegisterConsoleVariable(const char* Name, bool DefaultValue, const char* Help, uint32 Flags) override
	{
		// The lambda runs only if Register finds a valid, unused name, so Name is not turned into
		// a string while it may still be null. Capturing by reference is fine because Register
		// calls it before returning.
		return Register(Name, EConsoleVariableType::Bool, Flags, [&] { return std::make_unique<FConsoleVariableBool>(FString(Name), FString(Help), Flags, DefaultValue); });
	}
	IConsoleVariable* RegisterConsoleVariable(const char* Name, int32 DefaultValue, const char* Help, uint32 Flags) override
	{
		return Register(Name, EConsoleVariableType::Int, Flags, [&] { return std::make_unique<FConsoleVariableInt>(FString(Name), FString(Help), Flags, DefaultValue); });
	}
	IConsoleVariable* RegisterConsoleVariable(const char* Name, float DefaultValue, const char* Help, uint32 Flags) override
	{
		return Register(Name, EConsoleVariableType::Float, Flags, [&] { return std::make_unique<FConsoleVariableFloat>(FString(Name), FString(Help), Flags, DefaultValue); });
	}
	IConsoleVariable* RegisterConsoleVariable(const char* Name, const FString& DefaultValue, const char* Help, uint32 Flags) override
	{
		return Register(Name, EConsoleVariableType::String, Flags, [&] { return std::make_unique<FConsoleVariableString>(FString(Name), FString(Help), Flags, DefaultValue); });
	}

	IConsoleVariable* FindConsoleVariable(const char* Name) const override
	{
		if (!Name)
		{
			return nullptr;
		}
		const std::unique_ptr<FConsoleVariableBase>* Found = Variables.Find(FString(Name));
		return Found ? Found->get() : nullptr;
	}

	void GetConsoleVariableNames(TArray<FString>& OutNames) const override
	{
		// Names are returned in the map's iteration order; they are not sorted here.
		OutNames.Reset();
		for (const auto& Pair : Variables)
		{
			OutNames.Add(Pair.Value->GetName());
		}
	}

	// A name alone prints the value; a name and a value set it. The result says whether the name
	// was known, not whether anything changed, so a refused write to a read-only variable also
	// returns true.
	bool ProcessUserConsoleInput(const char* Input) override
	{
		const FString Line = FString(Input).TrimStartAndEnd();
		// Starts as the whole line, so input without a space still has a name to look up. "a.b  5"
		// splits at the first space, and the second one is trimmed from the value below.
		FString Name = Line;
		FString Value;
		const bool bHasValue = Line.Split(" ", &Name, &Value, ESearchCase::CaseSensitive);
		IConsoleVariable* Variable = FindConsoleVariable(*Name);
		if (!Variable)
		{
			return false;
		}
		Value.TrimStartAndEndInline();
		if (!bHasValue || Value.IsEmpty())
		{
			UE_LOG(LogConsoleManager, Display, "%s = \"%s\"", *Variable->GetName(), *Variable->GetString());
			return true;
		}
		if (Variable->GetFlags() & ECVF_ReadOnly)
		{
			UE_LOG(LogConsoleManager, Warning, "Console variable '%s' is read only and cannot be set from the console", *Variable->GetName());
			return true;
		}
		// Quotes come off only after the empty test above, so typing "" as the value sets empty
		// text instead of printing the variable.
		Variable->Set(*Value.TrimQuotes(), ECVF_SetByConsole);
		return true;
	}

	IConsoleVariable* FindAuto(const FAutoConsoleVariableDescriptor& Descriptor)
	{
		// Creates variables for descriptors added since the last call, so that the index below can
		// find them. The result is null if registration was refused for this descriptor.
		CreatePendingAutoVariables();
		const size_t Index = static_cast<size_t>(Descriptor.Index);
		return Index < AutoVariables.size() ? AutoVariables[Index] : nullptr;
	}

	// Statics of modules are registered before a process starts; this also covers any declared later.
	void CreatePendingAutoVariables()
	{
		const std::deque<FAutoConsoleVariableDescriptor>& Descriptors = AutoDescriptors();
		// The size of AutoVariables is also the index of the next descriptor to handle, so each is
		// processed once and a call with nothing pending does no work.
		while (AutoVariables.size() < Descriptors.size())
		{
			const FAutoConsoleVariableDescriptor& D = Descriptors[AutoVariables.size()];
			IConsoleVariable* Variable = nullptr;
			switch (D.Type)
			{
			case EConsoleVariableType::Bool: Variable = RegisterConsoleVariable(*D.Name, D.BoolDefault, *D.Help, D.Flags); break;
			case EConsoleVariableType::Int: Variable = RegisterConsoleVariable(*D.Name, D.IntDefault, *D.Help, D.Flags); break;
			case EConsoleVariableType::Float: Variable = RegisterConsoleVariable(*D.Name, D.FloatDefault, *D.Help, D.Flags); break;
			case EConsoleVariableType::String: Variable = RegisterConsoleVariable(*D.Name, D.StringDefault, *D.Help, D.Flags); break;
			}
			// Pushed even when registration returned null. Otherwise later variables would no
			// longer line up with their descriptor indices, and the loop would retry the same
			// descriptor forever.
			AutoVariables.push_back(Variable);
		}
	}

private:
	// Returns the existing variable when name and type match, in which case the new default, help
	// and flags are ignored; two descriptors that agree on both thus share one variable. A
	// different type is refused with null, because callers would read the value as the wrong type.
	template <typename MakeType>
	IConsoleVariable* Register(const char* Name, EConsoleVariableType Type, uint32 Flags, MakeType&& Make)
	{
		if (!IsValidName(Name))
		{
			UE_LOG(LogConsoleManager, Error, "Invalid console variable name '%s'", Name ? Name : "");
			return nullptr;
		}
		if (std::unique_ptr<FConsoleVariableBase>* Existing = Variables.Find(FString(Name)))
		{
			FConsoleVariableBase* Variable = Existing->get();
			if (Variable->GetType() != Type)
			{
				UE_LOG(LogConsoleManager, Error, "Console variable '%s' is already registered as %s and cannot be registered as %s",
					*Variable->GetName(), TypeName(Variable->GetType()), TypeName(Type));
				return nullptr;
			}
			UE_LOG(LogConsoleManager, Warning, "Console variable '%s' is already registered; the existing one is kept", *Variable->GetName());
			return Variable;
		}
		std::unique_ptr<FConsoleVariableBase> Created = Make();
		// Taken before the move empties Created. The object itself stays where it is on the heap,
		// so the pointer remains good.
		FConsoleVariableBase* Raw = Created.get();
		Variables.Add(FString(Name), std::move(Created));
		return Raw;
	}

	TMap<FString, std::unique_ptr<FConsoleVariableBase>> Variables;
	// By descriptor index: this process's variable of each TAutoConsoleVariable.
	std::vector<IConsoleVariable*> AutoVariables;
};

IConsoleManager& IConsoleManager::Get()
{
	FConsoleManager& Manager = FProcessContext::Current().Get<FConsoleManager>();
	// The constructor has handled the descriptors known on first use; this catches those
	// registered since then.
	Manager.CreatePendingAutoVariables();
	return Manager;
}

void IConsoleVariable::Set(int32 Value, EConsoleVariableFlags SetBy)
{
	// Goes through the text overload, so the conversion depends on the variable's type: 5 becomes
	// 5.0 in a float variable and "5" in a string one.
	Set(*FString::FromInt(Value), SetBy);
}

void IConsoleVariable::Set(float Value, EConsoleVariableFlags SetBy)
{
	Set(*FloatToString(Value), SetBy);
}

namespace UE::Core::Private
{
	const FAutoConsoleVariableDescriptor* RegisterAutoConsoleVariable(FAutoConsoleVariableDescriptor Descriptor)
	{
		std::deque<FAutoConsoleVariableDescriptor>& Descriptors = AutoDescriptors();
		// The index is the position the descriptor is about to take, and managers use it for their
		// own AutoVariables.
		Descriptor.Index = static_cast<int32>(Descriptors.size());
		Descriptors.push_back(std::move(Descriptor));
		return &Descriptors.back();
	}

	IConsoleVariable* FindAutoConsoleVariable(const FAutoConsoleVariableDescriptor& Descriptor)
	{
		// Does not go through IConsoleManager::Get, as FindAuto creates pending variables itself.
		return FProcessContext::Current().Get<FConsoleManager>().FindAuto(Descriptor);
	}
}
