#include "FriendPresenceReading.h"

#include <limits>

namespace UE::OnlineIntegration::FriendPresence
{
	FDateTime ParseSessionTimestamp(const FString& Text)
	{
		// Read as the engine reads integers (leading blanks, a sign, digits; anything else
		// ends the number), but saturating instead of wrapping or dropping to 0: a remote
		// player can publish any digits it likes.
		const char* Cursor = *Text;
		while (*Cursor == ' ' || (*Cursor >= '\t' && *Cursor <= '\r'))
		{
			++Cursor;
		}
		bool bNegative = false;
		if (*Cursor == '+' || *Cursor == '-')
		{
			bNegative = *Cursor == '-';
			++Cursor;
		}
		constexpr int64 Limit = std::numeric_limits<int64>::max() / 10;
		int64 Seconds = 0;
		for (; *Cursor >= '0' && *Cursor <= '9'; ++Cursor)
		{
			if (Seconds > Limit)
			{
				Seconds = std::numeric_limits<int64>::max();
				break;
			}
			Seconds = Seconds * 10 + (*Cursor - '0');
			if (Seconds < 0)
			{
				Seconds = std::numeric_limits<int64>::max();
				break;
			}
		}
		// FromUnixTimestamp saturates at the calendar's ends.
		return FDateTime::FromUnixTimestamp(bNegative ? -Seconds : Seconds);
	}

	const FString* FindSessionIdText(const TMap<FString, FString>& Properties, FName ProviderName)
	{
		if (Properties.IsEmpty())
		{
			return nullptr;
		}
		return Properties.Find(FString::Printf("SessionId-%s", *ProviderName.ToString()));
	}
}
