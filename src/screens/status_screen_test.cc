#include "screens/status_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

uint8_t Ch(const ScreenImage& im, int col, int row) {
  return im[2 * ((row - 1) * kColumns + col - 1)];
}
uint8_t Attr(const ScreenImage& im, int col, int row) {
  return im[2 * ((row - 1) * kColumns + col - 1) + 1];
}

// Every cell of the image against the layout: the box, its frame, the labels
// with their attributes running to column 67, the scale and the trough.
TEST(StatusScreenTest, EveryCellIsWhereTheLayoutPutsIt) {
  const ScreenImage& im = StatusScreenImage();
  struct Label {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  const Label labels[] = {
      {9, 18, "Processing Security Level      Only", 0x1A},
      {10, 18, "User Number      Of", 0x1F},
      {11, 18, "Security Level", 0x1C},
      {12, 18, "User Name", 0x1D},
      {17, 18, "Status", 0x1A},
      {18, 18, "Total Users Lowered", 0x19},
  };
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      SCOPED_TRACE(testing::Message() << "column " << col << " row " << row);
      uint8_t ch = ' ';
      uint8_t attr = 0x0F;
      const bool inside = col > 16 && col < 68 && row > 4 && row < 21;
      if (col < 16 || col > 68 || row < 4 || row > 21) {
        // outside the box
      } else if (row == 4 || row == 21) {
        ch = (col == 16 || col == 68) ? 0xDB : (row == 4 ? 0xDF : 0xDC);
        attr = (row == 4 && col == 16) ? 0x77 : 0x17;
      } else if (col == 16 || col == 68) {
        ch = col == 16 ? 0xDD : 0xDE;
        attr = 0x17;
      } else {
        attr = 0x17;
      }
      // The credit rows' wording is free; they are looked at below.
      if (inside && row >= 5 && row <= 7) continue;
      if (inside) {
        for (const Label& l : labels) {
          if (row == l.row && col >= l.col) {
            attr = l.attr;
            const size_t i = static_cast<size_t>(col - l.col);
            if (i < l.text.size()) ch = static_cast<uint8_t>(l.text[i]);
          }
        }
        if (row == 14 && col >= 18) {
          const bool dots =
              (col >= 20 && col <= 39) || (col >= 43 && col <= 62);
          attr = dots ? 0x1B : 0x1C;
          const std::string scale =
              "0%....................50%....................100%";
          const size_t i = static_cast<size_t>(col - 18);
          if (i < scale.size()) ch = static_cast<uint8_t>(scale[i]);
        }
        if (row == 15 && col >= 18 && col <= 66) attr = 0x0F;
      }
      EXPECT_EQ(Ch(im, col, row), ch);
      EXPECT_EQ(Attr(im, col, row), attr);
    }
  }
  // The title and credit rows: the title's words, attributes to column 67.
  const std::string title = "KELVOR Version 1.20";
  for (size_t i = 0; i < title.size(); ++i) {
    EXPECT_EQ(Ch(im, 24 + static_cast<int>(i), 5), title[i]);
  }
  const struct {
    int row, col;
    uint8_t attr;
  } credits[] = {{5, 24, 0x1E}, {6, 25, 0x1D}, {7, 20, 0x19}};
  for (const auto& c : credits) {
    EXPECT_NE(Ch(im, c.col, c.row), ' ');
    for (int col = 17; col < c.col; ++col) {
      EXPECT_EQ(Ch(im, col, c.row), ' ');
      EXPECT_EQ(Attr(im, col, c.row), 0x17);
    }
    EXPECT_EQ(Ch(im, 67, c.row), ' ');
    for (int col = c.col; col <= 67; ++col) {
      EXPECT_EQ(Attr(im, col, c.row), c.attr) << col;
    }
  }
}

}  // namespace
}  // namespace kelvor
