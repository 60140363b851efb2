#include "Engine/EngineBaseTypes.h"

namespace
{
	FString OptionKey(const FString& Option)
	{
		int32 Equals = INDEX_NONE;
		return Option.FindChar('=', Equals) ? Option.Left(Equals) : Option;
	}

	bool LooksLikeHost(const FString& Text)
	{
		return Text == "localhost" || Text.Contains(".") || Text.Contains(":");
	}

	// Splits "address?a?b#portal" into its parts; false for text that cannot be an address.
	bool ParseInto(FURL& Url, const FString& Text)
	{
		FString Rest = Text.TrimStartAndEnd();
		int32 Hash = INDEX_NONE;
		if (Rest.FindChar('#', Hash))
		{
			Url.Portal = Rest.Mid(Hash + 1);
			Rest = Rest.Left(Hash);
		}
		FString Address = Rest;
		FString Options;
		int32 Question = INDEX_NONE;
		if (Rest.FindChar('?', Question))
		{
			Address = Rest.Left(Question);
			Options = Rest.Mid(Question + 1);
		}
		TArray<FString> Parts;
		Options.ParseIntoArray(Parts, "?", true);
		for (const FString& Part : Parts)
		{
			Url.AddOption(*Part);
		}

		// A scheme ends at the address's first slash: a later "://" is part of the map, and taking
		// it for a scheme would read a written map back as another one.
		int32 FirstSlash = INDEX_NONE;
		const int32 Scheme = Address.Find("://", ESearchCase::CaseSensitive);
		if (Scheme != INDEX_NONE && Address.FindChar('/', FirstSlash) && FirstSlash == Scheme + 1)
		{
			Url.Protocol = Address.Left(Scheme);
			Address = Address.Mid(Scheme + 3);
		}
		if (Address.StartsWith("/"))
		{
			Url.Map = Address;
			return true;
		}
		int32 Slash = INDEX_NONE;
		const FString HostPart = Address.FindChar('/', Slash) ? Address.Left(Slash) : Address;
		if (!LooksLikeHost(HostPart))
		{
			Url.Map = Address;
			// Options alone (relative travel) count; "?" with nothing after it does not.
			return !Address.IsEmpty() || !Url.Op.IsEmpty();
		}
		Url.Map = Slash != INDEX_NONE ? Address.Mid(Slash) : FString();
		int32 Colon = INDEX_NONE;
		if (HostPart.FindLastChar(':', Colon))
		{
			// Decimal digits up to 65535, and no other ':' in the host: an address that reads
			// otherwise could not be written back as the same one.
			const FString PortText = HostPart.Mid(Colon + 1);
			int32 Port = 0;
			for (const char Digit : PortText.ToStdString())
			{
				if (Digit < '0' || Digit > '9' || (Port = Port * 10 + (Digit - '0')) > 65535)
				{
					return false;
				}
			}
			const FString Host = HostPart.Left(Colon);
			if (PortText.IsEmpty() || Host.Contains(":"))
			{
				return false;
			}
			Url.Host = Host;
			Url.Port = Port;
		}
		else
		{
			Url.Host = HostPart;
		}
		return !Url.Host.IsEmpty();
	}
}

FURL::FURL(const TCHAR* Filename) : Map(Filename ? Filename : "")
{
}

FURL::FURL(const FURL* Base, const TCHAR* TextURL, ETravelType TravelType)
{
	FURL Parsed;
	Parsed.Valid = ParseInto(Parsed, FString(TextURL));
	if (!Base || TravelType == TRAVEL_Absolute || !Parsed.Valid)
	{
		*this = std::move(Parsed);
		return;
	}
	// Partial and relative: the base's server and options stay unless the text names its own.
	*this = *Base;
	if (!Parsed.Host.IsEmpty())
	{
		Host = Parsed.Host;
		Port = Parsed.Port;
	}
	if (!Parsed.Map.IsEmpty())
	{
		Map = Parsed.Map;
	}
	Portal = Parsed.Portal;
	for (const FString& Option : Parsed.Op)
	{
		AddOption(*Option);
	}
	Valid = true;
}

bool FURL::HasOption(const TCHAR* Test) const
{
	const FString Key(Test);
	for (const FString& Option : Op)
	{
		if (OptionKey(Option) == Key)
		{
			return true;
		}
	}
	return false;
}

const TCHAR* FURL::GetOption(const TCHAR* Match, const TCHAR* Default) const
{
	const FString Prefix(Match);
	for (const FString& Option : Op)
	{
		if (Option.StartsWith(Prefix, ESearchCase::IgnoreCase))
		{
			return *Option + Prefix.Len();
		}
	}
	return Default;
}

void FURL::AddOption(const TCHAR* Option)
{
	const FString Text(Option);
	if (Text.IsEmpty())
	{
		return;
	}
	const FString Key = OptionKey(Text);
	for (FString& Existing : Op)
	{
		if (OptionKey(Existing) == Key)
		{
			Existing = Text;
			return;
		}
	}
	Op.Add(Text);
}

void FURL::RemoveOption(const TCHAR* Key)
{
	const FString Wanted(Key);
	Op.RemoveAll([&Wanted](const FString& Option) { return OptionKey(Option) == Wanted; });
}

FString FURL::OptionsToString() const
{
	FString Out;
	for (const FString& Option : Op)
	{
		Out += "?";
		Out += Option;
	}
	return Out;
}

FString FURL::ToString(bool bFullyQualified) const
{
	FString Out;
	if (bFullyQualified || !Host.IsEmpty())
	{
		if (bFullyQualified)
		{
			Out += Protocol + "://";
		}
		Out += Host;
		if (Port != DefaultPort || bFullyQualified)
		{
			Out += FString::Printf(":%d", Port);
		}
		if (!Map.IsEmpty() && !Map.StartsWith("/"))
		{
			Out += "/";
		}
	}
	Out += Map;
	Out += OptionsToString();
	if (!Portal.IsEmpty())
	{
		Out += "#" + Portal;
	}
	return Out;
}
