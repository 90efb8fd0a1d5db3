/*
 * Turns the screen into UTF-8 text and writes it to a descriptor: before a key wait when a
 * terminal supplies the keys and the text changed, and once at the end, after which nothing more
 * is written.
 */
#include "console/headless_display.h"

#include "host/fd_write.h"
#include "text/cp437.h"

namespace kelvor {

std::string ScreenText(const Screen& screen, const char* line_end) {
  std::string text;
  size_t kept = 0;  // length up to the last row that is not empty
  for (int r = 1; r <= kRows; ++r) {
    int width = kColumns;
    while (width > 0) {
      const uint8_t ch = screen.At(width, r).ch;
      if (ch != ' ' && ch != 0x00 && ch != 0xFF) break;
      --width;
    }
    for (int c = 1; c <= width; ++c) {
      const Utf8Glyph& g = Cp437Glyph(screen.At(c, r).ch);
      text.append(g.bytes, g.size);
    }
    // An empty row gets its line end too; the resize below drops it unless a filled row follows.
    text.append(line_end);
    if (width > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

void HeadlessDisplay::Show(const Screen& screen, bool now) {
  if (!now || !keys_from_terminal_ || finished_) return;
  std::string text = ScreenText(screen, "\r\n");
  // Only text is compared, so a change of colours alone writes nothing.
  if (text == last_written_) return;
  Write(text);
  last_written_ = std::move(text);
}

void HeadlessDisplay::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  Write(ScreenText(screen));
}

void HeadlessDisplay::Write(const std::string& text) {
  const int error = WriteAll(out_fd_, text.data(), text.size());
  // A later success must not hide the first error.
  if (write_error_ == 0) write_error_ = error;
}

}  // namespace kelvor
