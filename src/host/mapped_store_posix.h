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
  // of a mapping that could not be made; *past_end is set where the file
  // did not reach offset + n at the store (a fault caught, or the end
  // found short of it right after).
  int Store(int fd, uint64_t offset, const void* buf, size_t n, bool* past_end);
  // Drops the window, and the fault handler with it.
  void Unmap();

 private:
  // The window is large enough that a user file of millions of records is
  // mapped once (it costs address space, not memory: only touched pages
  // count), and stays mapped with the fault handler installed until the
  // file is closed: a window of a block cost a quiet night a map and its
  // page-table work for nearly every change.
  static constexpr uint64_t kWindow = uint64_t{1} << 30;
  // The touched pages (two at most for each store) are let go, the data
  // staying in the page cache, dirty, once this many stores lie behind the
  // last drop, so that a night's memory stays flat in the file's size.
  static constexpr unsigned kStoresHeld = 64;

  int MapAround(int fd, uint64_t offset, size_t n);
  void DropTouched();

  char* base_ = nullptr;
  uint64_t from_ = 0;  // the window's file offset
  size_t length_ = 0;
  // The pages stored into since the last drop, [touched_lo_, touched_hi_)
  // from base_, and how many stores.
  uint64_t touched_lo_ = 0;
  uint64_t touched_hi_ = 0;
  unsigned touched_stores_ = 0;
  struct sigaction previous_ {};
  bool installed_ = false;  // our fault handler, over previous_
};

}  // namespace kelvor

#endif  // KELVOR_HOST_MAPPED_STORE_POSIX_H_
