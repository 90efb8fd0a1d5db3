/*
 * Loops over write(), moving on by what each call took; with n zero it succeeds without calling
 * it.
 */
#include <errno.h>
#include <unistd.h>

#include "console/fd_output.h"

namespace kelvor {

bool WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace kelvor
