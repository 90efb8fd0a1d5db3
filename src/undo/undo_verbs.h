// The verbs of kelvor-undo and what they share.
#ifndef KELVOR_UNDO_UNDO_VERBS_H_
#define KELVOR_UNDO_UNDO_VERBS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cli/format_writer.h"
#include "cli/verb_context.h"
#include "journal/journal_reader.h"
#include "undo/undo_args.h"

namespace kelvor {

// KELVOR.UND into *journal, the entries of run `keep_serial` kept. False
// (the reason noted) where it could not be read or is damaged: a damaged
// journal is left as it stands for the next walking run to keep aside.
bool ReadUndoJournal(VerbContext& ctx, uint32_t keep_serial, Journal* journal,
                     std::string* damage);

// "run N is not in the journal PATH (it holds runs A to B)".
std::string NoSuchRunText(uint32_t run, const Journal& journal,
                          const std::string& shown_journal);

// Whether `run`'s entries fit it (journal/run_fit.h); false (the reason
// noted) where they do not or the journal could not be read again.
bool RunFitsJournal(VerbContext& ctx, const Journal& journal,
                    const JournalRun& run);

// "YYYY-MM-DD hh:mm:ss".
std::string StartedText(const ClockReading& t);

// The names of the journals kept aside, in the order they were.
std::vector<std::string> KeptAsideJournals(Env& env);

int ListRuns(const UndoRequest& r, FormatWriter& writer, VerbContext& ctx);
int RestoreRun(const UndoRequest& r, FormatWriter& writer, VerbContext& ctx);

}  // namespace kelvor

#endif  // KELVOR_UNDO_UNDO_VERBS_H_
