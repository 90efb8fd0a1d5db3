#include "host/mapped_store_posix.h"

#include <errno.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace kelvor {
namespace {

// The store in flight: where a fault in [lo, hi) jumps back to. One at a
// time: the program changes records from one thread.
sigjmp_buf* g_jump = nullptr;
const char* g_lo = nullptr;
const char* g_hi = nullptr;
struct sigaction* g_previous = nullptr;

void OnBusError(int sig, siginfo_t* info, void* context) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (g_jump != nullptr && at >= g_lo && at < g_hi) siglongjmp(*g_jump, 1);
  // Not a store of ours: the handler found before takes it, or the default
  // action when there was none, so that a real fault is not swallowed.
  if (g_previous != nullptr && (g_previous->sa_flags & SA_SIGINFO) != 0 &&
      g_previous->sa_sigaction != nullptr) {
    g_previous->sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous != nullptr && g_previous->sa_handler != SIG_DFL &&
      g_previous->sa_handler != SIG_IGN) {
    g_previous->sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);  // the fault comes again on return, and ends us
}

// The copy itself, apart from the function that set the jump, so that
// nothing it keeps in registers is needed after a fault.
__attribute__((noinline)) void CopyOut(char* to, const void* from, size_t n) {
  std::memcpy(to, from, n);
}

}  // namespace

void MappedStore::Unmap() {
  if (base_ != nullptr) ::munmap(base_, length_);
  base_ = nullptr;
  if (installed_) sigaction(SIGBUS, &previous_, nullptr);
  installed_ = false;
  g_previous = nullptr;
  g_lo = g_hi = nullptr;
}

int MappedStore::Store(int fd, uint64_t offset, const void* buf, size_t n,
                       bool* past_end) {
  *past_end = false;
  if (n == 0) return 0;
  // No look at the file's end before the store: the caller read the record
  // afresh just before, a store past the end faults, and the end is asked
  // after it. A read of its last byte here, a system call for every
  // change, was a large part of a heavy night's time.
  if (base_ == nullptr || offset < from_ || offset + n > from_ + length_) {
    const uint64_t from = offset - offset % kWindow;
    // Two windows' length, so that a record reaching past the first ends
    // in the mapping, and every map after the first goes over the last.
    uint64_t length = 2 * kWindow;
    while (from + length < offset + n) length += kWindow;
    // The next window goes over the last one where it fits (one call, not
    // an unmap and a map); past the end of the file is allowed here, only
    // a touch faults there.
    const bool over = base_ != nullptr && length == length_;
    if (base_ != nullptr && !over) ::munmap(base_, length_);
    void* p =
        ::mmap(over ? base_ : nullptr, static_cast<size_t>(length),
               PROT_READ | PROT_WRITE, MAP_SHARED | (over ? MAP_FIXED : 0), fd,
               static_cast<off_t>(from));
    if (p == MAP_FAILED) {
      const int error = errno;
      if (over) ::munmap(base_, length_);
      base_ = nullptr;
      Unmap();
      return error;
    }
    if (base_ == nullptr) {
      // Installed once for as long as a window is mapped: deferred no
      // longer while handled (SA_NODEFER), so that the jump out of the
      // handler leaves the signal mask as it found it.
      struct sigaction on_fault {};
      on_fault.sa_sigaction = OnBusError;
      on_fault.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigemptyset(&on_fault.sa_mask);
      sigaction(SIGBUS, &on_fault, &previous_);
      g_previous = &previous_;
      installed_ = true;
    }
    base_ = static_cast<char*>(p);
    from_ = from;
    length_ = static_cast<size_t>(length);
    g_lo = base_;
    g_hi = base_ + length_;
  }
  char* to = base_ + (offset - from_);
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    g_jump = nullptr;
    *past_end = true;
    return 0;
  }
  g_jump = &jump;
  CopyOut(to, buf, n);
  g_jump = nullptr;
  // A store into the page that holds the end lands partly past it without
  // a fault (those bytes are dropped, the file keeps its length): the end
  // is asked once the store is done.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return errno;
  if (static_cast<uint64_t>(end) < offset + n) *past_end = true;
  return 0;
}

}  // namespace kelvor
