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
		constexpr int64 Max = std::numeric_limits<int64>::max();
		int64 Seconds = 0;
		for (; *Cursor >= '0' && *Cursor <= '9'; ++Cursor)
		{
			const int64 Digit = *Cursor - '0';
			// Saturate before the multiply-add could overflow.
			if (Seconds > (Max - Digit) / 10)
			{
				Seconds = Max;
				break;
			}
			Seconds = Seconds * 10 + Digit;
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
