// Start-up and the choice of mode from the command line.
#ifndef KELVOR_CONTROL_DISPATCH_H_
#define KELVOR_CONTROL_DISPATCH_H_

#include <string>
#include <vector>

#include "control/program.h"

namespace kelvor {

// The three ways through the program; tests put their own in.
struct Modes {
  int (*settings_menu)(Program&);
  int (*utility_run)(Program&);
  int (*maintenance_run)(Program&, int16_t, int16_t, int16_t);
};

// The real modes, each handed the instances it uses.
Modes RealModes();

// Runs the program on `args` (the words after the program's name) with
// p.env and p.console in place; returns the exit status.
int RunProgram(Program& p, const std::vector<std::string>& args,
               const Modes& modes = RealModes());

}  // namespace kelvor

#endif  // KELVOR_CONTROL_DISPATCH_H_
