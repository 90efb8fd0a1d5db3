// The BBS's user file, "SFUSERS.DAT": opened for reading and writing without
// locks (the BBS keeps it open meanwhile), read front to back in large
// blocks, and rewritten one record at a time in place.
#ifndef KELVOR_USERFILE_USER_FILE_H_
#define KELVOR_USERFILE_USER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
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

// Where the change engine reads blocks of the file into: a page-aligned
// start, since the kernel copies a large read faster to an aligned place
// (the heavy night of the bench ran 0.98-0.995x the time of a malloc'd
// buffer, which starts 16 bytes into its page, in four side-by-side runs;
// the quiet night 0.98x). The reports' smaller blocks gained nothing
// (0.99-1.01x) and keep a plain vector.
template <typename T>
struct PageAligned {
  using value_type = T;
  static constexpr std::align_val_t kAlign{4096};
  PageAligned() = default;
  template <typename U>
  PageAligned(const PageAligned<U>&) {}
  T* allocate(size_t n) {
    return static_cast<T*>(::operator new(n * sizeof(T), kAlign));
  }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
  template <typename U>
  bool operator==(const PageAligned<U>&) const {
    return true;
  }
};
using RecordBuffer = std::vector<UserRecord, PageAligned<UserRecord>>;

// A block of the file as one read delivered it: its whole records where
// they lie, the 0-based index of the first, and the bytes of a trailing
// piece shorter than a record behind them (only in the file's last block;
// not a user, but bytes a progress bar counts).
struct UserBlock {
  int64_t first_index = 0;
  std::span<const UserRecord> records;
  size_t trailing_bytes = 0;
};

// How reading the file block by block ended.
struct BlocksRead {
  IoStatus status;       // the read that failed; ok at the end of the file
  int64_t users = 0;     // whole records handed out
  bool stopped = false;  // the caller's `each` asked to stop
};

// Reads `records_per_block` records into `buffer` from the record at
// `first_index` on: *block says what was read. Fails as the read failed,
// *block then holding the whole records delivered before it did; *last is
// set at the file's end (a short count comes only there) or on failure.
IoStatus ReadUserBlock(File& file, int64_t first_index,
                       std::span<UserRecord> buffer, UserBlock* block,
                       bool* last);

// Reads the file from its first byte on, `records_per_block` records at a
// time, and calls `each(block)` (a const UserBlock&) for every block read,
// a block a failed read delivered in part among them: its whole records are
// the file's as much as any others. `each` returns false to stop. Nothing
// is held but the block in hand.
template <typename Each>
BlocksRead ForBlocks(File& file, size_t records_per_block, Each&& each) {
  std::vector<UserRecord> buffer(records_per_block == 0 ? 1
                                                        : records_per_block);
  BlocksRead read;
  for (bool last = false; !last;) {
    UserBlock block;
    read.status = ReadUserBlock(file, read.users, buffer, &block, &last);
    if (block.records.empty() && block.trailing_bytes == 0) break;
    if (!each(static_cast<const UserBlock&>(block))) {
      read.stopped = true;
      break;
    }
    read.users += static_cast<int64_t>(block.records.size());
  }
  return read;
}

// Reads the record at `index` afresh. *whole is false when the file no
// longer holds all of it.
IoStatus ReadRecordAt(File& file, int64_t index, UserRecord* record,
                      bool* whole);

// Writes the 315 bytes of `record` over the record at `index` with a store
// that cannot lengthen the file (File::WriteInPlace): where another program
// cut the file before that record's end, nothing lands past the end and it
// fails with NoLongerWhole().
inline IoStatus RewriteRecord(File& file, int64_t index,
                              const UserRecord& record) {
  return file.WriteInPlace(RecordOffset(index), record.bytes.data(),
                           kUserRecordSize);
}

}  // namespace kelvor

#endif  // KELVOR_USERFILE_USER_FILE_H_
