// Start-up and the choice of mode from the command line.
#ifndef KELVOR_CONTROL_DISPATCH_H_
#define KELVOR_CONTROL_DISPATCH_H_

#include <string>
#include <vector>

#include "control/program.h"

namespace kelvor {

// Runs the program on `args` (the words after the program's name) with
// p.env and p.console in place; returns the exit status.
int RunProgram(Program& p, const std::vector<std::string>& args);

}  // namespace kelvor

#endif  // KELVOR_CONTROL_DISPATCH_H_
