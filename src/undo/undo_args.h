// kelvor-undo's command line: list, or restore RUN, and the options the
// report takes.
#ifndef KELVOR_UNDO_UNDO_ARGS_H_
#define KELVOR_UNDO_UNDO_ARGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/output.h"

namespace kelvor {

enum class UndoVerb { kList, kRestore };

struct UndoRequest {
  UndoVerb verb = UndoVerb::kList;
  Format format = Format::kTable;
  std::string dir;   // -C DIR; empty for the current folder
  uint32_t run = 0;  // restore: the run's number, as list shows it
  bool dry_run = false;
};

struct ParsedUndoArgs {
  ArgsOutcome outcome = ArgsOutcome::kBad;
  UndoRequest request;
  // kHelp and kVersion: the text for standard output. kBad: what was wrong
  // and what is expected, one line without the program's name, every word
  // of the command line in it escaped (no control byte).
  std::string message;
};

// `args` are the words after the program's name.
ParsedUndoArgs ParseUndoArgs(const std::vector<std::string>& args);

// The usage lines --help shows first.
extern const char kUndoUsage[];

}  // namespace kelvor

#endif  // KELVOR_UNDO_UNDO_ARGS_H_
