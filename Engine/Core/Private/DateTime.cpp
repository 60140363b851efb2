/*
 * Converts between calendar fields, text and a count of ticks from 0001-01-01. The getters rebuild
 * the civil date from the tick count each time they are called. Text output runs through one
 * format loop, while the two parsers collect fields with small cursor helpers, validate them and
 * only then call the constructor, which demands valid fields. Adding or subtracting a span clamps
 * at both ends of the range.
 */
#include "Misc/DateTime.h"

#include "Misc/SimulatedClock.h"
#include "Serialization/Archive.h"

#include <cctype>

namespace
{
	// The thirteenth entry lets a month's length be the difference of two neighbours, even for
	// December: 365 - 334 = 31.
	constexpr int32 DaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
	constexpr int64 DaysFrom0001To1970 = 719162;

	int64 DaysBeforeYear(int32 Year)
	{
		// Counts the full years before Year, so year 1 gives 0. For 1970: 1969 * 365 + 492 - 19 +
		// 4 = 719162, the constant above.
		const int64 Y = Year - 1;
		return Y * 365 + Y / 4 - Y / 100 + Y / 400;
	}

	struct FCivilDate
	{
		int32 Year;
		int32 Month;
		int32 Day;
	};

	// Days since 0001-01-01 to a proleptic Gregorian date, by eras of 400 years.
	FCivilDate CivilFromDays(int64 DaysSince0001)
	{
		// Moves the starting point to 0000-03-01, 306 days earlier, so that a leap day falls at
		// the very end of a counted year.
		const int64 Z = DaysSince0001 - DaysFrom0001To1970 + 719468;
		// Division truncates toward zero, so a negative Z is lowered first to land in the era
		// before.
		const int64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
		const int64 DayOfEra = Z - Era * 146097;
		// Takes out the leap days gathered so far, so that dividing by 365 does not run ahead near
		// the end of a year. For 1970-01-01, DayOfEra 135080 gives (135080 - 92 + 3 - 0) / 365 =
		// 369.
		const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
		const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
		// Months count from March here, and five of them span 153 days. Day 306 gives index 10,
		// which becomes January, and the year goes up by one: 369 + 1600 + 1 = 1970.
		const int64 MonthIndex = (5 * DayOfYear + 2) / 153;
		const int32 Day = static_cast<int32>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
		const int32 Month = static_cast<int32>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
		const int32 Year = static_cast<int32>(YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0));
		return FCivilDate{Year, Month, Day};
	}

	// Reads exactly Count decimal digits.
	bool ReadDigits(const char*& Text, int32 Count, int32& Out)
	{
		Out = 0;
		for (int32 I = 0; I < Count; ++I)
		{
			// The terminator is not a digit, so short text fails here and is not read past its
			// end. The cast keeps negative char values out of isdigit, where they are undefined.
			if (!std::isdigit(static_cast<unsigned char>(*Text)))
			{
				return false;
			}
			Out = Out * 10 + (*Text - '0');
			++Text;
		}
		return true;
	}

	bool ReadChar(const char*& Text, char Expected)
	{
		if (*Text != Expected)
		{
			return false;
		}
		++Text;
		return true;
	}
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	check(Validate(Year, Month, Day, Hour, Minute, Second, Millisecond));
	int64 Days = DaysBeforeYear(Year) + DaysBeforeMonth[Month - 1] + (Day - 1);
	// The table holds common years, so dates after February need the leap day added.
	if (Month > 2 && IsLeapYear(Year))
	{
		++Days;
	}
	Ticks = Days * ETimespan::TicksPerDay + Hour * ETimespan::TicksPerHour + Minute * ETimespan::TicksPerMinute
		+ Second * ETimespan::TicksPerSecond + Millisecond * ETimespan::TicksPerMillisecond;
}

FDateTime FDateTime::UtcNow()
{
	return FSimulatedClock::GetUtcNow();
}

FDateTime FDateTime::Now()
{
	// Same value as UtcNow: no local offset is applied, so Today follows UTC as well.
	return FSimulatedClock::GetUtcNow();
}

FDateTime FDateTime::Today()
{
	return Now().GetDate();
}

