// Writing a whole buffer to a file descriptor, for the files, the terminal
// and standard error alike, so that all of them agree on what a short, an
// interrupted or an empty write means.
#ifndef KELVOR_HOST_FD_WRITE_H_
#define KELVOR_HOST_FD_WRITE_H_

#include <cstddef>
#include <cstdint>

namespace kelvor {

// Writes all `n` bytes at the descriptor's position (at the end for a file
// opened to append), going on after partial writes and retrying interrupted
// ones. 0 when all were written, else the errno; a write that takes nothing
// is EIO, never a loop without end.
int WriteAll(int fd, const void* bytes, size_t n);

// The same at byte `offset` of the file; the position does not move.
int WriteAllAt(int fd, uint64_t offset, const void* bytes, size_t n);

}  // namespace kelvor

#endif  // KELVOR_HOST_FD_WRITE_H_
