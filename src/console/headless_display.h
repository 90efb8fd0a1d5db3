// The display for cron, pipes and files: nothing is drawn while the program
// runs and no bell sounds; at the end the final screen is written as text.
#ifndef KELVOR_CONSOLE_HEADLESS_DISPLAY_H_
#define KELVOR_CONSOLE_HEADLESS_DISPLAY_H_

#include <string>

#include "console/console.h"

namespace kelvor {

// The screen as text: each row's glyphs in UTF-8 (0x00 and 0xFF as blanks)
// without its trailing blanks and ended by "\n"; trailing empty rows are
// left out. No colours.
std::string ScreenText(const Screen& screen);

class HeadlessDisplay : public Display {
 public:
  explicit HeadlessDisplay(int out_fd) : out_fd_(out_fd) {}
  void Show(const Screen&, bool) override {}
  // Nothing is drawn before the end.
  bool FrameDue() const override { return false; }
  void Bell() override {}
  // Writes ScreenText once.
  void Finish(const Screen& screen) override;

 private:
  int out_fd_;
  bool finished_ = false;
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_HEADLESS_DISPLAY_H_
