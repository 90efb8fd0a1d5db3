#include "screens/utility_screen.h"

#include <gtest/gtest.h>

#include "screens/testing/walk_screen_oracle.h"

namespace kelvor {
namespace {

// Framed like the run's screen, one column further left and ten rows high,
// with no labels but the credits.
TEST(UtilityScreenTest, EveryCellIsWhereTheLayoutPutsIt) {
  ExpectWalkScreen(
      UtilityScreenImage(),
      {
          .outside_attr = 0x07,
          .left = 15,
          .top = 7,
          .right = 67,
          .bottom = 16,
          .labels = {},
          .credits = {{8, 23, 0x1E}, {9, 24, 0x1D}, {10, 19, 0x19}},
          .scale_column = 17,
          .scale_row = 12,
          .trough_row = 13,
          .trough_attr = 0x07,
      });
}

}  // namespace
}  // namespace kelvor
