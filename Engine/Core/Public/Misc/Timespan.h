/*
 * Stores a duration as one signed 64-bit tick count, so copying, comparing and hashing work on a
 * single integer. The unit constants drive the readers: the component getters divide and take
 * remainders in integers, while the total getters divide as double and keep the fraction. The
 * compound operators go through the binary ones, so both forms give the same result at the limits.
 */
#pragma once

#include "Containers/String.h"
#include "HAL/CoreTypes.h"
#include "HAL/Hash.h"

#include <compare>

class FArchive;

namespace ETimespan
{
	inline constexpr int64 NanosecondsPerTick = 100;
	inline constexpr int64 TicksPerMicrosecond = 10;
	inline constexpr int64 TicksPerMillisecond = 10000;
	inline constexpr int64 TicksPerSecond = 10000000;
	inline constexpr int64 TicksPerMinute = 600000000;
	// From here on the constants no longer fit in an int32, so arithmetic with them has to stay in
	// int64.
	inline constexpr int64 TicksPerHour = 36000000000;
	inline constexpr int64 TicksPerDay = 864000000000;
	inline constexpr int64 TicksPerWeek = 6048000000000;
}

// A duration in ticks of 100 nanoseconds; may be negative. Conversions from floating-point
// values round to the nearest tick and saturate instead of overflowing.
class FTimespan
{
public:
	constexpr FTimespan() = default;
	// Explicit, so that a bare integer is not silently taken for ticks: 5 would mean 500
	// nanoseconds.
	constexpr explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	FTimespan(int32 Hours, int32 Minutes, int32 Seconds);
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano = 0);

	static FTimespan FromDays(double Days);
	static FTimespan FromHours(double Hours);
	static FTimespan FromMinutes(double Minutes);
	static FTimespan FromSeconds(double Seconds);
	static FTimespan FromMilliseconds(double Milliseconds);
	static FTimespan FromMicroseconds(double Microseconds);
	static constexpr FTimespan Zero() { return FTimespan(0); }
	static constexpr FTimespan MaxValue() { return FTimespan(INT64_MAX); }
	static constexpr FTimespan MinValue() { return FTimespan(INT64_MIN); }

	constexpr int64 GetTicks() const { return Ticks; }
	constexpr bool IsZero() const { return Ticks == 0; }
	// The absolute duration (MaxValue for MinValue).
	FTimespan GetDuration() const;

	// Components of the duration; each carries the sign of the whole.
	int32 GetDays() const { return static_cast<int32>(Ticks / ETimespan::TicksPerDay); }
	// Whole hours of the total with the full days taken out: 25 hours read as 1 day and 1 hour.
	// Integer division truncates toward zero and the remainder keeps the sign, so -25 hours read
	// as -1 and -1.
	int32 GetHours() const { return static_cast<int32>((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinutes() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSeconds() const { return static_cast<int32>((Ticks / ETimespan::TicksPerSecond) % 60); }
	// Cuts to the part below one second first, then to whole milliseconds: 1.2509 seconds give
	// 250, and the rest is dropped, not rounded.
	int32 GetFractionMilli() const { return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond); }
	int32 GetFractionTicks() const { return static_cast<int32>(Ticks % ETimespan::TicksPerSecond); }
	// The fraction stays below 10,000,000 ticks, so the product stays below 1,000,000,000 and fits
	// in an int32.
	int32 GetFractionNano() const { return GetFractionTicks() * static_cast<int32>(ETimespan::NanosecondsPerTick); }

	// A double holds integers exactly up to 2^53, so beyond about 28.5 years of ticks the totals
	// may lose the last ticks.
	double GetTotalDays() const { return static_cast<double>(Ticks) / ETimespan::TicksPerDay; }
	double GetTotalHours() const { return static_cast<double>(Ticks) / ETimespan::TicksPerHour; }
	double GetTotalMinutes() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMinute; }
	double GetTotalSeconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerSecond; }
	double GetTotalMilliseconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMillisecond; }
	double GetTotalMicroseconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMicrosecond; }

	// "[-][d.]hh:mm:ss.fff", for example "00:01:30.250" or "-2.03:00:00.000".
	FString ToString() const;

	FTimespan operator+(const FTimespan& Other) const;
	FTimespan operator-(const FTimespan& Other) const;
	FTimespan operator-() const;
	FTimespan operator*(double Scalar) const;
	FTimespan operator/(double Scalar) const;
	FTimespan& operator+=(const FTimespan& Other) { return *this = *this + Other; }
	FTimespan& operator-=(const FTimespan& Other) { return *this = *this - Other; }
	friend constexpr bool operator==(const FTimespan&, const FTimespan&) = default;
	// Orders by signed ticks, so a negative duration sorts before zero however long it is.
	friend constexpr auto operator<=>(const FTimespan&, const FTimespan&) = default;

	friend uint32 GetTypeHash(const FTimespan& Span) { return GetTypeHash(Span.Ticks); }
	friend FArchive& operator<<(FArchive& Ar, FTimespan& Span);

private:
	int64 Ticks = 0;
};

inline FTimespan operator*(double Scalar, const FTimespan& Span)
{
	return Span * Scalar;
}

namespace UE::Core::Private
{
	// Saturating tick arithmetic shared by the time types.
	int64 SaturatingAdd(int64 A, int64 B);
	int64 SaturatingSub(int64 A, int64 B);
	int64 TicksFromDouble(double Value, int64 TicksPerUnit);
}
