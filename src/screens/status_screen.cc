#include "screens/status_screen.h"

#include "screens/screen_image.h"

namespace kelvor {
namespace {

constexpr uint8_t kOutside = 0x0F;  // white on black
constexpr ImageBox kBox{16, 4, 68, 21};

// The values the run writes stand in the gaps: the level in column 44 of
// row 9, the user number in 30 and the count in 38 of row 10, the level in
// 33 of row 11, the name in 28 of row 12, the status in 25 of row 17 and the
// number lowered in 38 of row 18.
constexpr ImageLabel kLabels[] = {
    {5, 24, "KELVOR Version 1.20 - Subscriber Upkeep", 0x1E},
    {6, 25, "Demotes Lapsed Subscribers Night By Night", 0x1D},
    {7, 20, "Levels And Subscription Dates Kept In Step", 0x19},
    {9, 18, "Processing Security Level      Only", 0x1A},
    {10, 18, "User Number      Of", 0x1F},
    {11, 18, "Security Level", 0x1C},
    {12, 18, "User Name", 0x1D},
    {17, 18, "Status", 0x1A},
    {18, 18, "Total Users Lowered", 0x19},
};

// The bar's trough: black behind the blocks; the last inner column stays
// in the box's colours.
constexpr int kTroughRow = 15;
constexpr int kTroughColumn = 18;
constexpr int kTroughWidth = 49;
constexpr uint8_t kTroughAttr = 0x0F;

ScreenImage Build() {
  ScreenImage image;
  FillImage(&image, kOutside);
  DrawImageBox(&image, kBox);
  for (const ImageLabel& label : kLabels) PutImageLabel(&image, kBox, label);
  PutImageScale(&image, kBox, 18, 14);
  PutImageRun(&image, kTroughColumn, kTroughRow, kTroughWidth, ' ',
              kTroughAttr);
  return image;
}

}  // namespace

const ScreenImage& StatusScreenImage() {
  static const ScreenImage image = Build();
  return image;
}

}  // namespace kelvor
