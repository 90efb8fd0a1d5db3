// Keys from a file descriptor: the terminal in raw mode, or the bytes of a
// pipe or file, decoded by KeyDecoder. Never waits on an input that ended
// and never spins: after the end, a failed read or a stop request every
// ReadKey gives kNoKey.
#ifndef KELVOR_CONSOLE_KEYBOARD_H_
#define KELVOR_CONSOLE_KEYBOARD_H_

#include <cstdint>
#include <functional>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/monotonic_clock.h"

namespace kelvor {

class FdKeySource : public KeySource {
 public:
  // `terminal`: an ESC with nothing after it within kEscWaitMs is the Esc
  // key (on a pipe only the next byte or the end decides). `on_wake` runs
  // when a resize or resume interrupts a wait. `now_ns` measures that wait
  // (MonotonicNs when null).
  FdKeySource(int in_fd, bool terminal, std::function<void()> on_wake = {},
              MonotonicClock now_ns = nullptr);

  int ReadKey() override;

  static constexpr int kEscWaitMs = 50;

 private:
  // One read of what is there; at the end or on failure the input is done.
  void ReadSome();
  // Milliseconds left before a pending sequence times out (terminal only).
  int WaitLeftMs() const;

  int in_fd_;
  bool terminal_;
  std::function<void()> on_wake_;
  MonotonicClock now_ns_;
  bool done_;
  KeyDecoder decoder_;
  int64_t last_byte_ns_ = 0;
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_KEYBOARD_H_
