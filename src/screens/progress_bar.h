// The bar of kTroughWidth blocks driven by the bytes read from the user file;
// both walking modes draw it, each on its own row.
#ifndef KELVOR_SCREENS_PROGRESS_BAR_H_
#define KELVOR_SCREENS_PROGRESS_BAR_H_

#include <cstdint>

#include "console/console.h"
#include "screens/screen_image.h"

namespace kelvor {

// Worked in 64 bits, so that a file past 4 GiB still fills the trough
// exactly; below that every figure is the same as in 32 bits.
struct ProgressBar {
  uint64_t step = 1;
  uint64_t threshold = 1;
  uint64_t bytes_read = 0;
  int column = 1;
  int row = 1;
  int start_column = 1;
};

// Step is a little more than the length over kTroughWidth + 1, so the bar
// never runs past the trough; it is drawn from the trough's first cell on.
void ProgressStart(ProgressBar* bar, uint64_t file_length, ScreenPlace trough);
// Draws the blocks for the thresholds passed.
void ProgressDraw(ProgressBar* bar, Console& c);
// Counts `n` more bytes read and draws a block in yellow for each
// threshold now passed (strictly). Inline: it is called for every record.
inline void ProgressAdvance(ProgressBar* bar, Console& c, uint64_t n) {
  bar->bytes_read += n;
  if (bar->bytes_read > bar->threshold) ProgressDraw(bar, c);
}

// How many more records of `record_bytes` each can be counted before the
// next block is drawn: a walk counts that many at once.
inline uint64_t RecordsBeforeNextBlock(const ProgressBar& bar,
                                       uint64_t record_bytes) {
  return bar.bytes_read > bar.threshold
             ? 0
             : (bar.threshold - bar.bytes_read) / record_bytes;
}

}  // namespace kelvor

#endif  // KELVOR_SCREENS_PROGRESS_BAR_H_
