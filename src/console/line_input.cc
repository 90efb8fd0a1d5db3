#include "console/line_input.h"

namespace kelvor {

// Placeholder until the editor lands: gives up at once.
int LineInput(Console&, char* dest, int) {
  dest[0] = '\0';
  return kNoKey;
}

}  // namespace kelvor
