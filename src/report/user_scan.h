// The user file read front to back in blocks for a report: every whole
// record in turn, a trailing piece shorter than a record left out as the
// night leaves it out. Nothing is held but the block in hand.
#ifndef KELVOR_REPORT_USER_SCAN_H_
#define KELVOR_REPORT_USER_SCAN_H_

#include <cstdint>
#include <string>

#include "report/report.h"
#include "userfile/user_file.h"

namespace kelvor {

// Records read at a time: 131,040 bytes, as much as cat reads. The block
// the kernel copies from and the block it fills then both stay in the
// core's cache for the scan that follows, which the night's 256 KiB do not
// (levels of 1M users measured 1 ms slower with them).
constexpr size_t kScanRecordsPerBlock = 416;

// Calls `each(index, record)` for every whole record (index from 0) and
// sets *count to the number of them. On a failed read notes it, naming the
// first user the read was to deliver, and returns false. `each` is copied
// for every block, so what it changes must lie behind a reference.
template <typename Each>
bool ScanUsers(File& file, ReportContext& ctx, int64_t* count, Each&& each) {
  RecordReader reader(&file, kScanRecordsPerBlock);
  int64_t index = 0;
  for (;;) {
    // The rest of the block in hand at once, as a plain array: a report's
    // whole cost beyond the read is this loop, run a million times, and a
    // handler copied in keeps what it holds in registers.
    const UserRecord* run = nullptr;
    if (const size_t left = reader.WholeLeft(&run); left != 0) {
      auto handle = each;
      for (size_t i = 0; i < left; ++i) {
        handle(index + static_cast<int64_t>(i), run[i]);
      }
      reader.Skip(left);
      index += static_cast<int64_t>(left);
    }
    const UserRecord* record = nullptr;
    size_t n = 0;
    if (const IoStatus read = reader.ReadNextRecord(&record, &n); !read.ok()) {
      ctx.env->ReportError(ReadError(
          read, kUserFileName, "read failed at user #" + Decimal(index + 1)));
      return false;
    }
    if (n == 0) {
      *count = index;
      return true;
    }
    if (n < kUserRecordSize) continue;
    each(index, *record);
    ++index;
  }
}

}  // namespace kelvor

#endif  // KELVOR_REPORT_USER_SCAN_H_
