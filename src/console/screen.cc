/*
 * Changes the in-memory screen by plain edits to the caller's Screen. Text goes through
 * WriteBytes, which draws at the cursor in the current colours and hands row changes to LineFeed,
 * which scrolls once the cursor is on the bottom row. The cell indexing relies on the cursor
 * staying within 1..80 and 1..25.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace kelvor {
namespace {

void ScrollUp(Screen* s) {
  // The source and destination rows overlap, hence memmove.
  std::memmove(&s->cells[0], &s->cells[kColumns],
               sizeof(Cell) * kColumns * (kRows - 1));
  // The new bottom row takes the current colours, not those of the row above.
  const Cell blank{' ', s->Attribute()};
  std::fill(s->cells.end() - kColumns, s->cells.end(), blank);
}

void LineFeed(Screen* s) {
  if (s->row == kRows) {
    ScrollUp(s);
  } else {
    ++s->row;
  }
}

}  // namespace

void ClearScreen(Screen* s) {
  s->cells.fill(Cell{' ', s->Attribute()});
  s->column = 1;
  s->row = 1;
}

void SetTextColor(Screen* s, int color) {
  s->foreground = static_cast<uint8_t>(color & 0x0F);
}

void SetTextBackground(Screen* s, int color) {
  s->background = static_cast<uint8_t>(color & 0x07);
}

void MoveCursor(Screen* s, int column, int row) {
  s->column = std::clamp(column, 1, kColumns);
  s->row = std::clamp(row, 1, kRows);
}

void PutScreenImage(Screen* s, const ScreenImage& image) {
  for (int i = 0; i < kCells; ++i) {
    s->cells[i] = Cell{image[2 * i], image[2 * i + 1]};
  }
}

void SetCursorVisible(Screen* s, bool visible) {
  s->cursor_visible = visible;
  // Showing the cursor also drops any custom shape; hiding it keeps the scan lines.
  if (visible) {
    s->cursor_start = kNormalCursorStart;
    s->cursor_end = kNormalCursorEnd;
  }
}

void SetCursorShape(Screen* s, uint8_t start, uint8_t end) {
  s->cursor_visible = true;
  s->cursor_start = start;
  s->cursor_end = end;
}

void AdvanceCursor(Screen* s, int cells) {
  // Counted from 0 along the whole screen: 3 cells from column 79, row 1 give 81, so column 2, row
  // 2.
  const int end = (s->row - 1) * kColumns + (s->column - 1) + cells;
  s->column = end % kColumns + 1;
  s->row = end / kColumns + 1;
}

int WriteBytes(Screen* s, const char* bytes, size_t n) {
  int bells = 0;
  const uint8_t attr = s->Attribute();
  auto drawn = [](uint8_t b) { return !IsRuledByte(b); };
  size_t i = 0;
  while (i < n) {
    // Nearly every byte is drawn: the bytes up to the row's end or the next
    // one with a rule of its own go in as a run.
    if (drawn(static_cast<uint8_t>(bytes[i]))) {
      Cell* row = &s->At(1, s->row);
      int column = s->column;
      do {
        row[column - 1] = Cell{static_cast<uint8_t>(bytes[i]), attr};
        ++column;
        ++i;
      } while (i < n && column <= kColumns &&
               drawn(static_cast<uint8_t>(bytes[i])));
      // The wrap happens as soon as column 80 is drawn, so filling the bottom-right cell scrolls
      // at once.
      if (column > kColumns) {
        s->column = 1;
        LineFeed(s);
      } else {
        s->column = column;
      }
      continue;
    }
    switch (bytes[i++]) {
      case 7:
        ++bells;
        break;
      case 8:
        if (s->column > 1) --s->column;
        break;
      case 10:
        LineFeed(s);
        break;
      default:  // 13
        s->column = 1;
        break;
    }
  }
  return bells;
}

}  // namespace kelvor
