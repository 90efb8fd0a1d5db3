// The undo journal read back: its runs, oldest first, and where each
// stands in the file, checked frame by frame.
#ifndef KELVOR_JOURNAL_JOURNAL_READER_H_
#define KELVOR_JOURNAL_JOURNAL_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/env.h"
#include "journal/journal_format.h"

namespace kelvor {

struct JournalRun {
  RunStart start;
  RunEnd end = RunEnd::kUnfinished;
  uint64_t entry_count = 0;
  uint64_t offset = 0;  // of its start frame
  // Only for the run asked for: a night may have changed a million users.
  std::vector<JournalEntry> entries;
};

struct Journal {
  bool exists = false;
  std::vector<JournalRun> runs;  // oldest first
  // The header and every whole frame; a write cut short may stand behind.
  uint64_t good_bytes = 0;
  bool torn = false;  // bytes stand behind good_bytes
  uint32_t last_serial = 0;
};

// Reads `name` (KELVOR.UND) into *journal, keeping the entries of the run
// with serial `keep_serial` (0: none). A journal that is not there is an
// empty one. One that is not of this form (another program's file, another
// version, a frame that fails its check) leaves *damage saying why, and
// *journal as far as it could be read; a failed read is the status.
IoStatus ReadJournal(Env& env, const std::string& name, uint32_t keep_serial,
                     Journal* journal, std::string* damage);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_JOURNAL_READER_H_
