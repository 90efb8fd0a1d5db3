#include "screens/reset_screen.h"

#include "screens/screen_image.h"

namespace kelvor {
namespace {

constexpr ImageLabel kLabels[] = {
    {8, 23, "KELVOR Version 1.20 - Subscriber Upkeep", 0x1E},
    {9, 24, "Restamps The Subscriptions Of One Level", 0x1D},
    {10, 19, "Every Subscription Counted Afresh From Today", 0x19},
};

// One column further left than the status screen's box, ten rows high.
constexpr ScreenDescription kResetScreen{
    .outside_attr = 0x07,  // light grey on black
    .box = {15, 7, 67, 16},
    .labels = kLabels,
    .scale_column = 17,
    .scale_row = 12,
    .trough_column = 17,
    .trough_row = 13,
    .trough_width = 49,
    .trough_attr = 0x07,
};

}  // namespace

const ScreenImage& ResetScreenImage() {
  // Built on the first call and kept to the program's end, so the returned reference stays valid.
  static const ScreenImage image = BuildScreenImage(kResetScreen);
  return image;
}

}  // namespace kelvor