FDateTime FDateTime::FromUnixTimestamp(int64 UnixTime)
{
	// The limits are in seconds and tested before the multiplication, which could overflow for
	// large input.
	constexpr int64 MinSeconds = -(UnixEpochTicks / ETimespan::TicksPerSecond);
	const int64 MaxSeconds = (MaxValue().GetTicks() - UnixEpochTicks) / ETimespan::TicksPerSecond;
	if (UnixTime <= MinSeconds)
	{
		return MinValue();
	}
	if (UnixTime > MaxSeconds)
	{
		return MaxValue();
	}
	return FDateTime(UnixEpochTicks + UnixTime * ETimespan::TicksPerSecond);
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month)
		&& Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59
		&& Millisecond >= 0 && Millisecond <= 999;
}

bool FDateTime::IsLeapYear(int32 Year)
{
	return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	if (Month < 1 || Month > 12)
	{
		return 0;
	}
	if (Month == 2 && IsLeapYear(Year))
	{
		return 29;
	}
	return DaysBeforeMonth[Month] - DaysBeforeMonth[Month - 1];
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	const FCivilDate Date = CivilFromDays(Ticks / ETimespan::TicksPerDay);
	OutYear = Date.Year;
	OutMonth = Date.Month;
	OutDay = Date.Day;
}

int32 FDateTime::GetYear() const
{
	return CivilFromDays(Ticks / ETimespan::TicksPerDay).Year;
}

int32 FDateTime::GetMonth() const
{
	return CivilFromDays(Ticks / ETimespan::TicksPerDay).Month;
}

int32 FDateTime::GetDay() const
{
	return CivilFromDays(Ticks / ETimespan::TicksPerDay).Day;
}

int32 FDateTime::GetDayOfYear() const
{
	const int32 Year = GetYear();
	return static_cast<int32>(Ticks / ETimespan::TicksPerDay - DaysBeforeYear(Year)) + 1;
}

// Day 719162, which is 1970-01-01, leaves 3 after division by 7: a Thursday, counting Monday as 0.
EDayOfWeek FDateTime::GetDayOfWeek() const
{
	// 0001-01-01 was a Monday.
	return static_cast<EDayOfWeek>((Ticks / ETimespan::TicksPerDay) % 7);
}

FString FDateTime::ToString() const
{
	return ToString("%Y.%m.%d-%H.%M.%S");
}

FString FDateTime::ToString(const char* Format) const
{
	FString Out;
	if (!Format)
	{
		return Out;
	}
	int32 Year = 0;
	int32 Month = 0;
	int32 Day = 0;
	GetDate(Year, Month, Day);
	for (const char* C = Format; *C; ++C)
	{
		// A lone percent at the end is copied as it is; testing C[1] keeps the step below from
		// passing the terminator.
		if (*C != '%' || C[1] == '\0')
		{
			Out += *C;
			continue;
		}
		++C;
		switch (*C)
		{
		case 'Y': Out += FString::Printf("%04d", Year); break;
		case 'y': Out += FString::Printf("%02d", Year % 100); break;
		case 'm': Out += FString::Printf("%02d", Month); break;
		case 'd': Out += FString::Printf("%02d", Day); break;
		case 'H': Out += FString::Printf("%02d", GetHour()); break;
		case 'M': Out += FString::Printf("%02d", GetMinute()); break;
		case 'S': Out += FString::Printf("%02d", GetSecond()); break;
		case 's': Out += FString::Printf("%03d", GetMillisecond()); break;
		case 'j': Out += FString::Printf("%03d", GetDayOfYear()); break;
		case '%': Out += '%'; break;
		default: Out += '%'; Out += *C; break;
		}
	}
	return Out;
}

FString FDateTime::ToIso8601() const
{
	return ToString("%Y-%m-%dT%H:%M:%S.%sZ");
}

