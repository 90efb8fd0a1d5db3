#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/headless_display.h"
#include "console/host_console.h"
#include "console/host_signals.h"
#include "console/keyboard.h"
#include "console/terminal_display.h"

namespace kelvor {
namespace {

// The keyboard terminal in raw-ish mode for the life of the object: no echo
// and no line editing, so keys arrive one by one, but the signal keys stay
// on so that Ctrl+C and Ctrl+Z work.
class RawModes {
 public:
  explicit RawModes(int fd) {
    if (!::isatty(fd) || ::tcgetattr(fd, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    SetSignalTtyModes(fd, &saved_, &raw);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
      SetSignalTtyModes(-1, nullptr, nullptr);
      return;
    }
    fd_ = fd;
  }
  ~RawModes() {
    if (fd_ < 0) return;
    SetSignalTtyModes(-1, nullptr, nullptr);
    // A run that "bg" sent on ends without taking the shell's terminal.
    SetTtyModesInForeground(fd_, saved_);
  }
  RawModes(const RawModes&) = delete;
  RawModes& operator=(const RawModes&) = delete;

 private:
  int fd_ = -1;
  termios saved_{};
};

bool WantsTerminal(int out_fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(out_fd) && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

class PosixHost : public HostConsole {
 public:
  PosixHost(int in_fd, int out_fd) : modes_(in_fd) {
    TermCaps caps;
    TerminalDisplay* terminal = nullptr;
    if (WantsTerminal(out_fd) &&
        LoadTermCaps(std::getenv("TERM"), out_fd, &caps)) {
      caps.utf8 = LocaleIsUtf8();
      auto display = std::make_unique<TerminalDisplay>(out_fd, std::move(caps),
                                                       QueryTermSize(out_fd));
      terminal = display.get();
      display_ = std::move(display);
    } else {
      // A terminal without a type still has somebody at its keys, who
      // must see the screen at each key wait.
      display_ =
          std::make_unique<HeadlessDisplay>(out_fd, ::isatty(in_fd) != 0);
    }
    std::function<void()> on_wake;
    if (terminal != nullptr)
      on_wake = [terminal] { terminal->RepaintIfAsked(); };
    keys_ = std::make_unique<FdKeySource>(in_fd, ::isatty(in_fd) != 0,
                                          std::move(on_wake));
  }

  Display* display() override { return display_.get(); }
  KeySource* keys() override { return keys_.get(); }

 private:
  // Destroyed in reverse: keys, then the display's colours and cursor, then
  // the terminal modes.
  RawModes modes_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<FdKeySource> keys_;
};

}  // namespace

std::unique_ptr<HostConsole> OpenHostConsole(int in_fd, int out_fd) {
  InstallHostSignals();
  return std::make_unique<PosixHost>(in_fd, out_fd);
}

}  // namespace kelvor
