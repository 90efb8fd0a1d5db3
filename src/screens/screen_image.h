// Building blocks for the program's ready-made screens: each screen is
// described as a box, its labels and their attributes, and drawn once into a
// 4000-byte image that is then painted in one piece.
#ifndef KELVOR_SCREENS_SCREEN_IMAGE_H_
#define KELVOR_SCREENS_SCREEN_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "console/pc_colors.h"
#include "console/screen.h"

namespace kelvor {

// A cell of the screen, from (1, 1) at the top left.
struct ScreenPlace {
  int column;
  int row;
};

// The blue box both walking screens are drawn in: a half-block frame in
// white on blue, its top-left corner in grey on grey.
struct ImageBox {
  int left, top, right, bottom;
};
constexpr uint8_t kBoxAttr = ColorAttr(kLightGray, kBlue);
constexpr uint8_t kBoxCornerAttr = ColorAttr(kLightGray, kLightGray);

// A text in the box; its attribute runs on from its first column to the
// column in front of the right frame, covering the blanks behind it.
struct ImageLabel {
  int row;
  int column;
  const char* text;
  uint8_t attr;
};

void PutImageCell(ScreenImage* image, int column, int row, uint8_t ch,
                  uint8_t attr);
// `count` cells of `ch` from (column, row) along the row.
void PutImageRun(ScreenImage* image, int column, int row, int count, uint8_t ch,
                 uint8_t attr);
// Every cell a blank in `attr`.
void FillImage(ScreenImage* image, uint8_t attr);
// The frame, and blanks in the box's attribute inside it.
void DrawImageBox(ScreenImage* image, const ImageBox& box);
void PutImageLabel(ScreenImage* image, const ImageBox& box,
                   const ImageLabel& label);
// The progress bar's scale from `column`: "0%", 20 dots, "50%", 20 dots and
// "100%"; the figures in light red on blue, the dots in light cyan on blue.
void PutImageScale(ScreenImage* image, const ImageBox& box, int column,
                   int row);

// The black trough under the scale that the progress bar fills, in both
// walking screens: one cell fewer than the scale is long, so that its last
// inner column stays the box's, and the bar draws at most this many blocks.
inline constexpr int kTroughWidth = 49;

// A whole walking screen: the colours outside the box, the box, its labels,
// the progress bar's scale and the black trough the bar fills.
struct ScreenDescription {
  uint8_t outside_attr;
  ImageBox box;
  std::span<const ImageLabel> labels;
  int scale_column, scale_row;
  ScreenPlace trough;  // its first cell
  uint8_t trough_attr;
};

ScreenImage BuildScreenImage(const ScreenDescription& d);

}  // namespace kelvor

#endif  // KELVOR_SCREENS_SCREEN_IMAGE_H_
