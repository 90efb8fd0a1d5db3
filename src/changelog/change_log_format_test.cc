#include "changelog/change_log_format.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

// A name is one field of one log line: no byte of it may end the line,
// start an escape sequence or ring, whatever the user file holds.
TEST(ChangeLogFormatTest, NamesKeepOnlyPrintableBytes) {
  const struct {
    const char* name;
    const char* logged;
  } cases[] = {
      {"ALICE ANDERS", "ALICE ANDERS"},
      {"BAD\r\nNAME\x07", "BAD??NAME?"},
      {"\x1b]0;PWNED\x07", "?]0;PWNED?"},
      {"\x01\x1f lowest", "?? lowest"},
      {"DEL\x7fHERE", "DEL?HERE"},             // 127
      {"~ \x80\xfe kept", "~ \x80\xfe kept"},  // 126, 32, upper half
      {"", ""},
  };
  for (const auto& k : cases)
    EXPECT_EQ(LogSafeName(k.name), k.logged) << k.name;
  // Every byte at every place of names shorter than a chunk of eight, of
  // one or two chunks, and of chunks and a few bytes after.
  for (const size_t length : {3, 8, 11, 16, 17}) {
    for (int b = 1; b < 256; ++b) {
      for (size_t at = 0; at < length; ++at) {
        std::string name(length, 'N');
        name[at] = static_cast<char>(b);
        std::string want = name;
        if (b < 32 || b == 127) want[at] = '?';
        ASSERT_EQ(LogSafeName(name.c_str()), want) << b << " at " << at;
      }
    }
  }
}

// The bytes of every piece, spelled out: the log of a night that lowered a
// restamped user, a long-named user made a non-subscriber, and stopped.
TEST(ChangeLogFormatTest, PiecesAreTheDosProgramsLines) {
  std::string log;
  AppendLogHeader(&log, "03-31-93");
  AppendLogLowered(&log, 7, "BOB\x1b", 10, 20, true, "03-31-93");
  AppendLogLowered(&log, 123456, "A NAME OF THIRTY-SIX BYTES, NO ROOM!", -1,
                   -32768, false, "03-31-93");
  AppendLogStoppedAt(&log, 601);
  AppendLogTrailer(&log, 2);
  const std::string rule(79, '-');
  EXPECT_EQ(log,
            "\r\n03-31-93 Maint Ran\r\n" + rule +
                "\r\n"
                "\xFE #7 BOB?                                Security Lowered "
                "To 10 From 20\r\n"
                "\xFE Added 03-31-93 To The Subscription Date Field\r\n"
                "\xFE #123456 A NAME OF THIRTY-SIX BYTES, NO ROOM! Security "
                "Lowered To -1 From -32768\r\n"
                "\xFE Changed The Subscription Date Field To NON-SUBSCRIBER\r\n"
                "--- Error: Run Stopped At User #601\r\n"
                "--- 2 User(s) Changed\r\n" +
                rule);
}

}  // namespace
}  // namespace kelvor
