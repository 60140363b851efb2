#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-width names the engine code is written in.
using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;

// Text is UTF-8 throughout; TEXT() only keeps engine-style literals readable.
using TCHAR = char;
using ANSICHAR = char;
using UTF8CHAR = char;
#define TEXT(x) x

#define INDEX_NONE (-1)

enum class ESearchCase : uint8
{
	CaseSensitive,
	IgnoreCase
};

enum class ESearchDir : uint8
{
	FromStart,
	FromEnd
};

// Assertions guard internal invariants only; a failure stops the process.
namespace UE::Core::Private
{
	[[noreturn]] void AssertFailed(const char* Expr, const char* File, int Line, const char* Message);
	bool EnsureFailed(const char* Expr, const char* File, int Line);
}

#define check(expr) \
	do { if (!(expr)) { ::UE::Core::Private::AssertFailed(#expr, __FILE__, __LINE__, ""); } } while (0)
#define checkf(expr, msg) \
	do { if (!(expr)) { ::UE::Core::Private::AssertFailed(#expr, __FILE__, __LINE__, msg); } } while (0)
#define checkNoEntry() ::UE::Core::Private::AssertFailed("unreachable", __FILE__, __LINE__, "")
#define ensure(expr) ((expr) || ::UE::Core::Private::EnsureFailed(#expr, __FILE__, __LINE__))
#define ensureMsgf(expr, msg) ensure(expr)
