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

// Calls `each(index, record)` for every whole record (index from 0). On a
// failed read notes it, naming the first user the read was to
// deliver, and returns false.
template <typename Each>
bool ScanUsers(File& file, ReportContext& ctx, Each&& each) {
  RecordReader reader(&file);
  int64_t index = 0;
  for (;;) {
    const UserRecord* record = nullptr;
    size_t n = 0;
    if (const IoStatus read = reader.ReadNextRecord(&record, &n); !read.ok()) {
      ctx.env->ReportError(ReadError(
          read, kUserFileName, "read failed at user #" + Decimal(index + 1)));
      return false;
    }
    if (n == 0) return true;
    if (n < kUserRecordSize) continue;
    each(index, *record);
    ++index;
  }
}

}  // namespace kelvor

#endif  // KELVOR_REPORT_USER_SCAN_H_
