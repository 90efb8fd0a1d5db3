/*
 * Turns byte reads of the user file into whole records found by index, keeping a shorter piece at
 * its end apart.
 */
#include "userfile/user_file.h"

#include <cstring>

namespace kelvor {

IoStatus OpenUserFile(Env& env, std::unique_ptr<File>* file) {
  return env.Open(kUserFileName, OpenMode::kReadWriteExisting, file);
}

// On failure *users stays 0; a length of 700 bytes gives 2 users, the last 70 bytes uncounted.
IoStatus UserCount(File& file, uint64_t* length, int64_t* users) {
  *length = 0;
  *users = 0;
  IoStatus s = file.Size(length);
  if (!s.ok()) return s;
  *users = static_cast<int64_t>(*length / kUserRecordSize);
  return s;
}

static_assert(sizeof(UserRecord) == kUserRecordSize,
              "a block of records must be the file's bytes as they lie");

// `buffer` must have room for at least one record. Where the file ends exactly with a full block,
// *last stays false until the next call, which reads nothing.
IoStatus ReadUserBlock(File& file, int64_t first_index,
                       std::span<UserRecord> buffer, UserBlock* block,
                       bool* last) {
  const size_t want = buffer.size() * kUserRecordSize;
  size_t got = 0;
  IoStatus s = file.ReadAt(RecordOffset(first_index),
                           buffer.data()->bytes.data(), want, &got);
  if (got > want) got = want;
  block->first_index = first_index;
  block->trailing_bytes = 0;
  if (!s.ok()) {
    // A read that got part of the way (a short count, then an error)
    // delivered whole records; a part of one behind them is not handed out.
    got -= got % kUserRecordSize;
    *last = true;
  } else if (got < want) {
    *last = true;
    // With room for 2 records (630 bytes), a read of 400 gives 1 record and 85 trailing bytes.
    block->trailing_bytes = got % kUserRecordSize;
  }
  block->records = buffer.first(got / kUserRecordSize);
  return s;
}

// A short read can still return ok, so *record is usable only when *whole is true.
IoStatus ReadRecordAt(File& file, int64_t index, UserRecord* record,
                      bool* whole) {
  size_t got = 0;
  IoStatus s = file.ReadAt(RecordOffset(index), record->bytes.data(),
                           kUserRecordSize, &got);
  *whole = s.ok() && got == kUserRecordSize;
  return s;
}

}  // namespace kelvor
