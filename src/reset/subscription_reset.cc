#include "control/program.h"

namespace kelvor {

// The utility is not built yet; UTILITY ends at once.
int SubscriptionReset(Program&) { return kExitOk; }

}  // namespace kelvor
