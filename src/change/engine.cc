#include "change/engine.h"

#include <utility>

namespace kelvor {

void MakeEntry(int64_t index, const UserRecord& r, JournalEntry* e) {
  e->index = static_cast<uint64_t>(index);
  SetEntryName(r, e);
}

void ApplyEntry(const JournalEntry& e, UserRecord* r) {
  if ((e.fields & kLevelField) != 0) SetSecurityLevel(r, e.new_level);
  if ((e.fields & kStampField) != 0) SetStamp(r, e.new_stamp);
}

void FileCandidates::Read(int64_t first_slot, CandidateBlock* b) {
  b->records.resize(kRecordsPerBlock);
  UserBlock block;
  bool last = false;
  const IoStatus s =
      ReadUserBlock(file_, first_slot, b->records, &block, &last);
  b->first_slot = first_slot;
  b->count = block.records.size();
  b->indices.clear();
  b->trailing_bytes = block.trailing_bytes;
  b->last = last;
  b->failed = s;
  b->failed_user = first_slot + static_cast<int64_t>(b->count) + 1;
}

EntryCandidates::EntryCandidates(File& file,
                                 std::span<const JournalEntry> entries)
    : file_(file),
      next_([entries, given = false](std::vector<JournalEntry>* piece) mutable {
        piece->clear();
        if (!given) piece->assign(entries.begin(), entries.end());
        given = true;
        return IoStatus::Ok();
      }) {}

void EntryCandidates::Read(int64_t first_slot, CandidateBlock* b) {
  b->records.resize(kRecordsPerBlock);
  b->first_slot = first_slot;
  b->count = 0;
  b->indices.clear();
  b->trailing_bytes = 0;
  b->failed = IoStatus::Ok();
  b->last = false;
  // The engine is done with every block but the ones it holds, fewer than
  // kMaxBatchBlocks behind this one.
  const int64_t keep_from =
      first_slot - static_cast<int64_t>(kMaxBatchBlocks * kRecordsPerBlock);
  while (window_first_ < keep_from && !window_.empty()) {
    window_.pop_front();
    ++window_first_;
  }
  const int64_t want = first_slot + static_cast<int64_t>(kRecordsPerBlock);
  while (!ended_ &&
         window_first_ + static_cast<int64_t>(window_.size()) < want) {
    if (IoStatus s = next_(&piece_); !s.ok()) {
      b->failed = std::move(s);
      b->failed_user = 0;  // no record of the file: the journal's read
      ended_ = true;
      break;
    }
    ended_ = piece_.empty();
    window_.insert(window_.end(), piece_.begin(), piece_.end());
  }
  const int64_t held = window_first_ + static_cast<int64_t>(window_.size());
  for (int64_t slot = first_slot; slot < held && b->count < kRecordsPerBlock;
       ++slot) {
    const int64_t index = static_cast<int64_t>(EntryAt(slot).index);
    bool whole = false;
    IoStatus s = ReadRecordAt(file_, index, &b->records[b->count], &whole);
    if (s.ok() && !whole) s = NoLongerWhole();
    if (!s.ok()) {
      b->failed = std::move(s);
      b->failed_user = index + 1;
      b->last = true;
      return;
    }
    b->indices.push_back(index);
    ++b->count;
  }
  b->last = !b->failed.ok() ||
            (ended_ && first_slot + static_cast<int64_t>(b->count) >= held);
}

void ChangeEngine::Hold(CandidateSource& source, size_t n) {
  while (held_.size() < n && !ended_) {
    CandidateBlock b;
    if (!spare_.empty()) {
      b = std::move(spare_.back());
      spare_.pop_back();
    }
    source.Read(next_slot_, &b);
    next_slot_ += static_cast<int64_t>(b.count);
    ended_ = b.last;
    held_.push_back(std::move(b));
  }
}

IoStatus ChangeEngine::WriteAndSync(std::span<const JournalEntry> entries) {
  if (journal_ == nullptr) {
    return IoStatus::Refused(EBADF, "a dry run writes no journal", {});
  }
  if (IoStatus s = journal_->Write(entries); !s.ok()) return s;
  return journal_->Sync();
}

IoStatus ChangeEngine::Cover(ChangeMode& mode, int64_t slot) {
  batch_.clear();
  batch_slots_.clear();
  batch_next_ = 0;
  covered_end_ = slot;
  for (size_t k = 0; k < held_.size() && k < batch_blocks_; ++k) {
    const CandidateBlock& b = held_[k];
    for (size_t i = static_cast<size_t>(k == 0 ? slot - b.first_slot : 0);
         i < b.count; ++i) {
      i += mode.Unwanted(
          std::span<const UserRecord>(b.records.data() + i, b.count - i));
      if (i == b.count) break;
      // Planned where the batch keeps it: an entry is some 150 bytes, made
      // and copied twice over for each change when planned aside.
      JournalEntry& plan = batch_.emplace_back();
      if (!mode.Plan(b.first_slot + static_cast<int64_t>(i), b.records[i],
                     &plan)) {
        batch_.pop_back();
        continue;
      }
      MakeEntry(b.IndexOf(i), b.records[i], &plan);
      batch_slots_.push_back(b.first_slot + static_cast<int64_t>(i));
    }
    covered_end_ = b.first_slot + static_cast<int64_t>(b.count);
  }
  if (batch_blocks_ < kMaxBatchBlocks) batch_blocks_ *= 2;
  return WriteAndSync(batch_);
}

const JournalEntry* ChangeEngine::BatchEntry(int64_t slot) {
  while (batch_next_ < batch_.size() && batch_slots_[batch_next_] < slot) {
    ++batch_next_;
  }
  return batch_next_ < batch_.size() && batch_slots_[batch_next_] == slot
             ? &batch_[batch_next_]
             : nullptr;
}

ChangeRun ChangeEngine::ChangeOne(ChangeMode& mode, int64_t slot, int64_t index,
                                  const UserRecord& seen,
                                  const JournalEntry* batched) {
  ChangeRun run;
  run.at_user = index + 1;
  bool whole = false;
  IoStatus s = ReadRecordAt(users_, index, &fresh_, &whole);
  // A read that succeeded and came back short found the file's end.
  if (s.ok() && !whole) s = NoLongerWhole();
  if (!s.ok()) {
    run.stop = ChangeStop::kReadFailed;
    run.status = std::move(s);
    return run;
  }
  // The BBS may have changed the record since its block was read: the
  // plan made again on this copy decides, and where it differs from the
  // batch's, its own entry goes to the journal first. A copy the same as
  // the block's is planned the same (the plan is pure), so the batch's
  // entry stands for it unasked: nearly every record of a night.
  const JournalEntry* entry = batched;
  if (entry == nullptr || fresh_.bytes != seen.bytes) {
    own_ = JournalEntry{};
    if (!mode.Plan(slot, fresh_, &own_)) {
      if (!mode.After(slot, fresh_, nullptr)) run.stop = ChangeStop::kEnded;
      return run;
    }
    MakeEntry(index, fresh_, &own_);
    if (entry == nullptr || !SameEntry(*entry, own_)) {
      if (s = WriteAndSync(std::span<const JournalEntry>(&own_, 1)); !s.ok()) {
        run.stop = ChangeStop::kJournalFailed;
        run.status = std::move(s);
        return run;
      }
    }
    entry = &own_;
  }
  // Written from the fresh copy itself, not from a copy of its 315 bytes
  // made for each change: the two fields an entry sets are put back after,
  // so that After is handed the record as it was read.
  const int16_t level = SecurityLevel(fresh_);
  const DateStamp stamp = GetStamp(fresh_);
  ApplyEntry(*entry, &fresh_);
  s = RewriteRecord(users_, index, fresh_);
  SetSecurityLevel(&fresh_, level);
  SetStamp(&fresh_, stamp);
  if (!s.ok()) {
    run.stop =
        IsNoLongerWhole(s) ? ChangeStop::kReadFailed : ChangeStop::kWriteFailed;
    run.status = std::move(s);
    return run;
  }
  ++changed_;
  if (!mode.After(slot, fresh_, entry)) run.stop = ChangeStop::kEnded;
  return run;
}

ChangeRun ChangeEngine::Run(CandidateSource& source, ChangeMode& mode) {
  auto ended = [this](ChangeStop stop, int64_t user, IoStatus s = {}) {
    ChangeRun r;
    r.stop = stop;
    r.at_user = user;
    r.status = std::move(s);
    r.changed = changed_;
    return r;
  };
  for (;;) {
    Hold(source, 1);
    if (held_.empty()) break;
    CandidateBlock& b = held_.front();
    for (size_t i = 0; i < b.count;) {
      const int64_t slot = b.first_slot + static_cast<int64_t>(i);
      const int64_t index = b.IndexOf(i);
      const std::span<const UserRecord> rest(b.records.data() + i, b.count - i);
      if (env_.StopRequested()) return ended(ChangeStop::kStopped, index + 1);
      if (const size_t run = mode.PassBy(slot, rest); run > 0) {
        i += run;
        continue;
      }
      mode.Before(slot, b.records[i]);
      // Within a batch, its entries say which of these copies the plan
      // wants: they were planned on them.
      const JournalEntry* batched = nullptr;
      bool wanted = false;
      if (slot < covered_end_) {
        batched = BatchEntry(slot);
        wanted = batched != nullptr;
      } else {
        JournalEntry plan;
        wanted = mode.Plan(slot, b.records[i], &plan);
      }
      if (!wanted) {
        if (!mode.After(slot, b.records[i], nullptr)) {
          return ended(ChangeStop::kEnded, index + 2);
        }
        ++i;
        continue;
      }
      if (slot >= covered_end_) {
        // No change without its way back: the batch's entries go to the
        // disk before its first record is written. `b` stays where it is:
        // blocks are only added behind it.
        Hold(source, batch_blocks_);
        if (IoStatus s = Cover(mode, slot); !s.ok()) {
          return ended(ChangeStop::kJournalFailed, index + 1, std::move(s));
        }
        batched = BatchEntry(slot);
      }
      ChangeRun one = ChangeOne(mode, slot, index, b.records[i], batched);
      if (one.stop == ChangeStop::kEnded) {
        return ended(ChangeStop::kEnded, index + 2);
      }
      if (one.stop != ChangeStop::kDone) {
        return ended(one.stop, one.at_user, std::move(one.status));
      }
      ++i;
    }
    CandidateBlock done = std::move(held_.front());
    held_.pop_front();
    mode.Trailing(done.trailing_bytes);
    if (!done.failed.ok()) {
      return ended(ChangeStop::kReadFailed, done.failed_user,
                   std::move(done.failed));
    }
    spare_.push_back(std::move(done));
  }
  return ended(ChangeStop::kDone, 0);
}

}  // namespace kelvor
