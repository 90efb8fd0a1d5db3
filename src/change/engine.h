// The one way records of the user file are changed, by the night, the
// utility and a restore alike. A mode says only what it alone knows: what
// it would make of a record (a plan from the record to its journal entry)
// and what it shows and logs. The engine does the rest, the same for all:
// it reads the records in blocks, writes the entries of a batch of them to
// the journal and syncs it before the first of those records is written,
// reads each record afresh just before its change and plans it again on
// that copy, writes it with a store that cannot lengthen the file, honours
// a stop between two records, and says how and at which user the run
// ended.
#ifndef KELVOR_CHANGE_ENGINE_H_
#define KELVOR_CHANGE_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "host/env.h"
#include "journal/journal_format.h"
#include "journal/journal_writer.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace kelvor {

// What a mode gives the engine. A candidate is a record the engine hands
// the mode, numbered from 0 in walk order (`slot`): for a walk of the file
// the slot is the record's index; for a restore, the entry's place in its
// run.
class ChangeMode {
 public:
  virtual ~ChangeMode() = default;
  // The pure plan: whether the mode would change `r`, the candidate at
  // `slot`, and into what (*e's fields as they are and as they would be
  // written; its index is the engine's). Asked of a copy from a block and
  // again of the copy read just before the change.
  virtual bool Plan(int64_t slot, const UserRecord& r,
                    JournalEntry* e) const = 0;
  // How many of the leading `records` the plan would surely leave alone: a
  // quick look, so that a batch's entries are planned over a few megabytes
  // of the file without asking Plan of every record. 0 when it cannot
  // tell.
  virtual size_t Unwanted(std::span<const UserRecord> records) const {
    (void)records;
    return 0;
  }
  // How many of `records` (the candidates from `first_slot` on, none of
  // them planned yet) the mode passes by at once, shown as one step: 0 for
  // the first to be taken alone. None of them may be one it would change.
  virtual size_t PassBy(int64_t first_slot,
                        std::span<const UserRecord> records) {
    (void)first_slot;
    (void)records;
    return 0;
  }
  // A candidate taken alone, as its block holds it, before anything is
  // done with it.
  virtual void Before(int64_t slot, const UserRecord& seen) {
    (void)slot;
    (void)seen;
  }
  // How it went: `written` with `fresh` the copy read just before the
  // change (as it was) and `entry` what was written; else `fresh` is the
  // copy that was not changed and `entry` null. Returns false where no
  // further record may be changed (its log line could not be written).
  virtual bool After(int64_t slot, const UserRecord& fresh,
                     const JournalEntry* entry) = 0;
  // The bytes of a piece shorter than a record at the file's end.
  virtual void Trailing(size_t bytes) { (void)bytes; }
};

// How a run of the engine ended.
enum class ChangeStop {
  kDone,
  kEnded,          // the mode could not go on (After returned false)
  kReadFailed,     // a read failed, or the file no longer held the record
  kWriteFailed,    // a record write failed
  kJournalFailed,  // the entries could not be written or synced
  kStopped,        // a stop was asked for
};

struct ChangeRun {
  ChangeStop stop = ChangeStop::kDone;
  // For every end but kDone: the user (from 1) at which it stopped, the
  // one that failed or the first one not handled.
  int64_t at_user = 0;
  IoStatus status;   // the failed call's, or why the record was not whole
  long changed = 0;  // records written
};

// Completes the mode's plan *e (its fields as they are and as they would be
// written) into the entry the engine writes for the record at `index`: its
// index, and the name from the copy `r` it was planned on. Every entry is
// made here.
void MakeEntry(int64_t index, const UserRecord& r, JournalEntry* e);
// The entry's fields, as written, put into *r.
void ApplyEntry(const JournalEntry& e, UserRecord* r);

// Candidates as one read delivered them.
struct CandidateBlock {
  int64_t first_slot = 0;
  RecordBuffer records;  // the buffer; `count` of them hold
  size_t count = 0;
  std::vector<int64_t> indices;  // each one's record index; empty: its slot
  size_t trailing_bytes = 0;
  bool last = false;        // nothing comes after it
  IoStatus failed;          // the read after its candidates failed
  int64_t failed_user = 0;  // the first user that read was to deliver
  int64_t IndexOf(size_t i) const {
    return indices.empty() ? first_slot + static_cast<int64_t>(i) : indices[i];
  }
};

