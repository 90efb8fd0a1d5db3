// The box shown for any command line that is not a mode.
#ifndef KELVOR_CONTROL_USAGE_BOX_H_
#define KELVOR_CONTROL_USAGE_BOX_H_

#include "console/console.h"

namespace kelvor {

constexpr int kUsageBoxLines = 18;
constexpr int kUsageBoxInner = 68;

void ShowUsageBox(Console& c);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_USAGE_BOX_H_
