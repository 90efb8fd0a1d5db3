/*
 * Loads real terminfo entries through LoadTermCaps and checks which strings and flags come from
 * the entry and which stay at the ANSI defaults, so the host must have entries for vt100,
 * xterm-256color and dumb.
 */
#include <fcntl.h>
#include <unistd.h>

#include "console/renderer.h"
#include "console/terminal_display.h"
#include "gtest/gtest.h"

namespace kelvor {
namespace {

class TermCapsTest : public testing::Test {
 protected:
  void SetUp() override { fd_ = ::open("/dev/null", O_WRONLY); }
  void TearDown() override { ::close(fd_); }
  int fd_ = -1;
};

TEST_F(TermCapsTest, AnEntryKeepsTheAnsiStringsItLacks) {
  // vt100's entry has no civis, cnorm or colours.
  TermCaps caps;
  ASSERT_TRUE(LoadTermCaps("vt100", fd_, &caps));
  EXPECT_EQ(caps.hide_cursor, "\x1b[?25l");
  EXPECT_EQ(caps.show_cursor, "\x1b[?25h");
  EXPECT_FALSE(caps.bright_colors);
  EXPECT_FALSE(caps.cursor_shape);
  EXPECT_FALSE(caps.last_cell_scrolls);  // am with xenl
}

TEST_F(TermCapsTest, AFullEntryGivesItsOwnStrings) {
  TermCaps caps;
  ASSERT_TRUE(LoadTermCaps("xterm-256color", fd_, &caps));
  EXPECT_EQ(caps.hide_cursor, "\x1b[?25l");
  EXPECT_EQ(caps.show_cursor, "\x1b[?12l\x1b[?25h");
  EXPECT_TRUE(caps.bright_colors);
  EXPECT_TRUE(caps.cursor_shape);
}

TEST_F(TermCapsTest, UnknownAndUnusableTerminals) {
  TermCaps caps;
  EXPECT_TRUE(LoadTermCaps("no-such-terminal-here", fd_, &caps));
  // With no entry found, LoadTermCaps returns before it writes a field, so the defaults must still
  // stand. This is checked before the dumb entry is loaded into the same caps.
  EXPECT_EQ(caps.clear, TermCaps{}.clear);
  EXPECT_FALSE(LoadTermCaps("dumb", fd_, &caps));  // no cursor addressing
}

}  // namespace
}  // namespace kelvor
