/*
 * Describes the utility's smaller walking screen, which holds only credit lines, the scale and the
 * trough, and builds its image once on first use.
 */
#include "screens/utility_screen.h"

#include "console/pc_colors.h"
#include "host/version.h"
#include "screens/screen_image.h"

namespace kelvor {
namespace {

// No gaps are left for values: the level goes on a line above the box and the closing text below
// it.
constexpr ImageLabel kLabels[] = {
    {8, 23, "KELVOR Version " KELVOR_VERSION " - Subscriber Upkeep",
     ColorAttr(kYellow, kBlue)},
    {9, 24, "Restamps The Subscriptions Of One Level",
     ColorAttr(kLightMagenta, kBlue)},
    {10, 19, "Every Subscription Counted Afresh From Today",
     ColorAttr(kLightBlue, kBlue)},
};

// One column further left than the status screen's box, ten rows high.
constexpr ScreenDescription kUtilityScreen{
    .outside_attr = ColorAttr(kLightGray, kBlack),
    .box = {15, 7, 67, 16},
    .labels = kLabels,
    .scale_column = 17,
    .scale_row = 12,
    .trough = kUtilityTrough,
    .trough_attr = ColorAttr(kLightGray, kBlack),
};

}  // namespace

const ScreenImage& UtilityScreenImage() {
  static const ScreenImage image = BuildScreenImage(kUtilityScreen);
  return image;
}

}  // namespace kelvor
