// What a verb of kelvor-report or kelvor-undo runs in: the folder's files,
// the one line for standard error, its output, and its exit statuses.
#ifndef KELVOR_CLI_VERB_CONTEXT_H_
#define KELVOR_CLI_VERB_CONTEXT_H_

#include <functional>
#include <string>

#include "cli/output.h"
#include "host/diagnostics.h"
#include "host/env.h"

namespace kelvor {

constexpr int kVerbOk = 0;
constexpr int kVerbFailed = 1;    // a file could not be opened or read
constexpr int kVerbBadUsage = 2;  // a bad command line

// What the screens of a night started from this shell would use.
struct TerminalFacts {
  std::string term;  // TERM, "" when unset
  bool utf8 = true;  // the locale's character set is UTF-8
};

struct VerbContext {
  Env* env = nullptr;
  // Every failure of a verb is reported here: what made it end with
  // status 1, the one line main prints on standard error.
  Diagnostics* diag = nullptr;
  Output* out = nullptr;
  // The host path a DOS name resolves to, for the output to name a file.
  std::function<std::string(const std::string&)> host_path;
  // Said on standard error with status 0 where the format has no room for
  // it (TSV): the defaults stood in for a missing KELVOR.DAT.
  std::string notice;
  TerminalFacts terminal;
};

}  // namespace kelvor

#endif  // KELVOR_CLI_VERB_CONTEXT_H_
