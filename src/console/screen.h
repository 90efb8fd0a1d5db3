// The 80 x 25 text screen as plain data: cells of a code page 437 byte and an
// attribute, the cursor, the current colours and the cursor's shape. Nothing
// here talks to a terminal; displays read this model and show it.
#ifndef KELVOR_CONSOLE_SCREEN_H_
#define KELVOR_CONSOLE_SCREEN_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/pc_colors.h"

namespace kelvor {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;
constexpr size_t kScreenImageBytes = 2 * kCells;  // 4000

// The video firmware's normal cursor on a colour text screen: scan lines 6-7.
constexpr uint8_t kNormalCursorStart = 6;
constexpr uint8_t kNormalCursorEnd = 7;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = ColorAttr(kLightGray, kBlack);
  bool operator==(const Cell&) const = default;
};

// A whole-screen picture: row by row, each cell its character then its
// attribute, as the firmware's screen memory holds it.
using ScreenImage = std::array<uint8_t, kScreenImageBytes>;

struct Screen {
  std::array<Cell, kCells> cells{};
  int column = 1;                   // 1..80
  int row = 1;                      // 1..25
  uint8_t foreground = kLightGray;  // 0..15
  uint8_t background = kBlack;      // 0..7
  bool cursor_visible = true;
  uint8_t cursor_start = kNormalCursorStart;
  uint8_t cursor_end = kNormalCursorEnd;

  uint8_t Attribute() const { return ColorAttr(foreground, background); }
  Cell& At(int col, int r) { return cells[(r - 1) * kColumns + (col - 1)]; }
  const Cell& At(int col, int r) const {
    return cells[(r - 1) * kColumns + (col - 1)];
  }
};

void ClearScreen(Screen* s);
void SetTextColor(Screen* s, int color);
void SetTextBackground(Screen* s, int color);
// Column and row outside the screen are clamped onto it.
void MoveCursor(Screen* s, int column, int row);
void PutScreenImage(Screen* s, const ScreenImage& image);
void SetCursorVisible(Screen* s, bool visible);
void SetCursorShape(Screen* s, uint8_t start, uint8_t end);

// Moves the cursor as drawing `cells` cells from it does: along the row,
// and on from column 1 of the next row after column 80. The cells must end
// above the bottom-right corner, where drawing would scroll the screen.
void AdvanceCursor(Screen* s, int cells);

// The bytes the byte rules below do not simply draw: the bell, backspace,
// line feed and carriage return. None lies above kHighestRuledByte, so a
// scan for them need only look at the bytes up to it.
constexpr uint8_t kHighestRuledByte = 13;
constexpr bool IsRuledByte(uint8_t b) {
  constexpr uint32_t kRuled = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;
  return b <= kHighestRuledByte && ((kRuled >> b) & 1) != 0;
}

// Writes bytes at the cursor with the console's rules: 10 moves down a row
// keeping the column, 13 goes to column 1, 8 moves left (never past column
// 1) writing nothing, 7 is the bell; any other byte is drawn and the cursor
// moves right, wrapping after column 80 and scrolling below row 25.
// Returns how many bells the bytes held.
int WriteBytes(Screen* s, const char* bytes, size_t n);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_SCREEN_H_
