#include <fcntl.h>

#include <clocale>
#include <string>

#include "host/fd_write.h"
#include "host/process_start.h"

namespace kelvor {

void StartProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0)
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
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
