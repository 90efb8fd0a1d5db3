/*
 * Waits in poll for input bytes, a signal wake-up or the end of a partial sequence's wait, and
 * hands out decoded key codes one at a time. ReadSome feeds the bytes to decoder_, and ReadKey
 * empties its queue before it waits again. Once done_ is set nothing clears it, so later calls
 * return kNoKey without waiting as soon as the queue is empty.
 */
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "console/host_console.h"
#include "console/host_signals.h"
#include "console/keyboard.h"

namespace kelvor {

FdKeySource::FdKeySource(int in_fd, bool terminal,
                         std::function<void()> on_wake, MonotonicClock now_ns)
    : in_fd_(in_fd),
      terminal_(terminal),
      on_wake_(std::move(on_wake)),
      now_ns_(now_ns != nullptr ? now_ns : MonotonicNs),
      done_(in_fd < 0) {}

void FdKeySource::ReadSome() {
  char buf[256];
  const ssize_t n = ::read(in_fd_, buf, sizeof buf);
  if (n > 0) {
    decoder_.Feed(buf, static_cast<size_t>(n));
    last_byte_ns_ = now_ns_();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  decoder_.End();
  done_ = true;
}

int FdKeySource::WaitLeftMs() const {
  // Whole milliseconds, rounded down: after 20.9 ms this counts 20 and leaves 30, so the wait is
  // never cut short.
  const int64_t waited_ms = (now_ns_() - last_byte_ns_) / 1'000'000;
  return waited_ms >= kEscWaitMs ? 0 : static_cast<int>(kEscWaitMs - waited_ms);
}

int FdKeySource::ReadKey() {
  for (;;) {
    if (StopSignalled()) {
      done_ = true;
      return kNoKey;
    }
    // Comes before the done_ test so that codes settled by End() are still delivered.
    if (decoder_.HasCode()) return decoder_.NextCode();
    if (done_) return kNoKey;
    int timeout = -1;
    if (terminal_ && decoder_.Pending()) {
      timeout = WaitLeftMs();
      if (timeout == 0) {
        decoder_.Timeout();
        continue;
      }
    }
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int nfds = fds[1].fd >= 0 ? 2 : 1;
    const int r = ::poll(fds, nfds, timeout);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      decoder_.End();
      done_ = true;
      continue;
    }
    if (r == 0) {
      decoder_.Timeout();
      continue;
    }
    if (nfds == 2 && fds[1].revents != 0) {
      DrainSignalWake();
      if (on_wake_) on_wake_();
    }
    // Any event counts, not only POLLIN: on a hang-up or error the read itself finds the end.
    if (fds[0].revents != 0) ReadSome();
  }
}

}  // namespace kelvor
