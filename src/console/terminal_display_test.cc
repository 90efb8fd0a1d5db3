#include "console/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace kelvor {
namespace {

int64_t fake_now_ns = 0;
int64_t FakeNow() { return fake_now_ns; }

class TerminalDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0);
    fake_now_ns = 1'000'000'000;
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // What the display wrote since the last call.
  std::string Written() {
    std::string out;
    char buf[8192];
    ssize_t n;
    while ((n = read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
  }
  int out_fd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

constexpr int64_t kMs = 1'000'000;

TEST_F(TerminalDisplayTest, FramesAtMostEvery33MsUnlessShownNow) {
  TerminalDisplay d(out_fd(), TermCaps{}, TermSize{}, FakeNow);
  Screen s;
  // FrameDue tells in advance whether Show(s, false) draws.
  EXPECT_TRUE(d.FrameDue());
  d.Show(s, false);  // the first frame is drawn at once, in full
  EXPECT_EQ(Written().rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);

  WriteBytes(&s, "A", 1);
  fake_now_ns += 10 * kMs;
  EXPECT_FALSE(d.FrameDue());
  d.Show(s, false);
  EXPECT_EQ(Written(), "");
  WriteBytes(&s, "B", 1);
  fake_now_ns += 30 * kMs;
  EXPECT_TRUE(d.FrameDue());
  d.Show(s, false);
  EXPECT_EQ(Written(), "\x1b[0;37;40mAB");
  WriteBytes(&s, "C", 1);
  d.Show(s, false);
  EXPECT_EQ(Written(), "");
  d.Show(s, true);
  EXPECT_EQ(Written(), "\x1b[0;37;40mC");
  d.Show(s, true);
  EXPECT_EQ(Written(), "");
}

TEST_F(TerminalDisplayTest, BellsGoOutWithTheNextFrameAsOne) {
  TerminalDisplay d(out_fd(), TermCaps{}, TermSize{}, FakeNow);
  Screen s;
  d.Show(s, true);
  Written();
  d.Bell();
  d.Bell();
  d.Bell();
  d.Show(s, false);  // not due yet
  EXPECT_EQ(Written(), "");
  d.Show(s, true);
  EXPECT_EQ(Written(), "\a");
}

TEST_F(TerminalDisplayTest, FinishDrawsTheLastPictureAndRestoresAtTheEnd) {
  TermCaps caps;
  caps.cursor_shape = true;
  {
    TerminalDisplay d(out_fd(), caps, TermSize{}, FakeNow);
    Screen s;
    d.Show(s, true);
    Written();
    SetCursorVisible(&s, false);
    WriteBytes(&s, "Done\n\r", 6);
    d.Show(s, false);  // not due
    d.Finish(s);
    // The cursor stays where the program left it, for the shell's prompt.
    EXPECT_EQ(Written(), "\x1b[0;37;40mDone\x1b[2;1H\x1b[?25l");
    WriteBytes(&s, "more", 4);
    d.Show(s, true);
    EXPECT_EQ(Written(), "");
  }
  EXPECT_EQ(Written(), "\x1b[0m\x1b[?25h\x1b[0 q");
}

TEST_F(TerminalDisplayTest, TheLineTheCursorWasLeftInIsEndedAtTheEnd) {
  // "Done Saving!" leaves the cursor behind it: the prompt goes below.
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    {
      TerminalDisplay d(out_fd(), TermCaps{}, TermSize{}, FakeNow);
      Screen s;
      WriteBytes(&s, inside ? "Done Saving!" : "Done Saving!\n\r",
                 inside ? 12 : 14);
      d.Finish(s);
      Written();
    }
    EXPECT_EQ(Written(), inside ? "\x1b[0m\x1b[?25h\r\n" : "\x1b[0m\x1b[?25h");
  }
}

// A terminal shorter than the cursor's row drew the cursor on its last row,
// over the picture: the prompt goes below that row. Where the cursor's row
// is shown, it stays the prompt's place.
TEST_F(TerminalDisplayTest, OnAShortTerminalThePromptGoesBelowThePicture) {
  struct Case {
    TermSize size;
    int column, row;
    std::string end;
  } cases[] = {
      {{60, 20}, 1, 24, "\x1b[20;1H\n"},
      {{100, 20}, 30, 21, "\x1b[20;1H\n"},
      {{60, 20}, 1, 20, ""},
      {{60, 24}, 1, 24, ""},
      {{60, 20}, 70, 19, "\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    {
      TerminalDisplay d(out_fd(), TermCaps{}, k.size, FakeNow);
      Screen s;
      WriteBytes(&s, "Done Processing!", 16);
      MoveCursor(&s, k.column, k.row);
      d.Finish(s);
      Written();
    }
    EXPECT_EQ(Written(), "\x1b[0m\x1b[?25h" + k.end);
  }
}

TEST_F(TerminalDisplayTest, StopsDrawingWhenTheTerminalIsGone) {
  // The display's terminal: a pipe nobody reads, so the first write fails.
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  close(gone[0]);
  void (*old)(int) = signal(SIGPIPE, SIG_IGN);
  const int terminal = gone[1];
  {
    TerminalDisplay d(terminal, TermCaps{}, TermSize{}, FakeNow);
    Screen s;
    d.Show(s, true);
    // The same descriptor now leads somewhere again: whatever the display
    // still writes, a frame, the final screen or the restoring bytes at its
    // end, would arrive here.
    ASSERT_EQ(dup2(out_fd(), terminal), terminal);
    WriteBytes(&s, "A", 1);
    d.Show(s, true);
    fake_now_ns += 100 * kMs;
    EXPECT_FALSE(d.FrameDue());
    d.Show(s, false);
    d.Bell();
    d.Finish(s);
  }
  EXPECT_EQ(Written(), "");
  close(terminal);
  signal(SIGPIPE, old);
}

}  // namespace
}  // namespace kelvor
