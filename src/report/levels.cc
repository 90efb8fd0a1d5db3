// levels: one row per security level present in the user file, in level
// order, with the counts and the range of subscription dates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "report/report_verbs.h"
#include "report/user_scan.h"

namespace kelvor {
namespace {

// 16 bytes: the 65536 of them take 1 MiB, of which a file touches the
// pages its levels lie on. A file of more than four thousand million users
// (1.2 TiB) is not one a BBS keeps.
struct LevelCount {
  uint32_t users = 0;
  uint32_t with_date = 0;
  // Stamps compared as date word then time word, both as stored: the
  // packing puts the year before the month before the day. The oldest is
  // kept as its complement, so that a slot of zero bytes stands for a
  // level with no date yet.
  uint32_t oldest_complement = 0;
  uint32_t newest = 0;
};

DateStamp Unpacked(uint32_t key) {
  return DateStamp{static_cast<uint16_t>(key & 0xFFFF),
                   static_cast<uint16_t>(key >> 16)};
}

struct FreeCounts {
  void operator()(LevelCount* counts) const { std::free(counts); }
};

}  // namespace

int LevelsReport(const ReportRequest& r, ReportContext& ctx) {
  std::unique_ptr<File> users;
  if (!OpenUsersReadOnly(ctx, &users)) return kReportFailed;
  // A slot for every level, at the level's bits (sign bit flipped, so
  // that the slots lie in level order): counting a user costs an index,
  // and the memory is bounded whatever the file's size. Taken zeroed from
  // the system, so that only the pages a file's levels lie on are ever
  // touched; a bit for each level seen, to find them again without reading
  // the rest.
  std::unique_ptr<LevelCount[], FreeCounts> counts(
      static_cast<LevelCount*>(std::calloc(65536, sizeof(LevelCount))));
  if (counts == nullptr) std::abort();  // as a failed new would
  uint64_t seen[65536 / 64] = {};
  int64_t total = 0;
  if (!ScanUsers(*users, ctx, &total, [&](int64_t, const UserRecord& record) {
        const uint16_t slot =
            static_cast<uint16_t>(SecurityLevel(record)) ^ 0x8000u;
        LevelCount& c = counts[slot];
        if (c.users++ == 0) seen[slot / 64] |= uint64_t{1} << (slot % 64);
        // Without branches: whether a stamp has a date is as good as random
        // from one user to the next, and a missed guess costs more than
        // the sums.
        const DateStamp stamp = GetStamp(record);
        // HasDate, with & for its &&, which the compiler keeps as a jump.
        const uint32_t dated =
            static_cast<uint32_t>((stamp.Month() != 0) & (stamp.Day() != 0));
        const uint32_t key = (uint32_t{stamp.date} << 16) | stamp.time;
        const uint32_t mask = 0u - dated;
        c.with_date += dated;
        c.oldest_complement = std::max(c.oldest_complement, ~key & mask);
        c.newest = std::max(c.newest, key & mask);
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
  // In level order: slot i is level i - 32768.
  for (size_t i = 0; i < 65536; ++i) {
    if ((seen[i / 64] >> (i % 64) & 1) == 0) continue;
    const LevelCount& c = counts[i];
    const int level = static_cast<int>(i) - 32768;
    const std::string oldest =
        c.with_date > 0 ? StampText(Unpacked(~c.oldest_complement)) : "";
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
