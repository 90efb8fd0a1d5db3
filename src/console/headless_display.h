// The display for cron, pipes and files, and for a terminal that cannot show
// a screen (TERM unset or "dumb"): nothing is drawn while the program runs
// and no bell sounds; at the end the final screen is written as text.
#ifndef KELVOR_CONSOLE_HEADLESS_DISPLAY_H_
#define KELVOR_CONSOLE_HEADLESS_DISPLAY_H_

#include <string>

#include "console/console.h"

namespace kelvor {

// The screen as text: each row's glyphs in UTF-8 (0x00 and 0xFF as blanks)
// without its trailing blanks and ended by `line_end`; trailing empty rows
// are left out. No colours.
std::string ScreenText(const Screen& screen, const char* line_end = "\n");

class HeadlessDisplay : public Display {
 public:
  // `keys_from_terminal`: somebody types at a terminal that shows no
  // screen, so the screen is also written as text before each key wait
  // when it changed since it was last written, its rows ended by CR LF as
  // a terminal in raw mode needs.
  explicit HeadlessDisplay(int out_fd, bool keys_from_terminal = false)
      : out_fd_(out_fd), keys_from_terminal_(keys_from_terminal) {}
  // Writes the screen for a key wait (`now`) as above.
  void Show(const Screen& screen, bool now) override;
  // Nothing is drawn before the end.
  bool FrameDue() const override { return false; }
  void Bell() override {}
  // Writes ScreenText once.
  void Finish(const Screen& screen) override;
  int WriteError() const override { return write_error_; }

 private:
  void Write(const std::string& text);

  int out_fd_;
  bool keys_from_terminal_;
  bool finished_ = false;
  int write_error_ = 0;       // of the first write that failed
  std::string last_written_;  // the text written before the last key wait
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_HEADLESS_DISPLAY_H_
