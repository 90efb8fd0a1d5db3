/*
 * Checks the reset screen's image cell by cell against a layout worked out here from column and
 * row alone. Inside the box, rows 8 to 10 are left out of that pass and checked afterwards for the
 * title, where each label starts, and its colours.
 */
#include "screens/reset_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

// Cells are two bytes, character then attribute, row after row from column 1, row 1; row 2 starts
// at byte 2 * kColumns.
uint8_t Ch(const ScreenImage& im, int col, int row) {
  return im[2 * ((row - 1) * kColumns + col - 1)];
}
uint8_t Attr(const ScreenImage& im, int col, int row) {
  return im[2 * ((row - 1) * kColumns + col - 1) + 1];
}

TEST(ResetScreenTest, EveryCellIsWhereTheLayoutPutsIt) {
  const ScreenImage& im = ResetScreenImage();
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      SCOPED_TRACE(testing::Message() << "column " << col << " row " << row);
      // The credit rows' wording is free; they are looked at below.
      if (col > 15 && col < 67 && row >= 8 && row <= 10) continue;
      uint8_t ch = ' ';
      uint8_t attr = 0x07;
      if (col < 15 || col > 67 || row < 7 || row > 16) {
        // outside the box
      } else if (row == 7 || row == 16) {
        ch = (col == 15 || col == 67) ? 0xDB : (row == 7 ? 0xDF : 0xDC);
        // The top left corner alone has an attribute of its own.
        attr = (row == 7 && col == 15) ? 0x77 : 0x17;
      } else if (col == 15 || col == 67) {
        ch = col == 15 ? 0xDD : 0xDE;
        attr = 0x17;
      } else {
        attr = 0x17;
        if (row == 12 && col >= 17) {
          // "0%" takes columns 17 and 18, "50%" 39 to 41 and "100%" 62 to 65. Column 66 is blank
          // but still has the figures' colour.
          const bool dots =
              (col >= 19 && col <= 38) || (col >= 42 && col <= 61);
          attr = dots ? 0x1B : 0x1C;
          const std::string scale =
              "0%....................50%....................100%";
          const size_t i = static_cast<size_t>(col - 17);
          if (i < scale.size()) ch = static_cast<uint8_t>(scale[i]);
        }
        // The trough's 49 cells end at column 65, so column 66 keeps the box's 0x17.
        if (row == 13 && col >= 17 && col <= 65) attr = 0x07;
      }
      EXPECT_EQ(Ch(im, col, row), ch);
      EXPECT_EQ(Attr(im, col, row), attr);
    }
  }
  const std::string title = "KELVOR Version 1.20";
  for (size_t i = 0; i < title.size(); ++i) {
    EXPECT_EQ(Ch(im, 23 + static_cast<int>(i), 8), title[i]);
  }
  const struct {
    int row, col;
    uint8_t attr;
  } credits[] = {{8, 23, 0x1E}, {9, 24, 0x1D}, {10, 19, 0x19}};
  for (const auto& c : credits) {
    EXPECT_NE(Ch(im, c.col, c.row), ' ');
    for (int col = 16; col < c.col; ++col) {
      EXPECT_EQ(Ch(im, col, c.row), ' ');
      EXPECT_EQ(Attr(im, col, c.row), 0x17);
    }
    // The text must stop before the last inner column, though its colour runs through it.
    EXPECT_EQ(Ch(im, 66, c.row), ' ');
    for (int col = c.col; col <= 66; ++col) {
      EXPECT_EQ(Attr(im, col, c.row), c.attr) << col;
    }
  }
}

}  // namespace
}  // namespace kelvor
