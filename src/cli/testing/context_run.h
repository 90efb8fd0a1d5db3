// A verb of kelvor-report or kelvor-undo run in memory, as the programs'
// frame runs it.
#ifndef KELVOR_CLI_TESTING_CONTEXT_RUN_H_
#define KELVOR_CLI_TESTING_CONTEXT_RUN_H_

#include <functional>
#include <string>

#include "cli/verb_context.h"
#include "host/env.h"

namespace kelvor {

// A verb run in a context over `env` as the programs run it, its output
// and its standard-error text kept: for kelvor-report's and kelvor-undo's
// tests alike.
struct ContextRun {
  int status = -1;
  std::string out;
  std::string reason;  // the failure's line, "" for none
  std::string notice;
};
ContextRun RunInContext(Env& env, const std::function<int(VerbContext&)>& verb);

}  // namespace kelvor

#endif  // KELVOR_CLI_TESTING_CONTEXT_RUN_H_
