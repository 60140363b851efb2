/*
 * Holds a length of time as a signed 64-bit tick count whose arithmetic saturates instead of
 * wrapping. Conversions from floating point share one helper that rounds to whole ticks, turns NaN
 * into zero and clamps at the int64 limits. Scaling passes through double as well, so tick counts
 * beyond 2^53 may lose their lowest digits.
 */
#include "Misc/Timespan.h"

#include "Serialization/Archive.h"

#include <cmath>

namespace UE::Core::Private
{
	int64 SaturatingAdd(int64 A, int64 B)
	{
		int64 Out = 0;
		if (__builtin_add_overflow(A, B, &Out))
		{
			// A sum overflows only when both operands have the same sign, so the sign of B alone
			// gives the direction.
			return B > 0 ? INT64_MAX : INT64_MIN;
		}
		return Out;
	}

	int64 SaturatingSub(int64 A, int64 B)
	{
		int64 Out = 0;
		if (__builtin_sub_overflow(A, B, &Out))
		{
			// A difference overflows only when the signs differ: taking away a negative B goes
			// past the top, a positive B past the bottom.
			return B < 0 ? INT64_MAX : INT64_MIN;
		}
		return Out;
	}

	int64 TicksFromDouble(double Value, int64 TicksPerUnit)
	{
		if (std::isnan(Value))
		{
			return 0;
		}
		// Halves round away from zero, so 2.5 ticks become 3 and -2.5 become -3.
		const double Ticks = std::round(Value * static_cast<double>(TicksPerUnit));
		// 2^63 is exactly representable; anything at or past it saturates.
		if (Ticks >= 9223372036854775808.0)
		{
			return INT64_MAX;
		}
		if (Ticks <= -9223372036854775808.0)
		{
			return INT64_MIN;
		}
		return static_cast<int64>(Ticks);
	}

	static int64 ClampWide(__int128 Value)
	{
		if (Value > INT64_MAX)
		{
			return INT64_MAX;
		}
		if (Value < INT64_MIN)
		{
			return INT64_MIN;
		}
		return static_cast<int64>(Value);
	}
}

FTimespan::FTimespan(int32 Hours, int32 Minutes, int32 Seconds)
	: FTimespan(0, Hours, Minutes, Seconds, 0)
{
}

FTimespan::FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
{
	// Parts may be negative or beyond their usual range: 1 hour and -30 minutes make 30 minutes.
	// Summing in 128 bits and clamping only the total lets large parts of opposite sign cancel.
	// The nanoseconds are cut to whole ticks, toward zero.
	const __int128 Total = static_cast<__int128>(Days) * ETimespan::TicksPerDay
		+ static_cast<__int128>(Hours) * ETimespan::TicksPerHour
		+ static_cast<__int128>(Minutes) * ETimespan::TicksPerMinute
		+ static_cast<__int128>(Seconds) * ETimespan::TicksPerSecond
		+ FractionNano / ETimespan::NanosecondsPerTick;
	Ticks = UE::Core::Private::ClampWide(Total);
}

FTimespan FTimespan::FromDays(double Days) { return FTimespan(UE::Core::Private::TicksFromDouble(Days, ETimespan::TicksPerDay)); }
FTimespan FTimespan::FromHours(double Hours) { return FTimespan(UE::Core::Private::TicksFromDouble(Hours, ETimespan::TicksPerHour)); }
FTimespan FTimespan::FromMinutes(double Minutes) { return FTimespan(UE::Core::Private::TicksFromDouble(Minutes, ETimespan::TicksPerMinute)); }
FTimespan FTimespan::FromSeconds(double Seconds) { return FTimespan(UE::Core::Private::TicksFromDouble(Seconds, ETimespan::TicksPerSecond)); }
FTimespan FTimespan::FromMilliseconds(double Milliseconds) { return FTimespan(UE::Core::Private::TicksFromDouble(Milliseconds, ETimespan::TicksPerMillisecond)); }
FTimespan FTimespan::FromMicroseconds(double Microseconds) { return FTimespan(UE::Core::Private::TicksFromDouble(Microseconds, ETimespan::TicksPerMicrosecond)); }

FTimespan FTimespan::GetDuration() const
{
	// INT64_MIN has no positive counterpart in int64, so negating it would overflow.
	if (Ticks == INT64_MIN)
	{
		return MaxValue();
	}
	return FTimespan(Ticks < 0 ? -Ticks : Ticks);
}

FString FTimespan::ToString() const
{
	const bool bNegative = Ticks < 0;
	// Adding 1 before negating keeps INT64_MIN in range: it becomes INT64_MAX, and the missing 1
	// is added back in uint64.
	const uint64 Abs = bNegative ? static_cast<uint64>(-(Ticks + 1)) + 1 : static_cast<uint64>(Ticks);
	const uint64 Days = Abs / ETimespan::TicksPerDay;
	const uint64 Hours = (Abs / ETimespan::TicksPerHour) % 24;
	const uint64 Minutes = (Abs / ETimespan::TicksPerMinute) % 60;
	const uint64 Seconds = (Abs / ETimespan::TicksPerSecond) % 60;
	// Anything below a millisecond is cut, not rounded. A span of 90061.5 seconds prints as
	// "1.01:01:01.500", and the day part appears only when it is not zero.
	const uint64 Milli = (Abs % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond;
	FString Out = bNegative ? FString("-") : FString();
	if (Days > 0)
	{
		Out += FString::Printf("%llu.", static_cast<unsigned long long>(Days));
	}
	Out += FString::Printf("%02llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(Hours), static_cast<unsigned long long>(Minutes),
		static_cast<unsigned long long>(Seconds), static_cast<unsigned long long>(Milli));
	return Out;
}

FTimespan FTimespan::operator+(const FTimespan& Other) const
{
	return FTimespan(UE::Core::Private::SaturatingAdd(Ticks, Other.Ticks));
}

FTimespan FTimespan::operator-(const FTimespan& Other) const
{
	return FTimespan(UE::Core::Private::SaturatingSub(Ticks, Other.Ticks));
}

FTimespan FTimespan::operator-() const
{
	return FTimespan(Ticks == INT64_MIN ? INT64_MAX : -Ticks);
}

FTimespan FTimespan::operator*(double Scalar) const
{
	return FTimespan(UE::Core::Private::TicksFromDouble(static_cast<double>(Ticks) * Scalar, 1));
}

FTimespan FTimespan::operator/(double Scalar) const
{
	// Dividing by zero does not trap: a non-zero span becomes infinite and saturates, and a zero
	// span gives NaN and so zero.
	return FTimespan(UE::Core::Private::TicksFromDouble(static_cast<double>(Ticks) / Scalar, 1));
}

FArchive& operator<<(FArchive& Ar, FTimespan& Span)
{
	return Ar << Span.Ticks;
}
