#include "console/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

Frame Blank() { return FrameOf(Screen{}); }

void Put(Frame* f, int col, int row, uint8_t ch, uint8_t attr = 0x07) {
  f->cells[(row - 1) * kColumns + (col - 1)] = Cell{ch, attr};
}

std::string Diff(const Frame& last, const Frame& next, TermCaps caps = {},
                 TermSize size = {}) {
  std::string out;
  Render(&last, next, caps, size, 0, &out);
  return out;
}

TEST(RendererTest, UnchangedFrameSendsNothing) {
  EXPECT_EQ(Diff(Blank(), Blank()), "");
}

TEST(RendererTest, CursorOnlyMovesTheCursor) {
  Frame next = Blank();
  next.column = 10;
  next.row = 5;
  EXPECT_EQ(Diff(Blank(), next), "\x1b[5;10H");
}

TEST(RendererTest, ChangedCellsOnly) {
  Frame next = Blank();
  Put(&next, 3, 2, 'X');
  // Drawn, then the cursor goes back to where the program has it.
  EXPECT_EQ(Diff(Blank(), next), "\x1b[2;3H\x1b[0;37;40mX\x1b[1;1H");

  next.column = 4;
  next.row = 2;
  EXPECT_EQ(Diff(Blank(), next), "\x1b[2;3H\x1b[0;37;40mX");
}

// The reset box's blanks go from light grey on black to light grey on blue
// once the question screen has been up: same character, new colours.
TEST(RendererTest, ACellWhoseAttributeAloneChangedIsRedrawn) {
  Frame last = Blank();
  Frame next = Blank();
  const Cell blank = last.cells[2 * kColumns + 4];  // column 5, row 3
  Put(&last, 5, 3, blank.ch, 0x07);
  Put(&next, 5, 3, blank.ch, 0x17);
  EXPECT_EQ(Diff(last, next), "\x1b[3;5H\x1b[0;37;44m \x1b[1;1H");
  // And the other way: a character kept, its blinking gone.
  Put(&last, 5, 3, 'K', 0x9A);
  Put(&next, 5, 3, 'K', 0x1A);
  EXPECT_EQ(Diff(last, next), "\x1b[3;5H\x1b[0;1;32;44mK\x1b[1;1H");
}

TEST(RendererTest, NearbyChangesRedrawTheGapInsteadOfMoving) {
  Frame last = Blank();
  Frame next = Blank();
  next.column = 4;
  Put(&next, 1, 1, 'A');
  Put(&next, 3, 1, 'B');
  Put(&last, 2, 1, 'q');
  Put(&next, 2, 1, 'q');
  EXPECT_EQ(Diff(last, next), "\x1b[0;37;40mAqB");

  // Far apart, or the gap in other colours: a move.
  Frame far = Blank();
  far.column = 11;
  Put(&far, 1, 1, 'A');
  Put(&far, 10, 1, 'B');
  EXPECT_EQ(Diff(Blank(), far), "\x1b[0;37;40mA\x1b[1;10HB");
  Frame coloured = next;
  Put(&last, 2, 1, 'q', 0x1F);
  Put(&coloured, 2, 1, 'q', 0x1F);
  EXPECT_EQ(Diff(last, coloured), "\x1b[0;37;40mA\x1b[1;3HB");
}

TEST(RendererTest, ColoursMapPcToAnsi) {
  TermCaps eight;
  TermCaps sixteen;
  sixteen.bright_colors = true;
  const struct {
    uint8_t attr;
    const char* eight;
    const char* sixteen;
  } cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},
      {0x1F, "\x1b[0;1;37;44m", "\x1b[0;97;44m"},      // white on blue
      {0x04, "\x1b[0;31;40m", "\x1b[0;31;40m"},        // red
      {0x41, "\x1b[0;34;41m", "\x1b[0;34;41m"},        // blue on red
      {0x0E, "\x1b[0;1;33;40m", "\x1b[0;93;40m"},      // yellow
      {0x36, "\x1b[0;33;46m", "\x1b[0;33;46m"},        // brown on cyan
      {0x0B, "\x1b[0;1;36;40m", "\x1b[0;96;40m"},      // light cyan
      {0x78, "\x1b[0;1;30;47m", "\x1b[0;90;47m"},      // dark grey on grey
      {0x9A, "\x1b[0;1;32;44;5m", "\x1b[0;92;44;5m"},  // blinking
  };
  // A cell changed at the cursor's place is drawn in its colours, written
  // in full.
  for (const auto& k : cases) {
    Frame next = Blank();
    Put(&next, 1, 1, 'c', k.attr);
    EXPECT_EQ(Diff(Blank(), next, eight), std::string(k.eight) + "c\x1b[1;1H")
        << +k.attr;
    EXPECT_EQ(Diff(Blank(), next, sixteen),
              std::string(k.sixteen) + "c\x1b[1;1H")
        << +k.attr;
  }
}

TEST(RendererTest, ColourChangesSendOnlyWhatDiffers) {
  Frame next = Blank();
  next.column = 5;
  Put(&next, 1, 1, 'a', 0x07);
  Put(&next, 2, 1, 'b', 0x04);  // foreground only
  Put(&next, 3, 1, 'c', 0x14);  // background only
  Put(&next, 4, 1, 'd', 0x1C);  // bright on: bold added
  EXPECT_EQ(Diff(Blank(), next), "\x1b[0;37;40ma\x1b[31mb\x1b[44mc\x1b[1md");
  Put(&next, 5, 1, 'e', 0x14);  // bold off: reset and all again
  next.column = 6;
  EXPECT_EQ(Diff(Blank(), next),
            "\x1b[0;37;40ma\x1b[31mb\x1b[44mc\x1b[1md\x1b[0;31;44me");
}

