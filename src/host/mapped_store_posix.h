// Stores into a regular file through a shared mapping of a window of it:
// a store past the file's end faults (SIGBUS) instead of lengthening the
// file, as a write past the end of a file cut meanwhile would.
#ifndef KELVOR_HOST_MAPPED_STORE_POSIX_H_
#define KELVOR_HOST_MAPPED_STORE_POSIX_H_

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace kelvor {

class MappedStore {
 public:
  MappedStore() = default;
  MappedStore(const MappedStore&) = delete;
  MappedStore& operator=(const MappedStore&) = delete;
  ~MappedStore() { Unmap(); }

  // Copies the n bytes to `fd`'s file at `offset`. Returns 0, or the errno
  // of a mapping that could not be made or of the look at the file's end
  // after the store; *past_end is set where the file did not reach
  // offset + n at the store (a fault caught, or the end found short of it
  // right after). A failure is a failed write's: the store may have been
  // made, so the n bytes in the file are unknown.
  int Store(int fd, uint64_t offset, const void* buf, size_t n, bool* past_end);
  // Drops the window, and the fault handler with it.
  void Unmap();

 private:
  // One window of the file stays mapped (and the fault handler installed)
  // while stores fall into it: a night's records come in file order, so a
  // window the size of a read block costs a map for each block written,
  // not one for each record, and only its touched pages count in memory.
  // The mapping reaches a window further, for a record that does.
  static constexpr uint64_t kWindow = 256 * 1024;

  char* base_ = nullptr;
  uint64_t from_ = 0;  // the window's file offset
  size_t length_ = 0;
  struct sigaction previous_ {};
  bool installed_ = false;  // our fault handler, over previous_
};

}  // namespace kelvor

#endif  // KELVOR_HOST_MAPPED_STORE_POSIX_H_