// Accepts a date alone or with a time, whose seconds, fraction and zone are optional; no zone
// means UTC. OutDateTime is written only on success.
bool FDateTime::ParseIso8601(const char* Text, FDateTime& OutDateTime)
{
	if (!Text)
	{
		return false;
	}
	const char* P = Text;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
	int64 FractionTicks = 0;
	int64 ZoneTicks = 0;
	if (!ReadDigits(P, 4, Year) || !ReadChar(P, '-') || !ReadDigits(P, 2, Month) || !ReadChar(P, '-') || !ReadDigits(P, 2, Day))
	{
		return false;
	}
	if (*P == 'T' || *P == 't')
	{
		++P;
		if (!ReadDigits(P, 2, Hour) || !ReadChar(P, ':') || !ReadDigits(P, 2, Minute))
		{
			return false;
		}
		if (*P == ':')
		{
			++P;
			if (!ReadDigits(P, 2, Second))
			{
				return false;
			}
			if (*P == '.' || *P == ',')
			{
				++P;
				if (!std::isdigit(static_cast<unsigned char>(*P)))
				{
					return false;
				}
				// Digits past the seventh are below one tick and are dropped.
				int64 Scale = ETimespan::TicksPerSecond / 10;
				// Scale is 0 after the seventh digit, but the loop goes on so that the zone can be
				// read next. For ".25" it adds two tenths and five hundredths of a second.
				for (; std::isdigit(static_cast<unsigned char>(*P)); ++P)
				{
					FractionTicks += (*P - '0') * Scale;
					Scale /= 10;
				}
			}
		}
		if (*P == 'Z' || *P == 'z')
		{
			++P;
		}
		else if (*P == '+' || *P == '-')
		{
			const int64 Sign = *P == '+' ? 1 : -1;
			++P;
			int32 ZoneHour = 0, ZoneMinute = 0;
			if (!ReadDigits(P, 2, ZoneHour))
			{
				return false;
			}
			if (*P == ':')
			{
				++P;
			}
			if (!ReadDigits(P, 2, ZoneMinute) || ZoneHour > 23 || ZoneMinute > 59)
			{
				return false;
			}
			ZoneTicks = Sign * (ZoneHour * ETimespan::TicksPerHour + ZoneMinute * ETimespan::TicksPerMinute);
		}
	}
	if (*P != '\0' || !Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	const FDateTime Local = FDateTime(Year, Month, Day, Hour, Minute, Second) + FTimespan(FractionTicks);
	// A positive offset is ahead of UTC, so it is subtracted: 2024-03-01T00:30+01:00 becomes
	// 2024-02-29T23:30. The shift can pass either end of the range, hence the check.
	const int64 Utc = Local.Ticks - ZoneTicks;
	if (Utc < MinValue().Ticks || Utc > MaxValue().Ticks)
	{
		return false;
	}
	OutDateTime = FDateTime(Utc);
	return true;
}

// Reads the layout that ToString() writes by default. The time may be left out, but only as a
// whole.
bool FDateTime::Parse(const FString& Text, FDateTime& OutDateTime)
{
	const char* P = *Text;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
	if (!ReadDigits(P, 4, Year) || !ReadChar(P, '.') || !ReadDigits(P, 2, Month) || !ReadChar(P, '.') || !ReadDigits(P, 2, Day))
	{
		return false;
	}
	if (*P == '-')
	{
		++P;
		if (!ReadDigits(P, 2, Hour) || !ReadChar(P, '.') || !ReadDigits(P, 2, Minute) || !ReadChar(P, '.') || !ReadDigits(P, 2, Second))
		{
			return false;
		}
	}
	if (*P != '\0' || !Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second);
	return true;
}

FDateTime FDateTime::operator+(const FTimespan& Span) const
{
	// The sum must not wrap, or the clamp below would see the wrong sign.
	const int64 Sum = UE::Core::Private::SaturatingAdd(Ticks, Span.GetTicks());
	return FDateTime(Sum < 0 ? 0 : (Sum > MaxValue().Ticks ? MaxValue().Ticks : Sum));
}

FDateTime FDateTime::operator-(const FTimespan& Span) const
{
	const int64 Difference = UE::Core::Private::SaturatingSub(Ticks, Span.GetTicks());
	return FDateTime(Difference < 0 ? 0 : (Difference > MaxValue().Ticks ? MaxValue().Ticks : Difference));
}

FArchive& operator<<(FArchive& Ar, FDateTime& Date)
{
	return Ar << Date.Ticks;
}
