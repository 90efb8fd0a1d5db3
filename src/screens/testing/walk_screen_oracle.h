// What a walking screen's image must hold, cell by cell, written from its
// layout independently of the builder, so that both screens' tests say only
// where their box, labels, scale and trough stand.
#ifndef KELVOR_SCREENS_TESTING_WALK_SCREEN_ORACLE_H_
#define KELVOR_SCREENS_TESTING_WALK_SCREEN_ORACLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace kelvor {

struct ExpectedLabel {
  int row, column;
  std::string text;
  uint8_t attr;
};

// A credit row: its wording is free; only its start and attribute count.
struct ExpectedCredit {
  int row, column;
  uint8_t attr;
};

struct WalkScreenLayout {
  uint8_t outside_attr;
  int left, top, right, bottom;  // the frame's cells
  std::vector<ExpectedLabel> labels;
  std::vector<ExpectedCredit> credits;  // the first holds the title
  int scale_column, scale_row;
  int trough_row;
  uint8_t trough_attr;
};

// Every cell of `image` against `layout`, as gtest expectations.
void ExpectWalkScreen(const ScreenImage& image, const WalkScreenLayout& layout);

}  // namespace kelvor

#endif  // KELVOR_SCREENS_TESTING_WALK_SCREEN_ORACLE_H_
