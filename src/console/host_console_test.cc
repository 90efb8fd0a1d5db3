// The host console on real descriptors. Each case that installs the signal
// handlers or sends signals runs in a child process of its own, so that the
// test binary keeps its own handling of signals.
#include "console/host_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "console/testing/pty.h"

namespace kelvor {
namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(2);
  }
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

bool IsRaw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON)) == 0 && (t.c_lflag & ISIG) != 0;
}

// A box corner in white on blue with the cursor below it.
Screen Picture() {
  Screen s;
  SetTextColor(&s, 15);
  SetTextBackground(&s, 1);
  WriteBytes(&s, "\xC9\n\r", 3);
  return s;
}

// waitpid with WUNTRACED, given up after about five seconds (0 then).
pid_t WaitChange(pid_t pid, int* status) {
  for (int i = 0; i < 500; ++i) {
    const pid_t w = waitpid(pid, status, WUNTRACED | WNOHANG);
    if (w != 0) return w;
    usleep(10000);
  }
  return 0;
}

// Every child here ends within this many seconds: one that hangs is ended
// by SIGALRM, which fails its death test or its parent's check of how it
// ended, instead of holding the test run until its timeout.
constexpr unsigned kChildSeconds = 30;
void BoundChild() { alarm(kChildSeconds); }

// True when `fd` has something to read within about ten seconds.
bool ReadableSoon(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 10000) == 1;
}

// Until `done` holds, at most about ten seconds; false if it never did.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    usleep(10000);
  }
  return false;
}

std::string ReadProcFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True while the thread (/proc/<pid>/task/<tid>) or process (/proc/<pid>)
// waits in poll(), as a key wait does and nothing else here.
bool WaitsInPoll(const std::string& proc) {
  return Contains(ReadProcFile(proc + "/wchan"), "poll");
}

// True while `sig` is pending for the process, not yet handled.
bool SignalPending(pid_t pid, int sig) {
  std::istringstream status(
      ReadProcFile("/proc/" + std::to_string(pid) + "/status"));
  const uint64_t bit = uint64_t{1} << (sig - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
    }
  }
  return false;
}

