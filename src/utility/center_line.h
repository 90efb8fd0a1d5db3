// A line centred on the 80 columns by the blanks written in front of it.
#ifndef KELVOR_UTILITY_CENTER_LINE_H_
#define KELVOR_UTILITY_CENTER_LINE_H_

#include "console/console.h"

namespace kelvor {

// Writes (83 - length) / 2 blanks, then the text character by character (not
// as a format). From column 1 the text starts in column
// (83 - length) / 2 + 1. Texts are shorter than 80 characters.
void CenterLine(Console& c, const char* text);

}  // namespace kelvor

#endif  // KELVOR_UTILITY_CENTER_LINE_H_
