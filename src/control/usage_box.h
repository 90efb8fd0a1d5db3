// The box shown for any command line that is not a mode.
#ifndef KELVOR_CONTROL_USAGE_BOX_H_
#define KELVOR_CONTROL_USAGE_BOX_H_

#include "console/console.h"
#include "control/install_places.h"

namespace kelvor {

constexpr int kUsageBoxLines = 18;
constexpr int kUsageBoxInner = 68;

void ShowUsageBox(Console& c);

// --help: the usage box, then where the manual and KELVOR.DOC are.
void ShowHelp(Console& c, const InstallPlaces& places);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_USAGE_BOX_H_
