/*
 * Describes the maintenance run's screen as constant data, built into an image on first request,
 * with label texts whose gaps must stay lined up with the value places in status_screen.h.
 */
#include "screens/status_screen.h"

#include "console/pc_colors.h"
#include "host/version.h"
#include "screens/screen_image.h"

namespace kelvor {
namespace {

// The values the run writes stand in the gaps (see status_screen.h).
constexpr ImageLabel kLabels[] = {
    {5, 24, "KELVOR Version " KELVOR_VERSION " - Subscriber Upkeep",
     ColorAttr(kYellow, kBlue)},
    {6, 25, "Demotes Lapsed Subscribers Night By Night",
     ColorAttr(kLightMagenta, kBlue)},
    {7, 20, "Levels And Subscription Dates Kept In Step",
     ColorAttr(kLightBlue, kBlue)},
    {9, 18, "Processing Security Level      Only",
     ColorAttr(kLightGreen, kBlue)},
    {10, 18, "User Number      Of", ColorAttr(kWhite, kBlue)},
    {11, 18, "Security Level", ColorAttr(kLightRed, kBlue)},
    {12, 18, "User Name", ColorAttr(kLightMagenta, kBlue)},
    {17, 18, "Status", ColorAttr(kLightGreen, kBlue)},
    {18, 18, "Total Users Lowered", ColorAttr(kLightBlue, kBlue)},
};

// The box's inside is columns 17 to 67; the trough's 49 cells from column 18 end at 66, so column
// 67 keeps the box's blue.
constexpr ScreenDescription kStatusScreen{
    .outside_attr = ColorAttr(kWhite, kBlack),
    .box = {16, 4, 68, 21},
    .labels = kLabels,
    .scale_column = 18,
    .scale_row = 14,
    .trough = kStatusTrough,
    .trough_attr = ColorAttr(kWhite, kBlack),
};

}  // namespace

const ScreenImage& StatusScreenImage() {
  // Drawn on the first call only; later calls get the same object.
  static const ScreenImage image = BuildScreenImage(kStatusScreen);
  return image;
}

}  // namespace kelvor