TEST(RendererTest, CursorVisibilityAndShapeOnlyWhenChanged) {
  TermCaps caps;
  caps.cursor_shape = true;
  Frame hidden = Blank();
  hidden.cursor_visible = false;
  EXPECT_EQ(Diff(Blank(), hidden, caps), "\x1b[?25l");
  EXPECT_EQ(Diff(hidden, hidden, caps), "");
  // Shown again: visible and the shape sent, as it may have been changed
  // while hidden.
  EXPECT_EQ(Diff(hidden, Blank(), caps), "\x1b[?25h\x1b[3 q");
  Frame block = Blank();
  block.cursor_block = true;
  EXPECT_EQ(Diff(Blank(), block, caps), "\x1b[1 q");
  EXPECT_EQ(Diff(Blank(), block, TermCaps{}), "");  // no DECSCUSR

  Screen s;
  EXPECT_FALSE(FrameOf(s).cursor_block);  // lines 6-7: underline
  SetCursorShape(&s, 4, 7);
  EXPECT_TRUE(FrameOf(s).cursor_block);
  SetCursorShape(&s, 5, 7);
  EXPECT_FALSE(FrameOf(s).cursor_block);
  SetCursorShape(&s, 0, 13);
  EXPECT_TRUE(FrameOf(s).cursor_block);
  EXPECT_TRUE(FrameOf(s).cursor_visible);
  SetCursorShape(&s, 0x20, 0);  // the firmware's "no cursor"
  EXPECT_FALSE(FrameOf(s).cursor_visible);
  SetCursorVisible(&s, false);
  EXPECT_FALSE(FrameOf(s).cursor_visible);
}

TEST(RendererTest, SmallTerminalShowsWhatFits) {
  const TermSize small{40, 10};
  Frame next = Blank();
  Put(&next, 50, 5, 'X');
  Put(&next, 5, 12, 'Y');
  EXPECT_EQ(Diff(Blank(), next, {}, small), "");
  Put(&next, 40, 10, 'Z');
  next.column = 60;
  next.row = 20;
  // The cursor stays on the last cell that fits.
  EXPECT_EQ(Diff(Blank(), next, {}, small),
            "\x1b[10;40H\x1b[0;37;40mZ\x1b[10;40H");

  std::string full;
  Render(nullptr, Blank(), {}, small, 0, &full);
  EXPECT_EQ(full.find("\x1b[11;"), std::string::npos);
  EXPECT_NE(full.find("\x1b[10;1H"), std::string::npos);
}

TEST(RendererTest, WrapPointNeedsAMove) {
  Frame next = Blank();
  Put(&next, 80, 1, 'A');
  Put(&next, 1, 2, 'B');
  next.column = 2;
  next.row = 2;
  EXPECT_EQ(Diff(Blank(), next), "\x1b[1;80H\x1b[0;37;40mA\x1b[2;1HB");
}

TEST(RendererTest, BottomRightCellSkippedWhereItWouldScroll) {
  TermCaps caps;
  caps.last_cell_scrolls = true;
  Frame next = Blank();
  Put(&next, 80, 25, 'X');
  EXPECT_EQ(Diff(Blank(), next, caps), "");
  // On a taller terminal the cell is not the last one.
  EXPECT_EQ(Diff(Blank(), next, caps, {80, 30}),
            "\x1b[25;80H\x1b[0;37;40mX\x1b[1;1H");
}

TEST(RendererTest, FullRepaintDrawsEveryCellInGlyphs) {
  Screen s;
  s.At(1, 1) = Cell{0xC9, 0x1F};
  s.At(2, 1) = Cell{0x01, 0x1F};
  s.At(3, 1) = Cell{0x00, 0x1F};
  s.At(4, 1) = Cell{0x07, 0x1F};
  s.At(5, 1) = Cell{0x1B, 0x1F};
  TermCaps caps;
  caps.cursor_shape = true;
  std::string out;
  Render(nullptr, FrameOf(s), caps, {}, 1, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[0;1;37;44m╔☺ •←", 0),
            0u);
  // Then the rest: row 1's 75 blanks, one move per further row.
  EXPECT_NE(out.find("\x1b[0;37;40m" + std::string(75, ' ') + "\x1b[2;1H" +
                     std::string(80, ' ') + "\x1b[3;1H"),
            std::string::npos);
  // Cursor home, shown, underline, then the bell.
  const std::string tail =
      "\x1b[25;1H" + std::string(80, ' ') + "\x1b[1;1H\x1b[?25h\x1b[3 q\a";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  // No control byte but the escape sequences' own ESC and the bell.
  for (char ch : out) {
    const unsigned char u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(u >= 0x20 || u == 0x1B || u == 0x07) << +u;
  }
}

TEST(RendererTest, AsciiLookAlikesOutsideUtf8) {
  TermCaps caps;
  caps.utf8 = false;
  Frame next = Blank();
  Put(&next, 1, 1, 0xC9);
  Put(&next, 2, 1, 0xCD);
  Put(&next, 3, 1, 0xDB);
  next.column = 4;
  EXPECT_EQ(Diff(Blank(), next, caps), "\x1b[0;37;40m+=#");
}

}  // namespace
}  // namespace kelvor
