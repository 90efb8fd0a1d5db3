#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>

#include "console/host_signals.h"
#include "console/monotonic_clock.h"
#include "console/terminal_display.h"
#include "host/fd_write.h"

namespace kelvor {
namespace {

// Colours back to the terminal's own, cursor visible and of its own shape.
std::string RestoreBytes(const TermCaps& caps) {
  std::string out = caps.reset_colors + caps.show_cursor;
  if (caps.cursor_shape) out += "\x1b[0 q";
  return out;
}

}  // namespace

TermSize QueryTermSize(int fd) {
  TermSize size;
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
  }
  return size;
}

TerminalDisplay::TerminalDisplay(int out_fd, TermCaps caps, TermSize size,
                                 int64_t (*now_ns)())
    : out_fd_(out_fd),
      caps_(std::move(caps)),
      size_(size),
      now_ns_(now_ns != nullptr ? now_ns : MonotonicNs) {
  out_.reserve(16384);
  UpdateSignalRestore();
}

TerminalDisplay::~TerminalDisplay() {
  SetSignalRestoreOutput(-1, nullptr, 0);
  if (broken_) return;
  std::string restore = RestoreBytes(caps_);
  if (have_last_ && last_.row > size_.rows) {
    // The cursor's row lies below a terminal that shows fewer rows, so it
    // was drawn on the last one, over the picture ("Done Processing!" on 20
    // rows): the shell's prompt goes below everything instead.
    char below[24];
    std::snprintf(below, sizeof below, "\x1b[%d;1H\n", size_.rows);
    restore += below;
  } else if (have_last_ && last_.column != 1) {
    // The shell's prompt starts a line of its own: below the cursor when
    // the program left it inside a line, in the terminal's own colours.
    restore += "\r\n";
  }
  WriteAll(out_fd_, restore.data(), restore.size());
}

void TerminalDisplay::UpdateSignalRestore() {
  // A signal may cut a frame off inside an escape sequence; CAN ends any
  // such sequence so that the restoring ones are read as such. Ending or
  // stopping on a signal leaves the shell's prompt below the picture rather
  // than in the middle of it.
  std::string bytes = "\x18";
  bytes += RestoreBytes(caps_);
  if (have_last_) {
    char below[24];
    std::snprintf(below, sizeof below, "\x1b[%d;1H\n",
                  std::min(size_.rows, kRows));
    bytes += below;
  }
  SetSignalRestoreOutput(out_fd_, bytes.data(), bytes.size());
}

bool TerminalDisplay::FrameDue() const {
  if (finished_ || broken_) return false;
  return !have_last_ || now_ns_() - last_draw_ns_ >= kFrameIntervalNs;
}

void TerminalDisplay::Show(const Screen& screen, bool now) {
  if (finished_ || broken_) return;
  if (!now && !FrameDue()) return;
  Draw(FrameOf(screen));
}

void TerminalDisplay::Finish(const Screen& screen) {
  if (finished_ || broken_) return;
  Draw(FrameOf(screen));
  finished_ = true;
}

void TerminalDisplay::RepaintIfAsked() {
  if (finished_ || broken_ || !have_last_) return;
  const Frame again = last_;
  Draw(again);
}

void TerminalDisplay::Draw(const Frame& next) {
  bool full = !have_last_;
  if (TakeResizeSignal()) {
    size_ = QueryTermSize(out_fd_);
    full = true;
  }
  if (TakeResumeSignal()) full = true;
  out_.clear();
  Render(full ? nullptr : &last_, next, caps_, size_,
         std::min(pending_bells_, 1), &out_);
  // Bells in a burst sound as one.
  pending_bells_ = 0;
  const bool first = !have_last_;
  last_ = next;
  have_last_ = true;
  last_draw_ns_ = now_ns_();
  if (!out_.empty() && WriteAll(out_fd_, out_.data(), out_.size()) != 0) {
    broken_ = true;
    SetSignalRestoreOutput(-1, nullptr, 0);
    return;
  }
  if (first || full) UpdateSignalRestore();
}

}  // namespace kelvor
