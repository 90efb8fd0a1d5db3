// Turns pictures of the 80 x 25 screen into the bytes that make a terminal
// show them: only the cells that changed since the last picture, the colours
// as ANSI SGR, then the cursor's place, visibility and shape where they
// changed. Pure, so the exact bytes are testable without a terminal.
#ifndef KELVOR_CONSOLE_RENDERER_H_
#define KELVOR_CONSOLE_RENDERER_H_

#include <array>
#include <string>

#include "console/screen.h"

namespace kelvor {

// What the terminal can do, from its terminfo entry where it has one; the
// defaults are a plain ANSI terminal with 8 colours.
struct TermCaps {
  bool utf8 = true;            // glyphs as UTF-8, else ASCII look-alikes
  bool bright_colors = false;  // SGR 90-97 (16 colours), else bold
  bool cursor_shape = false;   // DECSCUSR
  // Drawing the bottom-right cell scrolls the terminal (am without xenl).
  bool last_cell_scrolls = false;
  std::string clear = "\x1b[H\x1b[2J";
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  std::string reset_colors = "\x1b[0m";
};

struct TermSize {
  int columns = kColumns;
  int rows = kRows;
};

// One picture: the cells and the cursor as the terminal should show them.
struct Frame {
  std::array<Cell, kCells> cells{};
  int column = 1;  // 1..80
  int row = 1;     // 1..25
  bool cursor_visible = true;
  bool cursor_block = false;  // else an underline
  bool operator==(const Frame&) const = default;
};

// The picture of a screen. A cursor of 3 or more scan lines is a block, a
// thinner one an underline; a start line with bit 5 set hides it, as the
// video firmware does.
Frame FrameOf(const Screen& screen);

// Appends to `out` the bytes that turn `last` (what the terminal shows;
// nullptr when unknown, as at the start or after a resize or resume) into
// `next`, on a terminal of `size`: cells beyond the terminal are left out.
// A full repaint clears the terminal and draws every cell. `bells` BEL
// bytes end the output.
void Render(const Frame* last, const Frame& next, const TermCaps& caps,
            TermSize size, int bells, std::string* out);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_RENDERER_H_
