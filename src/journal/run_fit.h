// Whether a run's entries are ones that run could have written: a restore
// puts back what the entries say, so it first holds them against the run
// they stand in, and refuses a run whose entries do not fit it.
#ifndef KELVOR_JOURNAL_RUN_FIT_H_
#define KELVOR_JOURNAL_RUN_FIT_H_

#include <string>

#include "host/env.h"
#include "journal/journal_reader.h"

namespace kelvor {

// "" where `run` (of `journal`, as ReadJournal found it in the file
// `name`; its entries are read from there a frame at a time) fits; else why not, in a few words:
// - a night's entries take the level from its FROM level to its TO level
//   and the stamp to none or to its start;
// - a utility's keep the level and take the stamp to its start;
// - an undo's each take back an entry of the run it restored, in that
//   run's order, where that run is still in the journal (before it);
// - an ended run holds as many entries as its end says.
// A failed read of the journal is the status.
IoStatus RunMisfit(Env& env, const std::string& name, const Journal& journal,
                   const JournalRun& run, std::string* misfit);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_RUN_FIT_H_
