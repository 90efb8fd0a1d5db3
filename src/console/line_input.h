// The single-line editor behind every typed answer: a shaded field of
// `width` cells at the cursor, edited in overtype or insert mode.
#ifndef KELVOR_CONSOLE_LINE_INPUT_H_
#define KELVOR_CONSOLE_LINE_INPUT_H_

#include "console/console.h"

namespace kelvor {

constexpr int kLineInputMaxWidth = 99;

// Runs until Enter, then copies the text and a zero byte into `dest` (which
// holds width + 1 bytes) and returns its length. Returns kNoKey, with `dest`
// holding an empty text, when no key will come (the caller's mode then gives
// up).
int LineInput(Console& c, char* dest, int width);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_LINE_INPUT_H_
