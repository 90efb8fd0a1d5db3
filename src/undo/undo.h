// kelvor-undo: the journal's runs, and a run taken back. Read-write where
// kelvor-report is read-only, so it is a program of its own, but it shares
// the report's output and its exit statuses.
#ifndef KELVOR_UNDO_UNDO_H_
#define KELVOR_UNDO_UNDO_H_

#include "cli/verb_context.h"
#include "undo/undo_args.h"

namespace kelvor {

// Runs one verb; returns the exit status (kVerbOk, kVerbFailed).
int RunUndo(const UndoRequest& request, VerbContext& ctx);

}  // namespace kelvor

#endif  // KELVOR_UNDO_UNDO_H_
