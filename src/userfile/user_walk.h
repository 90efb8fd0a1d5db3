// The walk both modes make over the user file: every piece from the first
// byte to the end, a stop request honoured between two records, and the
// change of one record done on a fresh copy of it, so that a change the BBS
// made meanwhile is neither lost nor overwritten by a stale decision.
#ifndef KELVOR_USERFILE_USER_WALK_H_
#define KELVOR_USERFILE_USER_WALK_H_

#include <cstddef>
#include <cstdint>
#include <span>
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

// Handles `records` (the user at `first_index` first) one at a time with
// `handle(index, record)`, which returns a RecordStep. The stop request is
// asked about before each, so that a record is either handled whole or not
// begun.
template <typename Handle>
WalkResult HandleOneByOne(Env& env, int64_t first_index,
                          std::span<const UserRecord> records,
                          Handle&& handle) {
  for (size_t i = 0; i < records.size(); ++i) {
    const int64_t index = first_index + static_cast<int64_t>(i);
    if (env.StopRequested()) return {WalkEnd::kStopped, index + 1};
    switch (handle(index, records[i])) {
      case RecordStep::kNext:
        break;
      case RecordStep::kEnd:
        return {WalkEnd::kEnded, index + 2};
      case RecordStep::kReadFailed:
        return {WalkEnd::kReadFailed, index + 1};
      case RecordStep::kWriteFailed:
        return {WalkEnd::kWriteFailed, index + 1};
    }
  }
  return {};
}

// Walks `file` from its start: `handler.Block(block)` (a const UserBlock&)
// handles the records of every block in order, counts its trailing piece
// where it counts bytes, and returns how the walk goes on (kDone: on to the
// next block). A handler that takes records one at a time does so with
// HandleOneByOne; one that shows a run of records at once asks about a stop
// once before the run. A read that fails ends the walk at the first user it
// did not deliver, once the records it did deliver are handled.
template <typename Handler>
WalkResult WalkUserFile(File& file, Handler& handler) {
  WalkResult result;
  const BlocksRead read =
      ForBlocks(file, kRecordsPerBlock, [&](const UserBlock& block) {
        result = handler.Block(block);
        return result.end == WalkEnd::kDone;
      });
  if (read.stopped) return result;
  if (!read.status.ok()) {
    return {WalkEnd::kReadFailed, read.users + 1, read.status};
  }
  return {};
}

enum class ChangeResult { kChanged, kNoLongerDue, kReadFailed, kWriteFailed };

// Reads the record at `index` afresh into *record and, only when
// `still_due(*record)` holds for that copy, applies `change` to it and
// writes it back with a single write. The time between reading and writing
// is that of one record's read and write. A record the file no longer holds
// whole, found by the read or just before the write, counts as a failed
// read: writing it would lengthen the file. *failure, where given, gets the
// failed call's status, or why the record was not whole.
template <typename StillDue, typename Change>
ChangeResult ChangeRecord(File& file, int64_t index, UserRecord* record,
                          StillDue&& still_due, Change&& change,
                          IoStatus* failure = nullptr) {
  bool whole = false;
  IoStatus s = ReadRecordAt(file, index, record, &whole);
  // A read that succeeded and came back short found the file's end.
  if (s.ok() && !whole) s = NoLongerWhole();
  if (!s.ok()) {
    if (failure != nullptr) *failure = s;
    return ChangeResult::kReadFailed;
  }
  if (!still_due(static_cast<const UserRecord&>(*record))) {
    return ChangeResult::kNoLongerDue;
  }
  change(record);
  bool refused = false;
  s = RewriteRecord(file, index, *record, &refused);
  if (!s.ok()) {
    if (failure != nullptr) *failure = s;
    return refused ? ChangeResult::kReadFailed : ChangeResult::kWriteFailed;
  }
  return ChangeResult::kChanged;
}

}  // namespace kelvor

#endif  // KELVOR_USERFILE_USER_WALK_H_
