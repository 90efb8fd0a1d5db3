#include "console/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console/testing/pty.h"

namespace kelvor {
namespace {

// The inputs stay open where a test needs them to, so a decoder that waited
// for bytes that never come would block ReadKey for good. Every read here is
// bounded instead: after kReadLimit the test fails and ends the input, and
// a ReadKey that then still waits ends the test binary with a message.
constexpr auto kReadLimit = std::chrono::seconds(10);

std::vector<int> ReadKeys(KeySource& keys, int n,
                          const std::function<void()>& end_input) {
  std::promise<std::vector<int>> done;
  std::future<std::vector<int>> codes = done.get_future();
  std::thread reader([&keys, n, &done] {
    std::vector<int> got;
    for (int i = 0; i < n; ++i) got.push_back(keys.ReadKey());
    done.set_value(got);
  });
  if (codes.wait_for(kReadLimit) != std::future_status::ready) {
    ADD_FAILURE() << "ReadKey still waiting for " << n << " key(s) after "
                  << kReadLimit.count() << " s; ending the input";
    end_input();
    if (codes.wait_for(kReadLimit) != std::future_status::ready) {
      std::fprintf(stderr, "ReadKey goes on waiting after the input ended\n");
      std::_Exit(1);
    }
  }
  reader.join();
  return codes.get();
}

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
  std::vector<int> Read(KeySource& keys, int n) {
    return ReadKeys(keys, n, [this] { Close(); });
  }
};

// A clock the test moves by hand.
int64_t fake_now_ns = 0;
int64_t FakeNow() { return fake_now_ns; }
constexpr int64_t kEscWaitNs = FdKeySource::kEscWaitMs * int64_t{1'000'000};

TEST(FdKeySourceTest, PipedAnswersThenEndForever) {
  Pipe p;
  p.Write("Y20\r\n\x1b[A");
  p.Close();
  FdKeySource keys(p.fds[0], false);
  EXPECT_EQ(p.Read(keys, 10), (std::vector<int>{'Y', '2', '0', 13, 13, 0, 72,
                                                kNoKey, kNoKey, kNoKey}));
}

TEST(FdKeySourceTest, PipedEscapeSettledByTheNextByteOrTheEnd) {
  Pipe p;
  FdKeySource keys(p.fds[0], false, {}, FakeNow);
  p.Write("\x1bx\x1b");
  EXPECT_EQ(p.Read(keys, 2), (std::vector<int>{27, 'x'}));
  p.Close();
  EXPECT_EQ(p.Read(keys, 2), (std::vector<int>{27, kNoKey}));
}

TEST(FdKeySourceTest, FailedReadIsTheEnd) {
  const int dir = open("/", O_RDONLY | O_DIRECTORY);  // reads fail
  ASSERT_GE(dir, 0);
  FdKeySource keys(dir, false);
  EXPECT_EQ(ReadKeys(keys, 2, [] {}), (std::vector<int>{kNoKey, kNoKey}));
  close(dir);
  FdKeySource none(-1, false);
  EXPECT_EQ(ReadKeys(none, 1, [] {}), (std::vector<int>{kNoKey}));
}

TEST(FdKeySourceTest, TerminalEscapeAloneAfterTheWait) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  termios raw = pty.Modes();
  cfmakeraw(&raw);
  tcsetattr(pty.slave, TCSANOW, &raw);
  FdKeySource keys(pty.slave, true, {}, FakeNow);
  // The master closed, reads of the slave fail: the input has ended.
  auto hang_up = [&pty] {
    close(pty.master);
    pty.master = -1;
  };
  ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
  // No further byte, nor the end, needed: ReadKey's own wait runs out.
  EXPECT_EQ(ReadKeys(keys, 1, hang_up), (std::vector<int>{27}));
  ASSERT_EQ(write(pty.master, "\x1bOP\xc3\xa9", 5), 5);
  EXPECT_EQ(ReadKeys(keys, 3, hang_up), (std::vector<int>{0, 59, 0x82}));
}

}  // namespace
}  // namespace kelvor
