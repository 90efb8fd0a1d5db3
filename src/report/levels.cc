// levels: one row per security level present in the user file, in level
// order, with the counts and the range of subscription dates.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "report/report_verbs.h"
#include "report/user_scan.h"

namespace kelvor {
namespace {

using Json = nlohmann::ordered_json;

struct LevelCount {
  int64_t users = 0;
  int64_t with_date = 0;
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
  // One slot for each of the 65536 levels: the counting costs an index, and
  // the memory is the same for ten users as for ten million.
  std::vector<LevelCount> counts(65536);
  int64_t total = 0;
  if (!ScanUsers(*users, ctx, [&](int64_t, const UserRecord& record) {
        ++total;
        LevelCount& c =
            counts[static_cast<uint16_t>(SecurityLevel(record)) ^ 0x8000u];
        ++c.users;
        const DateStamp stamp = GetStamp(record);
        if (!stamp.HasDate()) return;
        ++c.with_date;
        const uint32_t key = (uint32_t{stamp.date} << 16) | stamp.time;
        if (key < c.oldest) c.oldest = key;
        if (key > c.newest) c.newest = key;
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
  // The slots run from -32768 up: slot i holds level i - 32768.
  for (size_t i = 0; i < counts.size(); ++i) {
    const LevelCount& c = counts[i];
    if (c.users == 0) continue;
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
      case Format::kJson: {
        Json j;
        j["level"] = level;
        j["users"] = c.users;
        j["with_date"] = c.with_date;
        j["without_date"] = c.users - c.with_date;
        j["oldest"] = oldest.empty() ? Json() : Json(oldest);
        j["newest"] = newest.empty() ? Json() : Json(newest);
        out.Put(levels == 0 ? "\n" : ",\n");
        out.Put(j.dump());
        break;
      }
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
    Json summary;
    summary["users_in_file"] = total;
    summary["levels"] = levels;
    out.Put(levels == 0 ? "]" : "\n]");
    out.Put(",\"summary\":" + summary.dump() + "}\n");
  }
  return kReportOk;
}

}  // namespace kelvor
