#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "console/host_console.h"
#include "console/host_signals.h"
#include "host/stop_signal.h"

namespace kelvor {
namespace {

// Everything a handler touches. Handlers only read the restore fields, and
// those are changed with the handled signals blocked.
struct SignalState {
  bool installed = false;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  int wake[2] = {-1, -1};
  int tty_fd = -1;
  termios saved{};
  termios raw{};
  int out_fd = -1;
  char restore[128] = {};
  size_t restore_size = 0;
};

SignalState g_signals;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT};

void Wake() {
  if (g_signals.wake[1] >= 0) {
    const char x = 'x';
    // A full pipe already wakes the reader.
    ssize_t ignored = ::write(g_signals.wake[1], &x, 1);
    (void)ignored;
  }
}

// Async-signal-safe: write(), sigprocmask() and tcsetattr() only. With
// SIGTTOU blocked the restore bytes go out even from the background (with
// "stty tostop") instead of stopping the process inside its handler.
void RestoreTerminal() {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  if (g_signals.out_fd >= 0 && g_signals.restore_size > 0) {
    const char* p = g_signals.restore;
    size_t n = g_signals.restore_size;
    while (n > 0) {
      const ssize_t w = ::write(g_signals.out_fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      p += w;
      n -= static_cast<size_t>(w);
    }
  }
  if (g_signals.tty_fd >= 0) {
    SetTtyModesInForeground(g_signals.tty_fd, g_signals.saved);
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SetHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

void RaiseWithDefault(int sig) {
  SetHandler(sig, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void OnStop(int sig) {
  const int saved_errno = errno;
  if (StopSignalled()) {
    // Asked again while already winding down: end now.
    RestoreTerminal();
    ::_exit(1);
  }
  NoteStopSignal(sig);
  Wake();
  errno = saved_errno;
}

void OnFatal(int sig) {
  RestoreTerminal();
  RaiseWithDefault(sig);
  ::_exit(128 + sig);
}

void OnResume(int) {
  const int saved_errno = errno;
  // Resumed by "bg": the terminal stays the shell's until "fg" sends
  // SIGCONT again.
  if (g_signals.tty_fd >= 0) {
    SetTtyModesInForeground(g_signals.tty_fd, g_signals.raw);
  }
  g_signals.resumed = 1;
  Wake();
  errno = saved_errno;
}

void OnSuspend(int) {
  const int saved_errno = errno;
  RestoreTerminal();
  RaiseWithDefault(SIGTSTP);
  // Stopped until SIGCONT, whose handler sets the terminal up again.
  SetHandler(SIGTSTP, OnSuspend, SA_RESTART);
  OnResume(SIGCONT);
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_signals.resized = 1;
  Wake();
  errno = saved_errno;
}

// Blocks the handled signals for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    for (int sig : kFatalSignals) sigaddset(&set, sig);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

void SetTtyModesInForeground(int fd, const termios& modes) {
  // Blocked, SIGTTOU cannot stop the process between the test and the
  // change, should the shell take the terminal back in between.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  // A terminal that is not this session's controlling one (-1) has no
  // foreground to respect.
  const pid_t foreground = ::tcgetpgrp(fd);
  if (foreground == -1 || foreground == ::getpgrp()) {
    ::tcsetattr(fd, TCSANOW, &modes);
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void InstallHostSignals() {
  if (g_signals.installed) return;
  g_signals.installed = true;
  if (::pipe2(g_signals.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_signals.wake[0] = g_signals.wake[1] = -1;
  }
  // No SA_RESTART: a read or wait in progress returns, and the program
  // notices the request.
  for (int sig : kStopSignals) SetHandler(sig, OnStop, 0);
  for (int sig : kFatalSignals) SetHandler(sig, OnFatal, 0);
  SetHandler(SIGTSTP, OnSuspend, SA_RESTART);
  SetHandler(SIGCONT, OnResume, SA_RESTART);
  SetHandler(SIGWINCH, OnResize, SA_RESTART);
}

int SignalWakeFd() { return g_signals.wake[0]; }

void DrainSignalWake() {
  if (g_signals.wake[0] < 0) return;
  char buf[64];
  while (::read(g_signals.wake[0], buf, sizeof buf) > 0) {
  }
}

bool TakeResizeSignal() {
  if (!g_signals.resized) return false;
  g_signals.resized = 0;
  return true;
}

bool TakeResumeSignal() {
  if (!g_signals.resumed) return false;
  g_signals.resumed = 0;
  return true;
}

void SetSignalTtyModes(int fd, const termios* saved, const termios* raw) {
  SignalsBlocked blocked;
  g_signals.tty_fd = -1;
  if (fd < 0) return;
  g_signals.saved = *saved;
  g_signals.raw = *raw;
  g_signals.tty_fd = fd;
}

void SetSignalRestoreOutput(int fd, const char* bytes, size_t n) {
  SignalsBlocked blocked;
  g_signals.out_fd = -1;
  if (fd < 0) return;
  if (n > sizeof g_signals.restore) n = sizeof g_signals.restore;
  std::memcpy(g_signals.restore, bytes, n);
  g_signals.restore_size = n;
  g_signals.out_fd = fd;
}

}  // namespace kelvor
