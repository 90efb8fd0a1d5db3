#include "control/program.h"

namespace kelvor {

// The run is not built yet; three numbers end at once.
int MaintenanceRun(Program&, int16_t, int16_t, int16_t) { return kExitOk; }

}  // namespace kelvor
