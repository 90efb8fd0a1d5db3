#include "maintenance/change_log.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

// A name is one field of one log line: no byte of it may end the line,
// start an escape sequence or ring, whatever the user file holds.
TEST(ChangeLogTest, NamesKeepOnlyPrintableBytes) {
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
}

}  // namespace
}  // namespace kelvor
