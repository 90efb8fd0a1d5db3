// The journal step of a walk over the user file in blocks: at a block's
// first change, the entries of every record of the rest of the block that
// is due go to the journal in one write; before each record is written,
// its fresh copy is held against its entry, and where the BBS changed the
// record since the block was read, its entry as it now stands is written
// first. So a record is never changed without its way back, and a block
// with changes costs one write more.
#ifndef KELVOR_JOURNAL_BLOCK_JOURNAL_H_
#define KELVOR_JOURNAL_BLOCK_JOURNAL_H_

#include <cstdint>
#include <span>
#include <vector>

#include "journal/journal_writer.h"
#include "userfile/user_file.h"

namespace kelvor {

class BlockJournal {
 public:
  explicit BlockJournal(JournalWriter& writer) : writer_(writer) {}

  // `want` is the entry of the record at `index` of `block`, made from
  // its copy read just now, about to be changed (the caller found it due
  // on that copy, so it is not tested again; its index is set here).
  // `plan(record, &entry)` says whether another record is due and fills
  // the entry's fields as they are and as they will be written (not its
  // index). A failure: the record must not be written.
  template <typename Plan>
  IoStatus Before(const UserBlock& block, int64_t index, JournalEntry want,
                  Plan&& plan) {
    want.index = static_cast<uint64_t>(index);
    const int64_t block_end =
        block.first_index + static_cast<int64_t>(block.records.size());
    if (index < planned_from_ || index >= planned_end_) {
      planned_.clear();
      planned_.push_back(want);
      const std::span<const UserRecord> rest =
          block.records.subspan(static_cast<size_t>(index - block.first_index));
      for (size_t i = 1; i < rest.size(); ++i) {
        JournalEntry e;
        if (!plan(rest[i], &e)) continue;
        e.index = static_cast<uint64_t>(index) + i;
        planned_.push_back(e);
      }
      planned_from_ = index;
      planned_end_ = block_end;
      next_ = 0;
      return WriteSynced(planned_);
    }
    while (next_ < planned_.size() && planned_[next_].index < want.index) {
      ++next_;
    }
    if (next_ < planned_.size() && SameEntry(planned_[next_], want)) {
      return IoStatus::Ok();
    }
    return WriteSynced(std::span<const JournalEntry>(&want, 1));
  }

 private:
  // On the disk before the records they cover are written.
  IoStatus WriteSynced(std::span<const JournalEntry> entries) {
    IoStatus s = writer_.Write(entries);
    return s.ok() ? writer_.Sync() : s;
  }

  JournalWriter& writer_;
  std::vector<JournalEntry> planned_;
  size_t next_ = 0;
  int64_t planned_from_ = -1;
  int64_t planned_end_ = -1;
};

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_BLOCK_JOURNAL_H_
