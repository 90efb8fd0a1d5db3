/*
 * Works out from a test's layout what each cell of a walking screen should hold and compares it
 * with the built image. A first pass covers the whole screen but the inside of the credit rows; a
 * second checks the title's words and those rows' blanks and attributes. Frame characters and
 * colours are plain numbers here, not the console's constants, so a wrong constant shows as a
 * mismatch.
 */
#include "screens/testing/walk_screen_oracle.h"

#include <gtest/gtest.h>

#include "host/version.h"

namespace kelvor {
namespace {

uint8_t Ch(const ScreenImage& im, int col, int row) {
  // Two bytes a cell, character first, row after row: at 80 columns, column 1 of row 2 is byte
  // 160, its attribute byte 161.
  return im[2 * ((row - 1) * kColumns + col - 1)];
}
uint8_t Attr(const ScreenImage& im, int col, int row) {
  return im[2 * ((row - 1) * kColumns + col - 1) + 1];
}

constexpr uint8_t kBox = 0x17;
constexpr char kScale[] = "0%....................50%....................100%";

}  // namespace

void ExpectWalkScreen(const ScreenImage& im, const WalkScreenLayout& l) {
  const int last_inner = l.right - 1;  // a label's attribute runs to here
  auto credit_row = [&](int row) {
    for (const ExpectedCredit& c : l.credits) {
      if (c.row == row) return true;
    }
    return false;
  };
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      SCOPED_TRACE(testing::Message() << "column " << col << " row " << row);
      const bool inside =
          col > l.left && col < l.right && row > l.top && row < l.bottom;
      // The credit rows' wording is free; they are looked at below.
      if (inside && credit_row(row)) continue;
      uint8_t ch = ' ';
      uint8_t attr = l.outside_attr;
      if (col < l.left || col > l.right || row < l.top || row > l.bottom) {
        // outside the box
      } else if (row == l.top || row == l.bottom) {
        const bool corner = col == l.left || col == l.right;
        ch = corner ? 0xDB : (row == l.top ? 0xDF : 0xDC);
        attr = (row == l.top && col == l.left) ? 0x77 : kBox;
      } else if (col == l.left || col == l.right) {
        ch = col == l.left ? 0xDD : 0xDE;
        attr = kBox;
      } else {
        attr = kBox;
        for (const ExpectedLabel& label : l.labels) {
          if (row == label.row && col >= label.column) {
            // Set even past the text's end, where only the character stays a blank.
            attr = label.attr;
            const size_t i = static_cast<size_t>(col - label.column);
            if (i < label.text.size()) ch = static_cast<uint8_t>(label.text[i]);
          }
        }
        if (row == l.scale_row && col >= l.scale_column) {
          const int at = col - l.scale_column;
          // Offsets 0-1, 22-24 and 45-48 are the figures; from column 18, "50%" stands in columns
          // 40 to 42. Cells behind "100%" are blanks in the figures' attribute.
          const bool dots = (at >= 2 && at <= 21) || (at >= 25 && at <= 44);
          attr = dots ? 0x1B : 0x1C;
          if (at < static_cast<int>(sizeof kScale - 1)) {
            ch = static_cast<uint8_t>(kScale[at]);
          }
        }
        // 49 cells of trough under the scale; the last inner column is box.
        if (row == l.trough_row && col >= l.scale_column &&
            col < l.scale_column + 49) {
          attr = l.trough_attr;
        }
      }
      EXPECT_EQ(Ch(im, col, row), ch);
      EXPECT_EQ(Attr(im, col, row), attr);
    }
  }
  // The title's words, then each credit row's blanks and attributes.
  const std::string title = "KELVOR Version " KELVOR_VERSION;
  // The layout must hold at least one credit, as front() on an empty vector is undefined.
  const ExpectedCredit& first = l.credits.front();
  for (size_t i = 0; i < title.size(); ++i) {
    EXPECT_EQ(Ch(im, first.column + static_cast<int>(i), first.row), title[i]);
  }
  for (const ExpectedCredit& c : l.credits) {
    SCOPED_TRACE(testing::Message() << "credit row " << c.row);
    EXPECT_NE(Ch(im, c.column, c.row), ' ');
    for (int col = l.left + 1; col < c.column; ++col) {
      EXPECT_EQ(Ch(im, col, c.row), ' ');
      EXPECT_EQ(Attr(im, col, c.row), kBox);
    }
    // A blank here shows that the free wording stops short of the frame.
    EXPECT_EQ(Ch(im, last_inner, c.row), ' ');
    for (int col = c.column; col <= last_inner; ++col) {
      EXPECT_EQ(Attr(im, col, c.row), c.attr) << col;
    }
  }
}

}  // namespace kelvor
