#include "console/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/testing/pty.h"

namespace kelvor {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    Close();
    if (fds[0] >= 0) close(fds[0]);
  }
  void Write(const std::string& s) {
    ASSERT_EQ(write(fds[1], s.data(), s.size()),
              static_cast<ssize_t>(s.size()));
  }
  void Close() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
};

std::vector<int> ReadAll(KeySource& keys, int n) {
  std::vector<int> codes;
  for (int i = 0; i < n; ++i) codes.push_back(keys.ReadKey());
  return codes;
}

TEST(FdKeySourceTest, PipedAnswersThenEndForever) {
  Pipe p;
  p.Write("Y20\r\n\x1b[A");
  p.Close();
  FdKeySource keys(p.fds[0], false);
  EXPECT_EQ(ReadAll(keys, 10), (std::vector<int>{'Y', '2', '0', 13, 13, 0, 72,
                                                 kNoKey, kNoKey, kNoKey}));
  EXPECT_FALSE(keys.KeyWaiting());
}

TEST(FdKeySourceTest, PipedEscapeSettledByTheNextByteOrTheEnd) {
  Pipe p;
  FdKeySource keys(p.fds[0], false);
  p.Write("\x1bx\x1b");
  EXPECT_EQ(ReadAll(keys, 2), (std::vector<int>{27, 'x'}));
  // A lone ESC on a pipe that stays open is not settled yet.
  EXPECT_FALSE(keys.KeyWaiting());
  p.Close();
  EXPECT_EQ(ReadAll(keys, 2), (std::vector<int>{27, kNoKey}));
}

TEST(FdKeySourceTest, KeyWaitingNeverBlocks) {
  Pipe p;
  FdKeySource keys(p.fds[0], false);
  EXPECT_FALSE(keys.KeyWaiting());
  p.Write("\x1b[6~");
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(ReadAll(keys, 2), (std::vector<int>{0, 81}));
  EXPECT_FALSE(keys.KeyWaiting());
}

TEST(FdKeySourceTest, FailedReadIsTheEnd) {
  const int dir = open("/", O_RDONLY | O_DIRECTORY);  // reads fail
  ASSERT_GE(dir, 0);
  FdKeySource keys(dir, false);
  EXPECT_EQ(ReadAll(keys, 2), (std::vector<int>{kNoKey, kNoKey}));
  close(dir);
  FdKeySource none(-1, false);
  EXPECT_EQ(none.ReadKey(), kNoKey);
  EXPECT_FALSE(none.KeyWaiting());
}

TEST(FdKeySourceTest, TerminalEscapeAloneAfterTheWait) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  termios raw = pty.Modes();
  cfmakeraw(&raw);
  tcsetattr(pty.slave, TCSANOW, &raw);
  FdKeySource keys(pty.slave, true);
  ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
  EXPECT_EQ(keys.ReadKey(), 27);  // no further byte, nor the end, needed
  ASSERT_EQ(write(pty.master, "\x1bOP\xc3\xa9", 5), 5);
  EXPECT_EQ(ReadAll(keys, 3), (std::vector<int>{0, 59, 0x82}));
  // KeyWaiting counts the wait from when it saw the ESC.
  ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
  pollfd ready{pty.slave, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1);  // however late the pty passes it on
  EXPECT_FALSE(keys.KeyWaiting());
  usleep(2 * FdKeySource::kEscWaitMs * 1000);
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.ReadKey(), 27);
}

}  // namespace
}  // namespace kelvor
