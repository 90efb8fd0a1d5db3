// The user file read front to back in blocks for a report: every whole
// record in turn, a trailing piece shorter than a record left out as the
// night leaves it out. Nothing is held but the block in hand.
#ifndef KELVOR_REPORT_USER_SCAN_H_
#define KELVOR_REPORT_USER_SCAN_H_

#include <cstdint>
#include <string>

#include "host/failure_text.h"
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
// first user the read was to deliver, and returns false.
template <typename Each>
bool ScanUsers(File& file, VerbContext& ctx, int64_t* count, Each&& each) {
  const BlocksRead read =
      ForBlocks(file, kScanRecordsPerBlock, [&each](const UserBlock& block) {
        // A report's whole cost beyond the read is this loop, run a million
        // times: a copy of the handler for the block keeps what it holds in
        // registers, and the block's figures in locals, since the handler's
        // stores might otherwise be taken to change them, and they would be
        // read again for every record.
        auto handle = each;
        const int64_t first = block.first_index;
        const UserRecord* const records = block.records.data();
        const size_t count = block.records.size();
        for (size_t i = 0; i < count; ++i) {
          handle(first + static_cast<int64_t>(i), records[i]);
        }
        return true;
      });
  if (!read.status.ok()) {
    ctx.diag->Report(
        FailureText(read.status, kUserFileName,
                    "read failed at user #" + Decimal(read.users + 1)));
    return false;
  }
  *count = read.users;
  return true;
}

}  // namespace kelvor

#endif  // KELVOR_REPORT_USER_SCAN_H_
