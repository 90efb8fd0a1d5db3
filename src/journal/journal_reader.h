// The undo journal read back: its runs, oldest first, and where each
// stands in the file, checked frame by frame.
#ifndef KELVOR_JOURNAL_JOURNAL_READER_H_
#define KELVOR_JOURNAL_JOURNAL_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/env.h"
#include "journal/journal_format.h"

namespace kelvor {

struct JournalRun {
  RunStart start;
  RunEnd end = RunEnd::kUnfinished;
  uint64_t entry_count = 0;
  // From its end frame: the records it says it changed, and (in a journal
  // of version 2) the entries it says it wrote.
  uint32_t changed = 0;
  bool end_counts_entries = false;
  uint32_t ended_entries = 0;
  uint64_t offset = 0;  // of its start frame
  // Only for the run asked for: a night may have changed a million users.
  std::vector<JournalEntry> entries;
};

struct Journal {
  bool exists = false;
  uint16_t version = kJournalVersion;
  std::vector<JournalRun> runs;  // oldest first
  // The header and every whole frame; a write cut short may stand behind.
  uint64_t good_bytes = 0;
  bool torn = false;  // bytes stand behind good_bytes
  uint32_t last_serial = 0;
};

// Reads `name` (KELVOR.UND) into *journal, keeping the entries of the run
// with serial `keep_serial` (0: none). A journal that is not there is an
// empty one. One that is not of this form (another program's file, another
// version, a frame that fails its check, a length no writer makes, bytes
// after the end that are not one frame cut short) leaves *damage saying
// why, and *journal as far as it could be read; a failed read is the
// status.
IoStatus ReadJournal(Env& env, const std::string& name, uint32_t keep_serial,
                     Journal* journal, std::string* damage);

// One run's entries read back a frame at a time, so that a restore of a
// night that changed a million users holds one frame's entries, not all of
// them. Reads the file as it was opened: a restore at the journal's bound
// writes the kept runs anew under another name while it reads.
class RunEntryReader {
 public:
  RunEntryReader();
  ~RunEntryReader();
  RunEntryReader(const RunEntryReader&) = delete;
  RunEntryReader& operator=(const RunEntryReader&) = delete;

  // `run` as ReadJournal found it in `journal`, read from `name`.
  IoStatus Open(Env& env, const std::string& name, const Journal& journal,
                const JournalRun& run);
  // The entries of the run's next frame of changes that holds any, put in
  // place of *entries; none once the run ends. A frame that no longer stands as
  // the first read found it is a failure: the journal changed meanwhile.
  IoStatus Next(std::vector<JournalEntry>* entries);

 private:
  class Frames;
  std::unique_ptr<Frames> frames_;
};

// The run `serial` of `journal`; nullptr for none.
const JournalRun* FindRun(const Journal& journal, uint32_t serial);

// The highest run number `name` holds in any start frame that passes its
// check, wherever it stands in the file, damage before it or not: a new
// journal begun after this one was kept aside goes on after it, so that no
// number is given twice. 0 for none (no such file included).
IoStatus HighestSerialIn(Env& env, const std::string& name, uint32_t* highest);

// The number the run after `last` gets: one more. Numbers never wrap, so
// once the last one is given the next run is refused.
IoStatus NextSerial(uint32_t last, uint32_t* next);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_JOURNAL_READER_H_
