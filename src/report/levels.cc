// levels: one row per security level present in the user file, in level
// order, with the counts and the range of subscription dates.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "report/report_verbs.h"
#include "report/user_scan.h"

namespace kelvor {
namespace {

// 16 bytes, so that the 65536 slots take 1 MiB and stay in the cache: a
// file of more than four thousand million users (1.2 TiB) is not one a BBS
// keeps.
struct LevelCount {
  uint32_t users = 0;
  uint32_t with_date = 0;
  // Stamps compared as date word then time word, both as stored: the
  // packing puts the year before the month before the day.
  uint32_t oldest = UINT32_MAX;
  uint32_t newest = 0;
};

DateStamp Unpacked(uint32_t key) {
  return DateStamp{static_cast<uint16_t>(key & 0xFFFF),
                   static_cast<uint16_t>(key >> 16)};
}

}  // namespace

int LevelsReport(const ReportRequest& r, ReportContext& ctx) {
  std::unique_ptr<File> users;
  if (!OpenUsersReadOnly(ctx, &users)) return kReportFailed;
  // A slot for each level present, found through a table of all 65536:
  // the counting costs an index, and the memory is bounded whatever the
  // file's size. The table holds slot numbers, not the slots themselves, so
  // that a file of thousands of scattered levels touches a few pages, not
  // a megabyte's worth (each first touch of a page costs a fault).
  std::vector<uint16_t> slot_of(65536);
  std::vector<bool> seen(65536);
  std::vector<LevelCount> counts;
  counts.reserve(256);
  int64_t total = 0;
  if (!ScanUsers(*users, ctx, [&](int64_t, const UserRecord& record) {
        ++total;
        const uint16_t level =
            static_cast<uint16_t>(SecurityLevel(record)) ^ 0x8000u;
        if (!seen[level]) {
          seen[level] = true;
          slot_of[level] = static_cast<uint16_t>(counts.size());
          counts.emplace_back();
        }
        LevelCount& c = counts[slot_of[level]];
        ++c.users;
        // Without branches: whether a stamp has a date is as good as random
        // from one user to the next.
        const DateStamp stamp = GetStamp(record);
        const bool dated = stamp.HasDate();
        c.with_date += dated ? 1 : 0;
        const uint32_t key = (uint32_t{stamp.date} << 16) | stamp.time;
        c.oldest = std::min(c.oldest, dated ? key : UINT32_MAX);
        c.newest = std::max(c.newest, dated ? key : 0u);
      })) {
    return kReportFailed;
  }

  Output& out = *ctx.out;
  if (r.format == Format::kTable) {
    out.Put(TableLine()
                .Right("LEVEL", 6)
                .Right("USERS", 9)
                .Right("WITH DATE", 9)
                .Right("WITHOUT DATE", 12)
                .Left("OLDEST", 19)
                .Last("NEWEST")
                .Done());
  } else if (r.format == Format::kTsv) {
    out.Put("level\tusers\twith_date\twithout_date\toldest\tnewest\n");
  } else {
    out.Put("{\"rows\":[");
  }
  int64_t levels = 0;
  // In level order: table entry i is level i - 32768.
  for (size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) continue;
    const LevelCount& c = counts[slot_of[i]];
    const int level = static_cast<int>(i) - 32768;
    const std::string oldest =
        c.with_date > 0 ? StampText(Unpacked(c.oldest)) : "";
    const std::string newest =
        c.with_date > 0 ? StampText(Unpacked(c.newest)) : "";
    switch (r.format) {
      case Format::kTable:
        out.Put(TableLine()
                    .Right(level, 6)
                    .Right(c.users, 9)
                    .Right(c.with_date, 9)
                    .Right(c.users - c.with_date, 12)
                    .Left(oldest.empty() ? "none" : oldest, 19)
                    .Last(newest.empty() ? "none" : newest)
                    .Done());
        break;
      case Format::kTsv:
        out.Put(TsvLine()
                    .Field(level)
                    .Field(c.users)
                    .Field(c.with_date)
                    .Field(c.users - c.with_date)
                    .Field(oldest)
                    .Field(newest)
                    .Done());
        break;
      case Format::kJson:
        out.Put(levels == 0 ? "\n" : ",\n");
        out.Put(JsonRow()
                    .Number("level", level)
                    .Number("users", c.users)
                    .Number("with_date", c.with_date)
                    .Number("without_date", c.users - c.with_date)
                    .TextOrNull("oldest", oldest)
                    .TextOrNull("newest", newest)
                    .Done());
        break;
    }
    ++levels;
  }
  if (r.format == Format::kTable) {
    char line[96];
    std::snprintf(line, sizeof line, "\n%lld users in the file, %lld %s.\n",
                  static_cast<long long>(total), static_cast<long long>(levels),
                  levels == 1 ? "level" : "levels");
    out.Put(line);
  } else if (r.format == Format::kJson) {
    out.Put(levels == 0 ? "]" : "\n]");
    out.Put(",\"summary\":");
    out.Put(JsonRow()
                .Number("users_in_file", total)
                .Number("levels", levels)
                .Done());
    out.Put("}\n");
  }
  return kReportOk;
}

}  // namespace kelvor
