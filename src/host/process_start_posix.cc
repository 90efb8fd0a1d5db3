#include <fcntl.h>

#include <clocale>
#include <csignal>
#include <string>

#include "host/fd_write.h"
#include "host/process_start.h"

namespace kelvor {

ClosedStreams StartProcess() {
  ClosedStreams closed;
  bool* const was_closed[] = {&closed.in, &closed.out, &closed.err};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      *was_closed[fd] = true;
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  // A write past the file-size limit (ulimit -f) is to fail as one on a
  // full disk does, with its line and status, not end the program unseen
  // in the middle of a night.
  std::signal(SIGXFSZ, SIG_IGN);
  // Only the character set (whether the terminal takes UTF-8) and the
  // language of the system's error texts are taken from the environment:
  // loading every category cost about 80 system calls at each start.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  return closed;
}

void WriteDiagnosticLine(std::string_view program, std::string_view text) {
  std::string line(program);
  line += ": ";
  for (const char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    line.push_back(b < 32 || b == 127 ? '?' : ch);
  }
  line.push_back('\n');
  WriteAll(2, line.data(), line.size());
}

}  // namespace kelvor
