/*
 * Checks how a lobby id is taken from a command line and turned into session id bytes. One
 * table-driven test runs whole command lines through Find and compares both the status and the id.
 * The other two call ParseLobbyId and ToSessionIdBytes directly, for inputs and byte orders that
 * the table does not reach. The tests share no state.
 */
#include "ConnectLobbyArgument.h"

#include <gtest/gtest.h>

namespace ConnectLobby = UE::OnlineIntegration::ConnectLobby;
using ConnectLobby::EStatus;

TEST(ConnectLobbyArgument, OnlyAPlainDecimalNumberAfterTheLastKeyNamesALobby)
{
	struct FCase
	{
		const char* CommandLine;
		EStatus Status;
		uint64 LobbyId;
	};
	// An id of 0 goes with every status but Found, so a caller has to read the status first.
	// 18446744073709551615 is the largest uint64; one more must be Malformed, since wrapping round
	// to 0 would report Zero instead.
	const FCase Cases[] = {
		{"", EStatus::NotFound, 0},
		{"-log -windowed", EStatus::NotFound, 0},
		{"+connect_lobby 109775241021", EStatus::Found, 109775241021ull},
		{"-log +CONNECT_LOBBY 42 -windowed", EStatus::Found, 42},
		// The last occurrence decides, also when it is the bad one.
		{"+connect_lobby 1 +connect_lobby 2", EStatus::Found, 2},
		{"+connect_lobby 1 +connect_lobby=2", EStatus::Malformed, 0},
		{"+connect_lobby=123", EStatus::Malformed, 0},
		{"+connect_lobby123", EStatus::Malformed, 0},
		{"+connect_lobby", EStatus::NoLobbyId, 0},
		{"+connect_lobby   ", EStatus::NoLobbyId, 0},
		{"+connect_lobby 0", EStatus::Zero, 0},
		{"+connect_lobby 000", EStatus::Zero, 0},
		{"+connect_lobby 007", EStatus::Found, 7},
		{"+connect_lobby 18446744073709551615", EStatus::Found, 18446744073709551615ull},
		{"+connect_lobby 18446744073709551616", EStatus::Malformed, 0},
		{"+connect_lobby 99999999999999999999999", EStatus::Malformed, 0},
		{"+connect_lobby -5", EStatus::Malformed, 0},
		{"+connect_lobby +5", EStatus::Malformed, 0},
		{"+connect_lobby 0x10", EStatus::Malformed, 0},
		{"+connect_lobby 12abc", EStatus::Malformed, 0},
		{"+connect_lobby 1e3", EStatus::Malformed, 0},
		// Quotes group a token; a blank inside one is not a digit.
		{"+connect_lobby \"77\"", EStatus::Found, 77},
		{"+connect_lobby \"7 7\"", EStatus::Malformed, 0},
		// Inside quoted text the key is text, not the key.
		{"-title=\"+connect_lobby 5\"", EStatus::NotFound, 0},
		{"+connect_lobby 5 -title=\"+connect_lobby 6\"", EStatus::Found, 5},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.CommandLine);
		const ConnectLobby::FArgument Argument = ConnectLobby::Find(Case.CommandLine);
		EXPECT_EQ(Argument.Status, Case.Status);
		EXPECT_EQ(Argument.LobbyId, Case.LobbyId);
	}
	EXPECT_EQ(ConnectLobby::Find(nullptr).Status, EStatus::NotFound);
}

TEST(ConnectLobbyArgument, LobbyIdsParseStrictly)
{
	EXPECT_FALSE(ConnectLobby::ParseLobbyId(FString()).IsSet());
	EXPECT_FALSE(ConnectLobby::ParseLobbyId(FString(" 1")).IsSet());
	// The length of 3 keeps the zero byte and the 2 behind it in the string. The literal is split
	// because \02 would be read as one octal escape.
	EXPECT_FALSE(ConnectLobby::ParseLobbyId(FString(3, "1\0" "2")).IsSet());
	// An unset result would give the default 0 here, so 12 also proves that the parse succeeded.
	EXPECT_EQ(ConnectLobby::ParseLobbyId(FString("12")).Get(0), 12u);
}

TEST(ConnectLobbyArgument, SessionIdBytesAreEightLittleEndianBytes)
{
	EXPECT_EQ(ConnectLobby::ToSessionIdBytes(1), (TArray<uint8>{1, 0, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(ConnectLobby::ToSessionIdBytes(0x0102030405060708ull), (TArray<uint8>{8, 7, 6, 5, 4, 3, 2, 1}));
	EXPECT_EQ(ConnectLobby::ToSessionIdBytes(~0ull), (TArray<uint8>{255, 255, 255, 255, 255, 255, 255, 255}));
}