// Where candidates come from.
class CandidateSource {
 public:
  virtual ~CandidateSource() = default;
  // Fills *b with the candidates from `first_slot` on; b->last at the end.
  virtual void Read(int64_t first_slot, CandidateBlock* b) = 0;
};

// The whole user file, from its first record, kRecordsPerBlock at a time.
class FileCandidates : public CandidateSource {
 public:
  explicit FileCandidates(File& file) : file_(file) {}
  void Read(int64_t first_slot, CandidateBlock* b) override;

 private:
  File& file_;
};

// The next piece of a run's entries put in place of *piece; none at the
// run's end.
using NextEntries = std::function<IoStatus(std::vector<JournalEntry>* piece)>;

// The records a run's entries name, in the entries' order, the entries
// taken a piece at a time: a restore of a million-user night holds the
// entries of the blocks in hand, not the run's.
class EntryCandidates : public CandidateSource {
 public:
  EntryCandidates(File& file, NextEntries next)
      : file_(file), next_(std::move(next)) {}
  // All of them at once.
  EntryCandidates(File& file, std::span<const JournalEntry> entries);
  void Read(int64_t first_slot, CandidateBlock* b) override;
  // The entry of the candidate at `slot`, one of a block read and not yet
  // done with (the engine holds no more than kMaxBatchBlocks of them).
  const JournalEntry& EntryAt(int64_t slot) const {
    return window_[static_cast<size_t>(slot - window_first_)];
  }

 private:
  File& file_;
  NextEntries next_;
  std::deque<JournalEntry> window_;  // from the slot window_first_ on
  int64_t window_first_ = 0;
  bool ended_ = false;  // next_ gave its last
  std::vector<JournalEntry> piece_;
};

// Blocks held for a batch: its entries are planned over as many blocks,
// doubling from one at every batch up to this, so that a night syncs the
// journal once for each few megabytes of the file, not once a block.
constexpr size_t kMaxBatchBlocks = 4;

class ChangeEngine {
 public:
  // `journal` null: a run that changes nothing (a dry run); the mode's
  // plan should then want nothing. Each record is read afresh into
  // *buffer.
  ChangeEngine(Env& env, File& users, JournalWriter* journal,
               UserRecord* buffer)
      : env_(env), users_(users), journal_(journal), fresh_(*buffer) {}

  ChangeRun Run(CandidateSource& source, ChangeMode& mode);

 private:
  // Reads blocks until `n` are held or the source ends.
  void Hold(CandidateSource& source, size_t n);
  // The entries of every candidate from `slot` in held_[0] to the end of
  // the batch's blocks, written and synced.
  IoStatus Cover(ChangeMode& mode, int64_t slot);
  // The batch's entry for the candidate at `slot`, null where the batch
  // holds none. Asked in slot order.
  const JournalEntry* BatchEntry(int64_t slot);
  IoStatus WriteAndSync(std::span<const JournalEntry> entries);
  // The handshake of one record: fresh read, plan again, entry, write.
  // `seen` is its copy from the block, `batched` the batch's entry for it.
  ChangeRun ChangeOne(ChangeMode& mode, int64_t slot, int64_t index,
                      const UserRecord& seen, const JournalEntry* batched);

  Env& env_;
  File& users_;
  JournalWriter* journal_;
  std::deque<CandidateBlock> held_;
  std::vector<CandidateBlock> spare_;  // buffers kept for their capacity
  int64_t next_slot_ = 0;              // of the next block to read
  bool ended_ = false;                 // the source said its last
  size_t batch_blocks_ = 1;            // of the next batch
  std::vector<JournalEntry> batch_;    // the batch's entries, by slot
  std::vector<int64_t> batch_slots_;
  size_t batch_next_ = 0;
  int64_t covered_end_ = 0;  // the slot after the batch's last
  UserRecord& fresh_;
  // The entry planned on a fresh copy that is not its block's, or of a
  // record the batch has none for.
  JournalEntry own_;
  long changed_ = 0;
};

}  // namespace kelvor

#endif  // KELVOR_CHANGE_ENGINE_H_
