#include "console/renderer.h"

#include <algorithm>

#include "text/cp437.h"

namespace kelvor {
namespace {

// The PC counts colours blue-green-red from bit 0, ANSI red-green-blue.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sgr {
  int fg;  // 30-37 or 90-97
  int bg;  // 40-47
  bool bold;
  bool blink;
};

Sgr SgrOf(uint8_t attr, const TermCaps& caps) {
  const int fg = attr & 0x0F;
  const bool bright = fg >= 8;
  Sgr s;
  s.fg = (bright && caps.bright_colors ? 90 : 30) + kPcToAnsi[fg & 7];
  s.bold = bright && !caps.bright_colors;
  s.bg = 40 + kPcToAnsi[(attr >> 4) & 7];
  s.blink = (attr & 0x80) != 0;
  return s;
}

void AppendInt(std::string* out, int v) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) out->push_back(buf[--n]);
}

void AppendMove(std::string* out, int column, int row) {
  out->append("\x1b[");
  AppendInt(out, row);
  out->push_back(';');
  AppendInt(out, column);
  out->push_back('H');
}

void AppendFullSgr(std::string* out, const Sgr& s) {
  out->append("\x1b[0;");
  if (s.bold) out->append("1;");
  AppendInt(out, s.fg);
  out->push_back(';');
  AppendInt(out, s.bg);
  if (s.blink) out->append(";5");
  out->push_back('m');
}

// From a known state, only what differs; turning bold or blink off needs a
// reset, after which everything is sent again.
void AppendSgrChange(std::string* out, const Sgr* cur, const Sgr& next) {
  if (cur == nullptr || (cur->bold && !next.bold) ||
      (cur->blink && !next.blink)) {
    AppendFullSgr(out, next);
    return;
  }
  out->append("\x1b[");
  bool first = true;
  auto part = [&](int code) {
    if (!first) out->push_back(';');
    first = false;
    AppendInt(out, code);
  };
  if (next.bold && !cur->bold) part(1);
  if (next.blink && !cur->blink) part(5);
  if (next.fg != cur->fg) part(next.fg);
  if (next.bg != cur->bg) part(next.bg);
  out->push_back('m');
}

void AppendGlyph(std::string* out, uint8_t ch, const TermCaps& caps) {
  if (caps.utf8) {
    const Utf8Glyph& g = Cp437Glyph(ch);
    out->append(g.bytes, g.size);
  } else {
    out->push_back(Cp437Ascii(ch));
  }
}

}  // namespace

Frame FrameOf(const Screen& screen) {
  Frame f;
  f.cells = screen.cells;
  f.column = screen.column;
  f.row = screen.row;
  f.cursor_visible = screen.cursor_visible && (screen.cursor_start & 0x20) == 0;
  f.cursor_block =
      static_cast<int>(screen.cursor_end) - screen.cursor_start >= 3;
  return f;
}

void Render(const Frame* last, const Frame& next, const TermCaps& caps,
            TermSize size, int bells, std::string* out) {
  const int clip_columns = std::clamp(size.columns, 1, kColumns);
  const int clip_rows = std::clamp(size.rows, 1, kRows);
  // Where the terminal's cursor is (column 0: not known) and the colours it
  // draws with (attr -1: not known). Every frame starts from unknown
  // colours, so no state but the picture itself carries over.
  int term_column = 0;
  int term_row = 0;
  int cur_attr = -1;
  Sgr cur_sgr{};
  if (last == nullptr) {
    out->append(caps.reset_colors);
    out->append(caps.clear);
  } else {
    term_column = std::min(last->column, clip_columns);
    term_row = std::min(last->row, clip_rows);
  }
  for (int r = 1; r <= clip_rows; ++r) {
    const Cell* row_next = &next.cells[(r - 1) * kColumns];
    const Cell* row_last =
        last == nullptr ? nullptr : &last->cells[(r - 1) * kColumns];
    for (int c = 1; c <= clip_columns; ++c) {
      const Cell& cell = row_next[c - 1];
      if (row_last != nullptr && row_last[c - 1] == cell) continue;
      if (caps.last_cell_scrolls && c == size.columns && r == size.rows) {
        continue;
      }
      if (term_row != r || term_column != c) {
        // A short run of unchanged cells in the current colours is cheaper
        // to draw again than a cursor move.
        bool redraw_gap = term_row == r && term_column > 0 && c > term_column &&
                          c - term_column <= 4;
        for (int g = term_column; redraw_gap && g < c; ++g) {
          redraw_gap = row_next[g - 1].attr == cur_attr;
        }
        if (redraw_gap) {
          for (int g = term_column; g < c; ++g) {
            AppendGlyph(out, row_next[g - 1].ch, caps);
          }
        } else {
          AppendMove(out, c, r);
        }
      }
      if (cell.attr != cur_attr) {
        const Sgr sgr = SgrOf(cell.attr, caps);
        AppendSgrChange(out, cur_attr < 0 ? nullptr : &cur_sgr, sgr);
        cur_sgr = sgr;
        cur_attr = cell.attr;
      }
      AppendGlyph(out, cell.ch, caps);
      term_row = r;
      // Past the terminal's last column the cursor waits to wrap; where it
      // then stands differs between terminals.
      term_column = c == size.columns ? 0 : c + 1;
    }
  }
  const int want_column = std::min(next.column, clip_columns);
  const int want_row = std::min(next.row, clip_rows);
  if (term_row != want_row || term_column != want_column) {
    AppendMove(out, want_column, want_row);
  }
  if (last == nullptr || last->cursor_visible != next.cursor_visible) {
    out->append(next.cursor_visible ? caps.show_cursor : caps.hide_cursor);
  }
  if (caps.cursor_shape && next.cursor_visible &&
      (last == nullptr || !last->cursor_visible ||
       last->cursor_block != next.cursor_block)) {
    // Blinking, as the PC's hardware cursor.
    out->append(next.cursor_block ? "\x1b[1 q" : "\x1b[3 q");
  }
  for (int i = 0; i < bells; ++i) out->push_back('\a');
}

}  // namespace kelvor
