/*
 * Checks the screen model and the console over it. The screen tests pin down where bytes leave the
 * cursor, what wraps or scrolls and which attribute a cell gets. The console tests use a
 * FakeConsole, whose display and keys they script, to check that held writes reach the cells
 * before any other step, that padded and printf text agree, and that bells and key waits reach the
 * display.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/pc_colors.h"
#include "console/testing/fake_console.h"

namespace kelvor {
namespace {

TEST(ScreenTest, StartsBlankLightGreyOnBlackWithCursorHome) {
  Screen s;
  for (const Cell& cell : s.cells) EXPECT_EQ(cell, (Cell{' ', 0x07}));
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.row, 1);
  EXPECT_EQ(s.Attribute(), 0x07);
}

TEST(ScreenTest, ControlBytesMoveTheCursorWithoutDrawing) {
  struct Case {
    const char* bytes;
    int start_col, start_row;
    int col, row;
  } cases[] = {
      {"\n", 5, 3, 5, 4},  // down a row, same column
      {"\r", 5, 3, 1, 3},  // column 1
      {"\b", 5, 3, 4, 3},  // one left
      {"\b", 1, 3, 1, 3},  // never past column 1
      {"\b\b\b", 2, 3, 1, 3},
      {"\n\r", 7, 25, 1, 25},  // a line end on the last row scrolls
      {"\a", 9, 9, 9, 9},      // the bell moves nothing
  };
  for (const Case& k : cases) {
    Screen s;
    MoveCursor(&s, k.start_col, k.start_row);
    WriteBytes(&s, k.bytes, std::strlen(k.bytes));
    // Adding 0 makes the byte an int, so a failure prints its number and not a control character.
    EXPECT_EQ(s.column, k.col) << k.bytes[0] + 0;
    EXPECT_EQ(s.row, k.row) << k.bytes[0] + 0;
    // The screen began blank, so even the case that scrolls must leave 25 blank rows.
    for (int r = 1; r <= kRows; ++r) {
      EXPECT_EQ(RowText(s, r), std::string(80, ' '));
    }
  }
}

TEST(ScreenTest, BellsAreCountedAndEveryOtherByteIsDrawn) {
  Screen s;
  SetTextColor(&s, 14);
  SetTextBackground(&s, 1);
  // Seven bytes, two of them bells: five are drawn from column 1, which leaves the cursor in
  // column 6. The zero in the middle is why the length comes from sizeof.
  const char bytes[] = {'\x01', '\a', '\x1b', '\x7f', '\0', '\xff', '\a'};
  EXPECT_EQ(WriteBytes(&s, bytes, sizeof bytes), 2);
  // The background is the high half of the attribute and the text colour the low half: 1 and 14
  // give 0x1E.
  EXPECT_EQ(s.At(1, 1), (Cell{0x01, 0x1E}));
  EXPECT_EQ(s.At(2, 1), (Cell{0x1B, 0x1E}));
  EXPECT_EQ(s.At(3, 1), (Cell{0x7F, 0x1E}));
  EXPECT_EQ(s.At(4, 1), (Cell{0x00, 0x1E}));
  EXPECT_EQ(s.At(5, 1), (Cell{0xFF, 0x1E}));
  EXPECT_EQ(s.column, 6);
}

TEST(ScreenTest, DrawingInColumn80WrapsAtOnceAndTheLastRowScrolls) {
  Screen s;
  MoveCursor(&s, 80, 1);
  WriteBytes(&s, "A", 1);
  EXPECT_EQ(s.At(80, 1).ch, 'A');
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.row, 2);

  FakeConsole f;
  Console& c = f.console;
  // Each row is labelled with its number, so that a scroll shows as labels one row higher.
  for (int r = 1; r <= kRows; ++r) {
    MoveCursor(c, 1, r);
    WriteText(c, "row%d", r);
  }
  // Set after the labels are drawn, so only the 'Z' and the row scrolled in can carry 0x47.
  SetTextBackground(c, 4);
  MoveCursor(c, 80, 25);
  WriteText(c, "Z");
  // Rows 2-25 moved up one; the new row 25 is blank in the current colours.
  EXPECT_EQ(RowText(c.screen, 1, 1, 5), "row2 ");
  EXPECT_EQ(RowText(c.screen, 23, 1, 5), "row24");
  EXPECT_EQ(c.screen.At(80, 24).ch, 'Z');
  EXPECT_EQ(RowText(c.screen, 25), std::string(80, ' '));
  EXPECT_TRUE(RunHasAttr(c.screen, 25, 1, 80, 0x47));
  EXPECT_EQ(c.screen.column, 1);
  EXPECT_EQ(c.screen.row, 25);
}

TEST(ScreenTest, AdvanceCursorGoesWhereDrawnBytesLeaveIt) {
  // The ends of rows matter here: 53 cells from column 28 fill row 12 exactly and leave the cursor
  // in column 1 of row 13, and 82 cells from (79, 23) end at (1, 25). No case goes far enough to
  // scroll.
  struct Case {
    int column, row, cells;
  } cases[] = {{1, 1, 0},  {28, 12, 40}, {28, 12, 53}, {28, 12, 127},
               {80, 3, 1}, {1, 24, 80},  {79, 23, 82}};
  for (const Case& k : cases) {
    Screen drawn, advanced;
    MoveCursor(&drawn, k.column, k.row);
    MoveCursor(&advanced, k.column, k.row);
    const std::string bytes(static_cast<size_t>(k.cells), 'x');
    WriteBytes(&drawn, bytes.data(), bytes.size());
    AdvanceCursor(&advanced, k.cells);
    EXPECT_EQ(advanced.column, drawn.column) << k.column << "," << k.row;
    EXPECT_EQ(advanced.row, drawn.row) << k.column << "," << k.row;
  }
}

// Holds a write that draws a 'D' at (70, 20), in the attribute of the moment
// it is put in, as a write made at once would have.
void HoldD(Console& c) {
  HeldField* field = c.held.Declare(70, 20, 1, 1);
  *c.held.NoteBytes(field, 1, c.held.TakeOrders(1)) = 'D';
}

TEST(ConsoleTest, HeldWritesGoInBeforeAnythingElseSeesTheScreen) {
  struct Case {
    const char* what;
    std::function<void(Console&)> step;
    // False where the step itself overwrites the cell after the held write went in; there only the
    // emptied hold can be checked.
    bool keeps_the_cell;
  } cases[] = {
      {"write", [](Console& c) { WriteText(c, "x"); }, true},
      {"clear", [](Console& c) { ClearScreen(c); }, false},
      {"colour", [](Console& c) { SetTextColor(c, kYellow); }, true},
      {"background", [](Console& c) { SetTextBackground(c, kBlue); }, true},
      {"move", [](Console& c) { MoveCursor(c, 3, 3); }, true},
      {"image", [](Console& c) { PutScreenImage(c, ScreenImage{}); }, false},
      {"cursor", [](Console& c) { SetCursorVisible(c, false); }, true},
      {"shape", [](Console& c) { SetCursorShape(c, 0, 7); }, true},
      {"key wait", [](Console& c) { ReadKey(c); }, true},
      {"picture", [](Console& c) { Refresh(c); }, true},
      {"end", [](Console& c) { Finish(c); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FakeConsole f;
    HoldD(f.console);
    EXPECT_TRUE(f.console.held.any());
    // Still blank: noting a write leaves the cells alone until it is put in.
    EXPECT_EQ(f.console.screen.At(70, 20).ch, ' ');
    k.step(f.console);
    EXPECT_FALSE(f.console.held.any());
    if (k.keeps_the_cell) {
      EXPECT_EQ(f.console.screen.At(70, 20).ch, 'D');
    }
  }
  // The writes go in in the colours they were made in, and the cursor
  // stands after them.
  FakeConsole f;
  HoldD(f.console);
  SetTextColor(f.console, kYellow);
  // SetTextColor puts the 'D' in before it changes the colour. The other order would draw it in
  // yellow, as held writes take the screen's attribute when they go in.
  EXPECT_EQ(f.console.screen.At(70, 20), (Cell{'D', 0x07}));
  EXPECT_EQ(f.console.screen.column, 71);
  EXPECT_EQ(f.console.screen.row, 20);
}

TEST(ConsoleTest, HeldWritesWaitWhileNoPictureIsDue) {
  FakeConsole f;
  f.display.frames_due = false;
  HoldD(f.console);
  // Refresh stops at FrameDue here, so the write stays held and costs no work on the cells.
  Refresh(f.console);
  EXPECT_TRUE(f.console.held.any());
  f.display.frames_due = true;
  Refresh(f.console);
  EXPECT_FALSE(f.console.held.any());
  EXPECT_EQ(f.console.screen.At(70, 20).ch, 'D');
}

TEST(ConsoleTest, PaddedFormAndPrintfLeaveTheSameCells) {
  const char* name41 = "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJK";
  FakeConsole a, b;
  MoveCursor(a.console, 28, 12);
  // Forty cells from column 28 end in column 67. The name then starts in column 68, puts 13
  // characters in row 12 and the other 28 in row 13.
  WriteText(a.console, "%-40s", "Al");
  WriteText(a.console, "%-40s", name41);
  WriteText(a.console, "%ld|%d|%ld", 0L, -32768, 2147483647L);
  MoveCursor(b.console, 28, 12);
  WritePadded(b.console, "Al", 40);
  WritePadded(b.console, name41, 40);
  WriteText(b.console, "0|-32768|2147483647");
  // Compares the whole screen, attributes included, so a stray cell anywhere fails the test.
  EXPECT_EQ(a.console.screen.cells, b.console.screen.cells);
  // "%-40s" pads to 40 and never cuts: the 41-character name runs on.
  EXPECT_EQ(RowText(a.console.screen, 12, 28, 53),
            "Al" + std::string(38, ' ') + "ABCDEFGHIJABC");
  EXPECT_EQ(RowText(a.console.screen, 13, 1, 48),
            "DEFGHIJABCDEFGHIJABCDEFGHIJK0|-32768|2147483647 ");
}

TEST(ConsoleTest, PutScreenImageLeavesTheCursorAndClearTakesCurrentColours) {
  FakeConsole f;
  Console& c = f.console;
  MoveCursor(c, 17, 9);
  ScreenImage image;
  // The cast wraps every 256 bytes, so characters such as 8 and 10 turn up too; an image puts them
  // in cells where WriteBytes would move the cursor.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  PutScreenImage(c, image);
  EXPECT_EQ(c.screen.column, 17);
  EXPECT_EQ(c.screen.row, 9);
  for (int i = 0; i < kCells; ++i) {
    ASSERT_EQ(c.screen.cells[i], (Cell{image[2 * i], image[2 * i + 1]})) << i;
  }

  SetTextColor(c, 15);
  SetTextBackground(c, 9);  // backgrounds are 0-7
  ClearScreen(c);
  // Background 9 ends up as 1, which with colour 15 makes 0x1F, and the clear fills blanks with
  // it.
  EXPECT_TRUE(RunHasAttr(c.screen, 25, 1, 80, 0x1F));
  EXPECT_EQ(c.screen.column, 1);
  EXPECT_EQ(c.screen.row, 1);
}

TEST(ConsoleTest, CursorShapeAndVisibility) {
  FakeConsole f;
  Console& c = f.console;
  SetCursorShape(c, 4, 9);
  EXPECT_EQ(c.screen.cursor_start, 4);
  EXPECT_EQ(c.screen.cursor_end, 9);
  SetCursorVisible(c, false);
  EXPECT_FALSE(c.screen.cursor_visible);
  SetCursorVisible(c, true);  // the normal shape again
  EXPECT_TRUE(c.screen.cursor_visible);
  // Showing the cursor discards the 4 to 9 set above, so a caller wanting its own shape sets it
  // afterwards.
  EXPECT_EQ(c.screen.cursor_start, kNormalCursorStart);
  EXPECT_EQ(c.screen.cursor_end, kNormalCursorEnd);
}

TEST(ConsoleTest, BellsReachTheDisplayAndKeyWaitsShowFirst) {
  FakeConsole f;
  // One key only: the second ReadKey below finds the script empty and gets kNoKey.
  f.keys.Add({'x'});
  WriteText(f.console, "a\ab\a");
  EXPECT_EQ(f.display.bells, 2);
  EXPECT_EQ(ReadKey(f.console), 'x');
  // The write's bells handed over the picture with `now` false; only the key wait asked for it at
  // once.
  EXPECT_EQ(f.display.shown_now, 1);
  EXPECT_EQ(ReadKey(f.console), kNoKey);
  // The bell between the letters takes no cell, so 'b' stands in column 2.
  EXPECT_EQ(f.console.screen.At(2, 1).ch, 'b');
}

}  // namespace
}  // namespace kelvor
