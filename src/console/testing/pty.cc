/*
 * Opens a pseudo-terminal pair of a chosen size and collects what reaches its master side. Open
 * fills both descriptors or leaves both at -1, and the destructor closes what is open. ReadOutput
 * gathers bytes until a pause, ReadOutputUntil repeats it until the given texts have arrived, and
 * Modes with SameModes lets a test compare terminal settings.
 */
#include "console/testing/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace kelvor {

bool Pty::Open(int columns, int rows) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return false;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    master = -1;
    return false;
  }
  slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    close(master);
    master = -1;
    return false;
  }
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(slave, TIOCSWINSZ, &ws);
  return true;
}

Pty::~Pty() {
  if (slave >= 0) close(slave);
  if (master >= 0) close(master);
}

std::string Pty::ReadOutput(int wait_ms) {
  std::string out;
  pollfd fd{master, POLLIN, 0};
  int timeout = wait_ms;
  while (poll(&fd, 1, timeout) > 0 && (fd.revents & POLLIN)) {
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // wait_ms covers the wait for the first bytes; after them a pause of 20 ms ends the call.
    timeout = 20;
  }
  return out;
}

std::string Pty::ReadOutputUntil(
    std::initializer_list<std::string_view> texts) {
  auto has_all = [&texts](const std::string& out) {
    for (std::string_view t : texts) {
      if (out.find(t) == std::string::npos) return false;
    }
    return true;
  };
  std::string out;
  // The whole text is searched after each piece, so one split over two reads is still found.
  for (int tries = 0; tries < 100 && !has_all(out); ++tries) {
    out += ReadOutput(100);
  }
  return out + ReadOutput(20);
}

termios Pty::Modes() const {
  termios t{};
  tcgetattr(slave, &t);
  return t;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace kelvor
