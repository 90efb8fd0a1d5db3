// The walk both modes make over the user file: every piece from the first
// byte to the end, a stop request honoured between two records, and the
// change of one record done on a fresh copy of it, so that a change the BBS
// made meanwhile is neither lost nor overwritten by a stale decision.
#ifndef KELVOR_USERFILE_USER_WALK_H_
#define KELVOR_USERFILE_USER_WALK_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "host/env.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace kelvor {

// What handling one record came to. kEnd: the record was handled, and the
// walk must end before the next one (the mode can no longer go on).
enum class RecordStep { kNext, kEnd, kReadFailed, kWriteFailed };

enum class WalkEnd { kDone, kEnded, kReadFailed, kWriteFailed, kStopped };

struct WalkResult {
  WalkResult(WalkEnd e = WalkEnd::kDone, int64_t user = 0, IoStatus s = {})
      : end(e), stopped_at_user(user), status(std::move(s)) {}

  WalkEnd end = WalkEnd::kDone;
  // For every end but kDone: the user (from 1) at which the walk stopped,
  // the one that failed or the first one not handled.
  int64_t stopped_at_user = 0;
  // Why the walk's own read of the file failed (kReadFailed); a failure in
  // the handler is the handler's to keep.
  IoStatus status;
};

// Walks `file` from its start. For every piece read, `handler.Piece(n)`
// (the progress bar counts every byte, a trailing piece included); for
// every whole record, `handler.Record(index, record)` with the 0-based
// index and the record as the block read holds it. A record to be changed
// is read afresh with ChangeRecord. Records that a read delivered whole
// before it failed are handed out before the failure is reported, at the
// first user the read did not deliver.
//
// A handler may also take records in bulk, where most of them only need
// looking at and none is changed: `handler.QuietRun(index, records, count,
// go_on)` gets the whole records of the block in hand not yet handed out
// (a block just read from its first record on), and handles as many of the
// leading ones as it can, each in full (its piece counted, the record
// handled). Before it begins any, it asks
// `go_on(k)` for the k it would handle, which answers how many of them it
// may begin before a stop request (Env::ChecksBeforeStop). It returns how
// many it handled; the walk hands the next one out as usual. A record is
// thus asked about exactly once either way.
template <typename Handler>
WalkResult WalkUserFile(Env& env, File& file, Handler& handler) {
  RecordReader reader(&file);
  int64_t index = 0;
  bool stop = false;
  auto go_on = [&env, &stop](size_t k) {
    const size_t may = env.ChecksBeforeStop(k);
    stop = may < k;
    return may;
  };
  constexpr bool kBulk = requires(const UserRecord* r) {
    handler.QuietRun(index, r, size_t{1}, go_on);
  };
  for (;;) {
    if constexpr (kBulk) {
      const UserRecord* run = nullptr;
      if (const size_t left = reader.WholeLeft(&run); left > 0) {
        const size_t done = handler.QuietRun(index, run, left, go_on);
        reader.Skip(done);
        index += static_cast<int64_t>(done);
        if (stop) return {WalkEnd::kStopped, index + 1};
      }
    }
    size_t n = kUserRecordSize;
    const UserRecord* record = reader.NextOfBlock();
    if (record == nullptr) {
      if (IoStatus s = reader.ReadNextRecord(&record, &n); !s.ok()) {
        return {WalkEnd::kReadFailed, index + 1, s};
      }
      if (n == 0) return {};
      // A block just read: its first record goes back, to be offered in
      // bulk with the rest of the block.
      if (kBulk && n == kUserRecordSize) {
        reader.GiveBack();
        continue;
      }
    }
    // Checked before the record is begun, so that a record is either
    // handled whole or not at all.
    if (n == kUserRecordSize && env.StopRequested()) {
      return {WalkEnd::kStopped, index + 1};
    }
    handler.Piece(n);
    // A trailing piece shorter than a record is not a user.
    if (n < kUserRecordSize) continue;
    switch (handler.Record(index, *record)) {
      case RecordStep::kNext:
        break;
      case RecordStep::kEnd:
        return {WalkEnd::kEnded, index + 2};
      case RecordStep::kReadFailed:
        return {WalkEnd::kReadFailed, index + 1};
      case RecordStep::kWriteFailed:
        return {WalkEnd::kWriteFailed, index + 1};
    }
    ++index;
  }
}

enum class ChangeResult { kChanged, kNoLongerDue, kReadFailed, kWriteFailed };

// Reads the record at `index` afresh into *record and, only when
// `still_due(*record)` holds for that copy, applies `change` to it and
// writes it back with a single write. The time between reading and writing
// is that of one record's read and write. A record the file no longer holds
// whole counts as a failed read: writing it would lengthen the file.
// *failure, where given, gets the failed call's status.
template <typename StillDue, typename Change>
ChangeResult ChangeRecord(File& file, int64_t index, UserRecord* record,
                          StillDue&& still_due, Change&& change,
                          IoStatus* failure = nullptr) {
  bool whole = false;
  IoStatus s = ReadRecordAt(file, index, record, &whole);
  if (!s.ok() || !whole) {
    if (failure != nullptr) {
      // The file was cut short meanwhile: the read found its end.
      *failure = s.ok()
                     ? IoStatus::Refused(
                           EIO, "the file no longer holds the whole record", {})
                     : s;
    }
    return ChangeResult::kReadFailed;
  }
  if (!still_due(static_cast<const UserRecord&>(*record))) {
    return ChangeResult::kNoLongerDue;
  }
  change(record);
  s = RewriteRecord(file, index, *record);
  if (!s.ok()) {
    if (failure != nullptr) *failure = s;
    return ChangeResult::kWriteFailed;
  }
  return ChangeResult::kChanged;
}

}  // namespace kelvor

#endif  // KELVOR_USERFILE_USER_WALK_H_
