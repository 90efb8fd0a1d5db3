// Writes one run into the undo journal: its start and first entries in one
// write, before the first record it changes is written; then the entries
// of every further batch in one write each; then how it ended. Entries are
// on the disk only once Sync returns, which the caller asks before writing
// the records they cover (one sync for a batch, not one for each write);
// the end is synced by End. A run that changes nothing leaves the journal
// as it was.
#ifndef KELVOR_JOURNAL_JOURNAL_WRITER_H_
#define KELVOR_JOURNAL_JOURNAL_WRITER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/diagnostics.h"
#include "host/env.h"
#include "journal/journal_format.h"

namespace kelvor {

class JournalWriter {
 public:
  // `start`'s serial is given when the run begins in the journal.
  JournalWriter(Env& env, const RunStart& start) : env_(env), start_(start) {}
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Writes `entries` to the file, the run's start in front of the first.
  // A failure means their records must not be changed.
  IoStatus Write(std::span<const JournalEntry> entries);
  // Puts every entry written so far on the disk, so that a power cut
  // after it leaves each record they cover restorable. A failure means
  // their records must not be changed.
  IoStatus Sync();
  // Closes the run with how it ended; nothing where it changed nothing.
  IoStatus End(RunEnd end, uint32_t changed);

  const RunStart& start() const { return start_; }

 private:
  // Puts the run's first bytes into the journal: appended where the
  // journal is whole and has room, else with the runs it keeps into a new
  // file renamed into place.
  IoStatus Begin(const std::string& first);

  Env& env_;
  RunStart start_;
  std::unique_ptr<File> file_;  // the journal, for appending
  bool begun_ = false;
  bool unsynced_ = false;  // bytes appended since the last sync
  std::string bytes_;      // the frame being made, kept for its capacity
  uint32_t entries_ = 0;   // written, for the end frame
};

// Keeps the journal that could not be read under the first free name of
// KELVOR.U01 ... KELVOR.U99, never over another file; *kept_as its name.
IoStatus KeepJournalAside(Env& env, std::string* kept_as);
// The names KeepJournalAside gives, 1 to 99.
std::string KeptAsideName(int n);

// "undo journal PATH: WHAT: REASON".
void ReportJournalFailed(Diagnostics& diag, const IoStatus& s,
                         const std::string& what);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_JOURNAL_WRITER_H_
