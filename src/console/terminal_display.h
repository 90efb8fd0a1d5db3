// The display on a real terminal: the 80 x 25 screen drawn on the
// terminal's normal screen from its top-left corner, only changed cells, at
// most about 30 times a second, and at once before a key wait and at the
// end. Restores colours and cursor when destroyed, and ends the line the
// cursor was left in, if it was left inside one; on a terminal too short
// for the cursor's row, it goes below the picture instead.
#ifndef KELVOR_CONSOLE_TERMINAL_DISPLAY_H_
#define KELVOR_CONSOLE_TERMINAL_DISPLAY_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/monotonic_clock.h"
#include "console/renderer.h"

namespace kelvor {

// Reads the terminal's capabilities for `term` from terminfo into `caps`
// (ANSI defaults where the entry is missing or lacks them). False when the
// terminal cannot show a screen at all (no cursor addressing).
bool LoadTermCaps(const char* term, int fd, TermCaps* caps);

// True when the locale's character set is UTF-8.
bool LocaleIsUtf8();

// The terminal's size; 80 x 25 when it does not say.
TermSize QueryTermSize(int fd);

class TerminalDisplay : public Display {
 public:
  // `now_ns`: the clock that paces frames (MonotonicNs when null).
  TerminalDisplay(int out_fd, TermCaps caps, TermSize size,
                  MonotonicClock now_ns = nullptr);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void Show(const Screen& screen, bool now) override;
  // The first picture, and later one a frame interval after the last.
  bool FrameDue() const override;
  void Bell() override { ++pending_bells_; }
  void Finish(const Screen& screen) override;

  // Draws the last picture again in full if the terminal was resized or
  // the program resumed since; a key wait calls it when a signal wakes it.
  void RepaintIfAsked();

  // Frames drawn at most this often unless asked to show now.
  static constexpr int64_t kFrameIntervalNs = 33'000'000;

 private:
  void Draw(const Frame& next);
  void UpdateSignalRestore();

  int out_fd_;
  TermCaps caps_;
  TermSize size_;
  MonotonicClock now_ns_;
  Frame last_;
  bool have_last_ = false;
  bool broken_ = false;  // a write failed: the terminal is gone
  bool finished_ = false;
  int pending_bells_ = 0;
  int64_t last_draw_ns_ = 0;
  std::string out_;
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_TERMINAL_DISPLAY_H_
