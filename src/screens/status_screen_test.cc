#include "screens/status_screen.h"

#include <gtest/gtest.h>

#include "screens/testing/walk_screen_oracle.h"

namespace kelvor {
namespace {

// The box, the labels with their attributes running to column 67, the scale
// and the trough, as the run's screen is laid out.
TEST(StatusScreenTest, EveryCellIsWhereTheLayoutPutsIt) {
  ExpectWalkScreen(
      StatusScreenImage(),
      {
          .outside_attr = 0x0F,
          .left = 16,
          .top = 4,
          .right = 68,
          .bottom = 21,
          .labels =
              {
                  {9, 18, "Processing Security Level      Only", 0x1A},
                  {10, 18, "User Number      Of", 0x1F},
                  {11, 18, "Security Level", 0x1C},
                  {12, 18, "User Name", 0x1D},
                  {17, 18, "Status", 0x1A},
                  {18, 18, "Total Users Lowered", 0x19},
              },
          .credits = {{5, 24, 0x1E}, {6, 25, 0x1D}, {7, 20, 0x19}},
          .scale_column = 18,
          .scale_row = 14,
          .trough_row = 15,
          .trough_attr = 0x0F,
      });
}

}  // namespace
}  // namespace kelvor
