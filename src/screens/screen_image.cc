/*
 * Builds a text screen in memory, two bytes a cell. BuildScreenImage paints in layers, background,
 * box, labels, scale and trough, and a later layer covers an earlier one, so their order matters.
 * The drawing functions all end in PutImageCell, which counts columns and rows from 1 and relies
 * on its callers to stay within kColumns and kRows.
 */
#include "screens/screen_image.h"

#include <cstring>

#include "console/pc_colors.h"

namespace kelvor {

void PutImageCell(ScreenImage* image, int column, int row, uint8_t ch,
                  uint8_t attr) {
  const size_t i = 2 * static_cast<size_t>((row - 1) * kColumns + column - 1);
  (*image)[i] = ch;
  (*image)[i + 1] = attr;
}

void PutImageRun(ScreenImage* image, int column, int row, int count, uint8_t ch,
                 uint8_t attr) {
  for (int i = 0; i < count; ++i)
    PutImageCell(image, column + i, row, ch, attr);
}

void FillImage(ScreenImage* image, uint8_t attr) {
  for (int row = 1; row <= kRows; ++row) {
    PutImageRun(image, 1, row, kColumns, ' ', attr);
  }
}

void DrawImageBox(ScreenImage* image, const ImageBox& box) {
  // The columns between the two sides: 67 - 15 - 1 = 51 for a box from 15 to 67.
  const int inner = box.right - box.left - 1;
  PutImageCell(image, box.left, box.top, 0xDB, kBoxCornerAttr);
  PutImageRun(image, box.left + 1, box.top, inner, 0xDF, kBoxAttr);
  PutImageCell(image, box.right, box.top, 0xDB, kBoxAttr);
  for (int row = box.top + 1; row < box.bottom; ++row) {
    PutImageCell(image, box.left, row, 0xDD, kBoxAttr);
    // Blanks the inside, so anything meant to show there must be drawn after the box.
    PutImageRun(image, box.left + 1, row, inner, ' ', kBoxAttr);
    PutImageCell(image, box.right, row, 0xDE, kBoxAttr);
  }
  PutImageCell(image, box.left, box.bottom, 0xDB, kBoxAttr);
  PutImageRun(image, box.left + 1, box.bottom, inner, 0xDC, kBoxAttr);
  PutImageCell(image, box.right, box.bottom, 0xDB, kBoxAttr);
}

void PutImageLabel(ScreenImage* image, const ImageBox& box,
                   const ImageLabel& label) {
  // Colours the row from the label to the cell before the box's right side, so the colour goes on
  // past the text. A label at column 23 in a box ending at 67 colours 44 cells.
  PutImageRun(image, label.column, label.row, box.right - label.column, ' ',
              label.attr);
  const int n = static_cast<int>(std::strlen(label.text));
  // The text is not cut to the box, so it must end before box.right.
  for (int i = 0; i < n; ++i) {
    PutImageCell(image, label.column + i, label.row,
                 static_cast<uint8_t>(label.text[i]), label.attr);
  }
}

void PutImageScale(ScreenImage* image, const ImageBox& box, int column,
                   int row) {
  constexpr uint8_t kFigures = ColorAttr(kLightRed, kBlue);
  constexpr uint8_t kDots = ColorAttr(kLightCyan, kBlue);
  // This label colours the rest of the row too, so the dots and later figures must follow it, left
  // to right. From column 17, the dots fill 19 to 38 and 42 to 61.
  PutImageLabel(image, box, {row, column, "0%", kFigures});
  PutImageRun(image, column + 2, row, 20, '.', kDots);
  PutImageLabel(image, box, {row, column + 22, "50%", kFigures});
  PutImageRun(image, column + 25, row, 20, '.', kDots);
  PutImageLabel(image, box, {row, column + 45, "100%", kFigures});
}

ScreenImage BuildScreenImage(const ScreenDescription& d) {
  ScreenImage image;
  // Gives each cell its first value, so the box and labels need only set their own.
  FillImage(&image, d.outside_attr);
  DrawImageBox(&image, d.box);
  for (const ImageLabel& label : d.labels) PutImageLabel(&image, d.box, label);
  PutImageScale(&image, d.box, d.scale_column, d.scale_row);
  // The last inner column behind the trough stays in the box's colours.
  PutImageRun(&image, d.trough.column, d.trough.row, kTroughWidth, ' ',
              d.trough_attr);
  return image;
}

}  // namespace kelvor
