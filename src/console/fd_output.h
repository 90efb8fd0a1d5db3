// Writing a whole buffer to a file descriptor.
#ifndef KELVOR_CONSOLE_FD_OUTPUT_H_
#define KELVOR_CONSOLE_FD_OUTPUT_H_

#include <cstddef>

namespace kelvor {

// Writes all `n` bytes, going on after partial writes and interrupted ones.
// False when a write fails.
bool WriteAll(int fd, const char* bytes, size_t n);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_FD_OUTPUT_H_