TEST(HostConsoleTest, TerminalGetsRawModesAndGetsThemBack) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = pty.Modes();
  EXPECT_EXIT(
      {
        BoundChild();
        setenv("TERM", "xterm-256color", 1);
        Require(std::setlocale(LC_ALL, "C.UTF-8") != nullptr, "locale");
        auto host = OpenHostConsole(pty.slave, pty.slave);
        Require(IsRaw(pty.Modes()), "raw modes while open");
        host->display()->Show(Picture(), true);
        const std::string drawn = pty.ReadOutputUntil(
            {"\x1b[H\x1b[2J", "\x1b[0;97;44m╔", "\x1b[2;1H"});
        Require(Contains(drawn, "\x1b[H\x1b[2J"), "cleared at the start");
        Require(Contains(drawn, "\x1b[0;97;44m╔"), "white on blue corner");
        Require(Contains(drawn, "\x1b[2;1H"), "cursor below the corner");
        host.reset();
        Require(SameModes(pty.Modes(), before), "modes restored");
        Require(Contains(pty.ReadOutputUntil({"\x1b[?25h"}), "\x1b[?25h"),
                "cursor shown");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HostConsoleTest, HeadlessWhenNotATerminalOrDumb) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_EXIT(
      {
        BoundChild();
        setenv("TERM", "dumb", 1);
        auto host = OpenHostConsole(pty.slave, pty.slave);
        // Keys come from the terminal: the screen is written as text before
        // a key wait (CR LF, which the terminal's own line end follows),
        // once while it stays the same; no bell.
        host->display()->Show(Picture(), true);
        host->display()->Show(Picture(), true);
        host->display()->Bell();
        // Output reaches the terminal in order: what arrives before this
        // mark was written while running.
        Require(write(pty.slave, "|", 1) == 1, "the mark");
        Require(pty.ReadOutputUntil({"|"}) == "╔\r\r\n|",
                "the screen at a key wait");
        host->display()->Finish(Picture());
        Require(pty.ReadOutputUntil({"╔\r\n"}) == "╔\r\n",
                "final screen as text");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        BoundChild();
        setenv("TERM", "dumb", 1);
        int fds[2];
        Require(pipe(fds) == 0, "pipe");
        // Keys from a pipe: nothing is written before the end.
        auto host = OpenHostConsole(fds[0], pty.slave);
        host->display()->Show(Picture(), true);
        Require(write(pty.slave, "|", 1) == 1, "the mark");
        Require(pty.ReadOutputUntil({"|"}) == "|",
                "nothing written while running");
        host->display()->Finish(Picture());
        Require(pty.ReadOutputUntil({"╔\r\n"}) == "╔\r\n",
                "final screen as text");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        BoundChild();
        setenv("TERM", "xterm", 1);
        int fds[2];
        Require(pipe(fds) == 0, "pipe");
        auto host = OpenHostConsole(pty.slave, fds[1]);
        host->display()->Finish(Picture());
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        Require(std::string(buf, n > 0 ? n : 0) == "╔\n", "text to a pipe");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HostConsoleTest, StopSignalEndsAKeyWait) {
  EXPECT_EXIT(
      {
        BoundChild();
        int fds[2];
        Require(pipe(fds) == 0, "pipe");
        auto host = OpenHostConsole(fds[0], STDERR_FILENO);
        Require(!StopSignalled(), "no stop yet");
        // From another thread once this one waits, so that the signal may
        // well be taken there and not interrupt the wait itself.
        const std::string waiter =
            "/proc/self/task/" + std::to_string(syscall(SYS_gettid));
        std::thread sender([&waiter] {
          Require(WaitFor([&waiter] { return WaitsInPoll(waiter); }),
                  "the key wait began");
          kill(getpid(), SIGTERM);
        });
        Require(host->keys()->ReadKey() == kNoKey, "wait ended");
        sender.join();
        Require(StopSignalled(), "stop seen");
        Require(write(fds[1], "x", 1) == 1, "key after the stop");
        Require(host->keys()->ReadKey() == kNoKey, "no keys after a stop");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HostConsoleTest, SecondStopSignalEndsAtOnceWithTheTerminalRestored) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = pty.Modes();
  EXPECT_EXIT(
      {
        BoundChild();
        setenv("TERM", "xterm", 1);
        auto host = OpenHostConsole(pty.slave, pty.slave);
        host->display()->Show(Picture(), true);
        raise(SIGINT);
        Require(StopSignalled(), "first stop only asks");
        raise(SIGHUP);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_TRUE(SameModes(pty.Modes(), before));
  // Colours and cursor back, and the prompt below the picture.
  const char kRestored[] =
      "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[0 q\x1b[25;1H\r\n";
  const std::string out = pty.ReadOutputUntil({kRestored});
  EXPECT_TRUE(Contains(out, kRestored)) << testing::PrintToString(out);
}

TEST(HostConsoleTest, FailedAssertionRestoresTheTerminal) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = pty.Modes();
  EXPECT_EXIT(
      {
        BoundChild();
        setenv("TERM", "xterm", 1);
        auto host = OpenHostConsole(pty.slave, pty.slave);
        host->display()->Show(Picture(), true);
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(SameModes(pty.Modes(), before));
  EXPECT_TRUE(Contains(pty.ReadOutputUntil({"\x1b[?25h"}), "\x1b[?25h"));
}

TEST(HostConsoleTest, SuspendRestoresResumeAndResizeRepaint) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = pty.Modes();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BoundChild();
    // A group of its own whose parent is in another group of the session:
    // the kernel discards stop signals sent to an orphaned group, which the
    // test binary's own group may be under a detached CI run.
    setpgid(0, 0);
    setenv("TERM", "xterm", 1);
    auto host = OpenHostConsole(pty.slave, pty.slave);
    host->display()->Show(Picture(), true);
    (void)!write(ready[1], "r", 1);
    while (host->keys()->ReadKey() != kNoKey) {
    }
    host.reset();
    _exit(7);
  }
  char r;
  ASSERT_TRUE(ReadableSoon(ready[0])) << "the child never got ready";
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  EXPECT_TRUE(
      Contains(pty.ReadOutputUntil({"\x1b[H\x1b[2J"}), "\x1b[H\x1b[2J"));
  EXPECT_TRUE(IsRaw(pty.Modes()));

  kill(child, SIGTSTP);
  int status = 0;
  // Never wait forever: a child that does not stop fails the test.
  const pid_t waited = WaitChange(child, &status);
  if (waited == 0) kill(child, SIGKILL);
  ASSERT_EQ(waited, child) << "the child did not stop on SIGTSTP";
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameModes(pty.Modes(), before));
  EXPECT_TRUE(Contains(pty.ReadOutputUntil({"\x1b[?25h"}), "\x1b[?25h"));

  kill(child, SIGCONT);
  const std::string repaint =
      pty.ReadOutputUntil({"\x1b[H\x1b[2J", "\x1b[0;1;37;44m+"});
  EXPECT_TRUE(Contains(repaint, "\x1b[H\x1b[2J")) << "full repaint";
  EXPECT_TRUE(Contains(repaint, "\x1b[0;1;37;44m+"));  // 8 colours, ASCII
  EXPECT_TRUE(IsRaw(pty.Modes()));

  // A smaller terminal: repainted with what fits.
  winsize ws{};
  ws.ws_col = 40;
  ws.ws_row = 10;
  ioctl(pty.master, TIOCSWINSZ, &ws);
  kill(child, SIGWINCH);
  const std::string resized = pty.ReadOutputUntil(
      {"\x1b[H\x1b[2J", "\x1b[10;1H" + std::string(40, ' ')});
  EXPECT_TRUE(Contains(resized, "\x1b[H\x1b[2J"));
  EXPECT_TRUE(Contains(resized, "\x1b[10;1H" + std::string(40, ' ')));
  EXPECT_FALSE(Contains(resized, "\x1b[11;1H"));
  EXPECT_FALSE(Contains(resized, std::string(41, ' ')));

  kill(child, SIGTERM);
  ASSERT_EQ(WaitChange(child, &status), child) << "the child did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(SameModes(pty.Modes(), before));
  close(ready[0]);
  close(ready[1]);
}

// A job resumed in the background ("bg" after Ctrl+Z, or a shell that took
// the terminal back before the program had stopped) leaves the shell's
// modes alone, on SIGCONT and at its end, and is not stopped by SIGTTOU for
// trying: such a stop would swallow the SIGCONT of the next "fg".
TEST(HostConsoleTest, InTheBackgroundTheShellKeepsItsModes) {
  Pty pty;
  if (!pty.Open()) GTEST_SKIP() << "no pseudo-terminal";
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    BoundChild();
    // The shell: a session of its own, the pty its terminal.
    Require(setsid() > 0, "a session");
    Require(ioctl(pty.slave, TIOCSCTTY, 0) == 0, "the controlling terminal");
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    Require(job >= 0, "fork");
    if (job == 0) {
      BoundChild();
      setpgid(0, 0);
      signal(SIGTTOU, SIG_DFL);
      char c;
      Require(read(go[0], &c, 1) == 1, "the go-ahead");
      setenv("TERM", "xterm", 1);
      auto host = OpenHostConsole(pty.slave, pty.slave);
      (void)!write(ready[1], "r", 1);
      while (host->keys()->ReadKey() != kNoKey) {
      }
      host.reset();
      _exit(7);
    }
    setpgid(job, job);
    Require(tcsetpgrp(pty.slave, job) == 0, "the job in the foreground");
    (void)!write(go[1], "g", 1);
    char c;
    Require(read(ready[0], &c, 1) == 1, "the job ready");
    Require(IsRaw(pty.Modes()), "raw modes in the foreground");
    // Back to the shell, with modes of its own (no echo of control keys as
    // its mark), and the job sent on in the background.
    Require(tcsetpgrp(pty.slave, getpgrp()) == 0, "the terminal back");
    termios own = pty.Modes();
    own.c_lflag |= ECHO | ICANON;
    own.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    Require(tcsetattr(pty.slave, TCSANOW, &own) == 0, "the shell's modes");
    kill(job, SIGCONT);
    // Handled, and back in its key wait: a job that tried to set the modes
    // from the background would be stopped by SIGTTOU instead.
    const std::string job_proc = "/proc/" + std::to_string(job);
    Require(WaitFor([&] {
              return !SignalPending(job, SIGCONT) && WaitsInPoll(job_proc);
            }),
            "the job handled SIGCONT and waits for a key again");
    int status = 0;
    Require(waitpid(job, &status, WUNTRACED | WNOHANG) == 0,
            "the job goes on after SIGCONT (not stopped, not ended)");
    Require(SameModes(pty.Modes(), own), "the shell's modes after SIGCONT");
    kill(job, SIGTERM);
    Require(WaitChange(job, &status) == job, "the job ends");
    Require(WIFEXITED(status) && WEXITSTATUS(status) == 7,
            "the job ended, not stopped, on SIGTERM");
    Require(SameModes(pty.Modes(), own), "the shell's modes after the end");
    _exit(0);
  }
  // The job's output is read so that it never waits on a full terminal.
  int status = 0;
  pid_t waited = 0;
  for (int i = 0; i < 1000 && waited == 0; ++i) {
    pty.ReadOutput(10);
    waited = waitpid(shell, &status, WNOHANG);
  }
  if (waited == 0) kill(shell, SIGKILL);
  ASSERT_EQ(waited, shell) << "the shell did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failed check above";
  close(ready[0]);
  close(ready[1]);
  close(go[0]);
  close(go[1]);
}

}  // namespace
}  // namespace kelvor
