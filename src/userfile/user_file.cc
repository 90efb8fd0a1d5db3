/*
 * Walks the user file front to back through a block buffer, and reads or rewrites single records
 * by index. The reader's inline calls hand out records without touching the file; ReadNextPiece
 * fetches the next block once one is used up. RewriteRecord goes straight to the file, so a block
 * already in hand keeps the bytes it was read with.
 */
#include "userfile/user_file.h"

#include <cstring>

namespace kelvor {

IoStatus OpenUserFile(Env& env, std::unique_ptr<File>* file) {
  return env.Open(kUserFileName, OpenMode::kReadWriteExisting, file);
}

// A trailing part of a record is not counted: 700 bytes give 2 users, with 70 bytes over.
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

// A block of no records would ask for 0 bytes, and the empty answer would pass for the end of the
// file.
RecordReader::RecordReader(File* file, size_t records_per_block)
    : file_(file), block_(records_per_block == 0 ? 1 : records_per_block) {}

IoStatus RecordReader::ReadNextPiece(const UserRecord** piece, size_t* n) {
  *n = 0;
  if (next_ == whole_ && rest_ == 0 && !at_end_) {
    const size_t want = block_.size() * kUserRecordSize;
    size_t got = 0;
    IoStatus s =
        file_->ReadAt(offset_, block_.data()->bytes.data(), want, &got);
    if (got > want) got = want;
    if (!s.ok()) {
      // A read that got part of the way (a short count, then an error)
      // delivered whole records that are handled before the failure is.
      failure_ = s;
      got -= got % kUserRecordSize;
      at_end_ = true;
    }
    offset_ += got;
    next_ = 0;
    whole_ = got / kUserRecordSize;
    rest_ = got % kUserRecordSize;
    // A short count comes only at the end of the file.
    if (got < want) at_end_ = true;
  }
  if (next_ < whole_) {
    *piece = &block_[next_++];
    *n = kUserRecordSize;
  } else if (rest_ != 0) {
    *piece = &block_[next_];
    *n = rest_;
    // Cleared so that the next call finds nothing left and returns *n as 0.
    rest_ = 0;
  } else if (!failure_.ok()) {
    return failure_;
  }
  return IoStatus::Ok();
}

IoStatus ReadRecordAt(File& file, int64_t index, UserRecord* record,
                      bool* whole) {
  size_t got = 0;
  // A file that ends inside the record gives an ok status with *whole false.
  IoStatus s = file.ReadAt(RecordOffset(index), record->bytes.data(),
                           kUserRecordSize, &got);
  *whole = s.ok() && got == kUserRecordSize;
  return s;
}

IoStatus RewriteRecord(File& file, int64_t index, const UserRecord& record) {
  return file.WriteAt(RecordOffset(index), record.bytes.data(),
                      kUserRecordSize);
}

}  // namespace kelvor
