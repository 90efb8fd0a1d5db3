// The BBS's user file, "SFUSERS.DAT": opened for reading and writing without
// locks (the BBS keeps it open meanwhile), read front to back in large
// blocks, and rewritten one record at a time in place.
#ifndef KELVOR_USERFILE_USER_FILE_H_
#define KELVOR_USERFILE_USER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/env.h"
#include "userfile/user_record.h"

namespace kelvor {

constexpr const char kUserFileName[] = "SFUSERS.DAT";

// Records fetched by one read: about 256 KiB, so that a night's walk costs
// a system call per thousand users, not one per user.
constexpr size_t kRecordsPerBlock = 832;

// The file opened for reading and writing; never created or truncated.
IoStatus OpenUserFile(Env& env, std::unique_ptr<File>* file);

// The file's length in bytes and the number of whole records in it.
IoStatus UserCount(File& file, uint64_t* length, int64_t* users);

// Byte offset of the record with 0-based `index`. Worked in 64 bits: a file
// past 4 GiB would otherwise have a later record rewritten over an earlier
// one.
inline uint64_t RecordOffset(int64_t index) {
  return static_cast<uint64_t>(index) * kUserRecordSize;
}

// Reads the file from its first byte on, a block at a time, and hands out
// the records where they lie in the block.
class RecordReader {
 public:
  explicit RecordReader(File* file,
                        size_t records_per_block = kRecordsPerBlock);

  // The next piece of the file: *piece points at it until the next call.
  // *n is kUserRecordSize for a whole record, less for a trailing piece
  // shorter than a record (only the front *n bytes of **piece are the
  // file's), 0 at the end of the file. A failed read is reported as such,
  // never as the end, and only after the whole records it delivered before
  // it failed: they are the file's as much as any others. A trailing part
  // of a record that the failed read delivered is not handed out.
  IoStatus ReadNextRecord(const UserRecord** piece, size_t* n) {
    if (const UserRecord* record = NextOfBlock()) {
      *piece = record;
      *n = kUserRecordSize;
      return IoStatus::Ok();
    }
    return ReadNextPiece(piece, n);
  }

  // The next whole record of the block in hand, where it lies, or nullptr
  // once the block is used up and ReadNextRecord must read on. Inline and
  // without a status: a walk asks for it for nearly every record.
  const UserRecord* NextOfBlock() {
    return next_ < whole_ ? &block_[next_++] : nullptr;
  }

  // The whole records of the block in hand that are not handed out yet:
  // how many, and *first where they begin. Skip(k) hands out the first k of
  // them at once.
  size_t WholeLeft(const UserRecord** first) const {
    *first = block_.data() + next_;
    return whole_ - next_;
  }
  void Skip(size_t k) { next_ += k; }
  // Takes back the whole record handed out last, to be handed out again.
  void GiveBack() { --next_; }

 private:
  IoStatus ReadNextPiece(const UserRecord** piece, size_t* n);

  File* file_;
  std::vector<UserRecord> block_;
  size_t next_ = 0;      // next record of block_ to hand out
  size_t whole_ = 0;     // whole records held in block_
  size_t rest_ = 0;      // bytes of a trailing piece behind them
  uint64_t offset_ = 0;  // file offset of the next block
  bool at_end_ = false;  // nothing more is to be read
  IoStatus failure_;     // the read that failed, once block_ is handed out
};

// Reads the record at `index` afresh. *whole is false when the file no
// longer holds all of it.
IoStatus ReadRecordAt(File& file, int64_t index, UserRecord* record,
                      bool* whole);

// Writes the 315 bytes of `record` over the record at `index`.
IoStatus RewriteRecord(File& file, int64_t index, const UserRecord& record);

}  // namespace kelvor

#endif  // KELVOR_USERFILE_USER_FILE_H_
