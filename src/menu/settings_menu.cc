#include "control/program.h"

namespace kelvor {

// The menu is not built yet; CONFIG ends at once.
int SettingsMenu(Program&) { return kExitOk; }

}  // namespace kelvor
