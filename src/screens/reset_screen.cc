#include "screens/reset_screen.h"

#include "screens/screen_image.h"

namespace kelvor {
namespace {

constexpr uint8_t kOutside = 0x07;  // light grey on black
// One column further left than the status screen's box, ten rows high.
constexpr ImageBox kBox{15, 7, 67, 16};

constexpr ImageLabel kLabels[] = {
    {8, 23, "KELVOR Version 1.20 - Subscriber Upkeep", 0x1E},
    {9, 24, "Restamps The Subscriptions Of One Level", 0x1D},
    {10, 19, "Every Subscription Counted Afresh From Today", 0x19},
};

// The bar's trough; the last inner column stays in the box's colours.
constexpr int kTroughRow = 13;
constexpr int kTroughColumn = 17;
constexpr int kTroughWidth = 49;
constexpr uint8_t kTroughAttr = 0x07;

ScreenImage Build() {
  ScreenImage image;
  FillImage(&image, kOutside);
  DrawImageBox(&image, kBox);
  for (const ImageLabel& label : kLabels) PutImageLabel(&image, kBox, label);
  PutImageScale(&image, kBox, 17, 12);
  PutImageRun(&image, kTroughColumn, kTroughRow, kTroughWidth, ' ',
              kTroughAttr);
  return image;
}

}  // namespace

const ScreenImage& ResetScreenImage() {
  static const ScreenImage image = Build();
  return image;
}

}  // namespace kelvor
