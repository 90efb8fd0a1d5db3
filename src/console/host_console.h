// The console of the real process: a terminal display and raw keyboard when
// standard output is a terminal (and TERM is set and not "dumb"), otherwise
// a headless display that prints the final screen as text at exit (and,
// when keys come from a terminal, before each key wait) and keys read as
// the bytes that arrive on standard input.
#ifndef KELVOR_CONSOLE_HOST_CONSOLE_H_
#define KELVOR_CONSOLE_HOST_CONSOLE_H_

#include <memory>

#include "console/console.h"
#include "host/stop_signal.h"

namespace kelvor {

class HostConsole {
 public:
  // Restores the terminal's modes, cursor and colours.
  virtual ~HostConsole() = default;
  virtual Display* display() = 0;
  virtual KeySource* keys() = 0;
};

// Also installs the handlers for SIGINT, SIGTERM and SIGHUP (a stop request),
// and the ones that restore the terminal on the other ways out.
std::unique_ptr<HostConsole> OpenHostConsole(int in_fd, int out_fd);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_HOST_CONSOLE_H_
