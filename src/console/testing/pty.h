// A pseudo-terminal for tests of the terminal side: the test holds the
// master, the code under test gets the slave as its terminal.
#ifndef KELVOR_CONSOLE_TESTING_PTY_H_
#define KELVOR_CONSOLE_TESTING_PTY_H_

#include <termios.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvor {

struct Pty {
  int master = -1;
  int slave = -1;
  // Opens an 80 x 25 pair; false (with both -1) when the host has none.
  bool Open(int columns = 80, int rows = 25);
  ~Pty();
  // Everything the slave side wrote so far, waiting up to `wait_ms` for the
  // first bytes.
  std::string ReadOutput(int wait_ms = 200);
  // What the slave side wrote, read until it holds every one of `texts`
  // (at most about ten seconds), then whatever follows at once. The bytes
  // written reach the master in pieces, as late as a loaded machine hands
  // them on: a pause between two pieces is no sign that the writer is done.
  std::string ReadOutputUntil(std::initializer_list<std::string_view> texts);
  termios Modes() const;
};

// The same terminal modes as far as a user can tell.
bool SameModes(const termios& a, const termios& b);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_TESTING_PTY_H_
