#include "console/headless_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kelvor {
namespace {

// What was written into a pipe, once its writing end is closed; closes the
// reading end too.
std::string ReadAllAndClose(int fd) {
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, n);
  close(fd);
  return got;
}

TEST(HeadlessDisplayTest, ScreenTextTrimsBlanksAndEmptyRows) {
  Screen s;
  EXPECT_EQ(ScreenText(s), "");
  SetTextColor(&s, 15);
  SetTextBackground(&s, 1);
  WriteBytes(&s, "\xC9\xCD\xBB  \n\r", 7);
  WriteBytes(&s, "\n\r", 2);
  // Zero and 0xFF are blanks, inside a row and at its end; a control byte
  // standing in a cell is its pictograph.
  s.At(1, 3) = Cell{0x00, 0x07};
  s.At(2, 3) = Cell{'a', 0x07};
  s.At(3, 3) = Cell{0x01, 0x07};
  s.At(4, 3) = Cell{0xFF, 0x07};
  s.At(5, 3) = Cell{0x00, 0x07};
  EXPECT_EQ(ScreenText(s), "╔═╗\n\n a☺\n");
  s.At(80, 25) = Cell{'z', 0x07};
  EXPECT_EQ(ScreenText(s), "╔═╗\n\n a☺\n" + std::string(21, '\n') +
                               std::string(79, ' ') + "z\n");
}

TEST(HeadlessDisplayTest, FinishWritesTheFinalScreenOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    HeadlessDisplay d(fds[1]);
    Screen s;
    WriteBytes(&s, "Done\a", 5);
    d.Show(s, true);
    d.Bell();
    d.Finish(s);
    d.Finish(s);
  }
  close(fds[1]);
  EXPECT_EQ(ReadAllAndClose(fds[0]), "Done\n");
}

// Keys from a terminal that shows no screen: the screen is written before
// each key wait where it changed, rows ended by CR LF, and the final one at
// the end as always.
TEST(HeadlessDisplayTest, KeysFromATerminalSeeTheScreenAtEachKeyWait) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
      HeadlessDisplay d(fds[1], terminal);
      Screen s;
      WriteBytes(&s, "Menu\n\rPick:", 11);
      d.Show(s, false);  // no key wait: nothing
      d.Show(s, true);
      d.Show(s, true);  // unchanged: not again
      WriteBytes(&s, "1", 1);
      d.Show(s, true);
      d.Finish(s);
      d.Show(s, true);
    }
    close(fds[1]);
    EXPECT_EQ(ReadAllAndClose(fds[0]),
              terminal ? "Menu\r\nPick:\r\nMenu\r\nPick:1\r\nMenu\nPick:1\n"
                       : "Menu\nPick:1\n");
  }
}

}  // namespace
}  // namespace kelvor
