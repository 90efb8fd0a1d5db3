/*
 * Spaces the bar's blocks by the file's length and draws those whose threshold is passed.
 */
#include "screens/progress_bar.h"

#include "console/pc_colors.h"

namespace kelvor {

void ProgressStart(ProgressBar* bar, uint64_t file_length, ScreenPlace trough) {
  // For 31500 bytes, (31500 + 49) / 50 + 1 = 631; a 50th block would need more than 31550.
  bar->step = (file_length + kTroughWidth) / (kTroughWidth + 1) + 1;
  bar->threshold = bar->step;
  bar->bytes_read = 0;
  bar->row = trough.row;
  bar->start_column = trough.column;
  bar->column = trough.column;
}

void ProgressDraw(ProgressBar* bar, Console& c) {
  // One record can pass several thresholds.
  while (bar->bytes_read > bar->threshold) {
    MoveCursor(c, bar->column, bar->row);
    SetTextColor(c, kYellow);
    WriteChar(c, static_cast<char>(0xDB));
    bar->threshold += bar->step;
    ++bar->column;
  }
}

}  // namespace kelvor
