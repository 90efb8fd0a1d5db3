/*
 * Loops over write or pwrite until the whole buffer is out; both public calls share the loop and
 * differ only in the offset they hand it.
 */
#include <errno.h>
#include <unistd.h>

#include "host/fd_write.h"

namespace kelvor {
namespace {

// One loop for both: `at` < 0 writes at the position, else at that offset.
int WriteLoop(int fd, int64_t at, const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < n) {
    const ssize_t w =
        at < 0 ? ::write(fd, p + done, n - done)
               : ::pwrite(fd, p + done, n - done,
                          static_cast<off_t>(at + static_cast<int64_t>(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    // A short count moves the buffer pointer and, for pwrite, the file offset: 10 bytes at offset
    // 100 with 4 taken go on with 6 at 104.
    done += static_cast<size_t>(w);
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, const void* bytes, size_t n) {
  return WriteLoop(fd, -1, bytes, n);
}

int WriteAllAt(int fd, uint64_t offset, const void* bytes, size_t n) {
  return WriteLoop(fd, static_cast<int64_t>(offset), bytes, n);
}

}  // namespace kelvor
