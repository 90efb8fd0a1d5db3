/*
 * Centres a line with leading blanks: 34 characters get 24, and 82 or more get none.
 */
#include "utility/center_line.h"

#include <cstring>

namespace kelvor {

void CenterLine(Console& c, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  for (int i = 0; i < (83 - length) / 2; ++i) WriteChar(c, ' ');
  for (int i = 0; i < length; ++i) WriteChar(c, text[i]);
}

}  // namespace kelvor
