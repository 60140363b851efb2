#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"
#include "HAL/Hash.h"
#include "Misc/Timespan.h"

#include <compare>

class FArchive;

enum class EDayOfWeek : uint8
{
	Monday = 0,
	Tuesday,
	Wednesday,
	Thursday,
	Friday,
	Saturday,
	Sunday
};

enum class EMonthOfYear : uint8
{
	January = 1,
	February,
	March,
	April,
	May,
	June,
	July,
	August,
	September,
	October,
	November,
	December
};

// A point in time: ticks of 100 nanoseconds since 0001-01-01 00:00:00, up to the end of the
// year 9999. Arithmetic saturates at MinValue and MaxValue.
//
// UtcNow and Now read the run's simulated clock (FSimulatedClock); simulated processes have no
// time zone, so local time is UTC.
class FDateTime
{
public:
	constexpr FDateTime() = default;
	constexpr explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
	// The components must pass Validate: this is an invariant of the caller, as in the engine.
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	static FDateTime UtcNow();
	static FDateTime Now();
	static FDateTime Today();
	static constexpr FDateTime MinValue() { return FDateTime(0); }
	static constexpr FDateTime MaxValue() { return FDateTime(3652059 * ETimespan::TicksPerDay - 1); }
	static constexpr int64 UnixEpochTicks = 621355968000000000;

	// Seconds since 1970-01-01 00:00:00 UTC; values beyond the representable range saturate.
	static FDateTime FromUnixTimestamp(int64 UnixTime);
	// Whole seconds since 1970-01-01 00:00:00 UTC; a fraction is dropped (towards zero).
	int64 ToUnixTimestamp() const { return (Ticks - UnixEpochTicks) / ETimespan::TicksPerSecond; }
	double ToUnixTimestampDecimal() const { return static_cast<double>(Ticks - UnixEpochTicks) / ETimespan::TicksPerSecond; }

	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);
	static bool IsLeapYear(int32 Year);
	static int32 DaysInMonth(int32 Year, int32 Month);
	static int32 DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }

	constexpr int64 GetTicks() const { return Ticks; }
	FDateTime GetDate() const { return FDateTime(Ticks - Ticks % ETimespan::TicksPerDay); }
	FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetYear() const;
	int32 GetMonth() const;
	EMonthOfYear GetMonthOfYear() const { return static_cast<EMonthOfYear>(GetMonth()); }
	int32 GetDay() const;
	int32 GetDayOfYear() const;
	EDayOfWeek GetDayOfWeek() const;
	int32 GetHour() const { return static_cast<int32>((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinute() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSecond() const { return static_cast<int32>((Ticks / ETimespan::TicksPerSecond) % 60); }
	int32 GetMillisecond() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMillisecond) % 1000); }

	// "%Y.%m.%d-%H.%M.%S", for example "2026.01.01-00.00.00".
	FString ToString() const;
	// Formats with %Y (year), %y (two digits), %m, %d, %H, %M, %S, %s (milliseconds), %j (day of
	// year) and %% ; other characters are copied.
	FString ToString(const char* Format) const;
	// "2026-01-01T00:00:00.000Z".
	FString ToIso8601() const;
	// Reads "YYYY-MM-DD", optionally followed by "THH:MM[:SS[.fff...]]" and a zone ("Z" or
	// "+HH:MM"/"-HH:MM", converted to UTC). Returns false and leaves Out unchanged on anything else.
	static bool ParseIso8601(const char* Text, FDateTime& OutDateTime);
	// Reads the ToString() form "YYYY.MM.DD-HH.MM.SS" (time part optional).
	static bool Parse(const FString& Text, FDateTime& OutDateTime);

	FDateTime operator+(const FTimespan& Span) const;
	FDateTime operator-(const FTimespan& Span) const;
	FTimespan operator-(const FDateTime& Other) const { return FTimespan(UE::Core::Private::SaturatingSub(Ticks, Other.Ticks)); }
	FDateTime& operator+=(const FTimespan& Span) { return *this = *this + Span; }
	FDateTime& operator-=(const FTimespan& Span) { return *this = *this - Span; }
	friend constexpr bool operator==(const FDateTime&, const FDateTime&) = default;
	friend constexpr auto operator<=>(const FDateTime&, const FDateTime&) = default;

	friend uint32 GetTypeHash(const FDateTime& Date) { return GetTypeHash(Date.Ticks); }
	friend FArchive& operator<<(FArchive& Ar, FDateTime& Date);

private:
	int64 Ticks = 0;
};

inline FString LexToString(const FDateTime& Value)
{
	return Value.ToString();
}
