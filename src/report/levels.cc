// levels: one row per security level present in the user file, in level
// order, with the counts and the range of subscription dates.
#include <cstdio>
#include <vector>

#include "report/report_verbs.h"
#include "report/user_scan.h"

namespace kelvor {
namespace {

// A file of more than four thousand million users (1.2 TiB) is not one a
// BBS keeps.
struct LevelCount {
  uint32_t users = 0;
  uint32_t with_date = 0;
  // Stamps compared as date word then time word, both as stored: the
  // packing puts the year before the month before the day. The oldest is
  // kept as its complement, so that both start at 0 and take the larger.
  uint32_t oldest_complement = 0;
  uint32_t newest = 0;
};

// Adds a user to its level's counts.
void Count(const UserRecord& record, LevelCount* c) {
  ++c->users;
  // Whether a stamp has a date is as good as random from one user to the
  // next, so it is worked out without a jump: HasDate with & for its &&,
  // which the compiler keeps as a jump.
  const DateStamp stamp = GetStamp(record);
  const uint32_t dated =
      uint32_t{stamp.Month() != 0} & uint32_t{stamp.Day() != 0};
  c->with_date += dated;
  // An undated stamp counts as 0 for both. A level's oldest and newest are
  // soon found and then seldom change: a jump nearly always guessed right,
  // and no store, cost less than a max stored for every user.
  const uint32_t key =
      ((uint32_t{stamp.date} << 16) | stamp.time) & (0u - dated);
  const uint32_t complement = ~key & (0u - dated);
  if (complement > c->oldest_complement) c->oldest_complement = complement;
  if (key > c->newest) c->newest = key;
}

// Four numbers of at most 20 bytes, two dates, the five gaps, the line end.
constexpr size_t kTableRowRoom =
    4 * kMaxDecimalLength + 2 * kStampTextSize + 5 * 2 + 1;

DateStamp Unpacked(uint32_t key) {
  return DateStamp{static_cast<uint16_t>(key & 0xFFFF),
                   static_cast<uint16_t>(key >> 16)};
}

}  // namespace

int LevelsReport(const ReportRequest& r, ReportContext& ctx) {
  std::unique_ptr<File> users;
  if (!OpenUsersReadOnly(ctx, &users)) return kReportFailed;
  // A slot for each level present, found through a table of all 65536 at
  // the level's bits (sign bit flipped, so that the table is in level
  // order): counting a user costs two indexes, and the memory is bounded
  // whatever the file's size. Slot 0 stands for a level not seen yet. The
  // table holds slot numbers, not the counts themselves, as each page
  // first touched costs a fault (several microseconds here), and a file of
  // thousands of scattered levels would touch every page of 1 MiB of counts.
  std::vector<uint32_t> slot_of(65536);
  std::vector<LevelCount> counts(1);
  counts.reserve(256);
  int64_t total = 0;
  if (!ScanUsers(
          *users, ctx, &total,
          [&, slot_of = slot_of.data()](int64_t, const UserRecord& record) {
            const uint16_t level =
                static_cast<uint16_t>(SecurityLevel(record)) ^ 0x8000u;
            uint32_t slot = slot_of[level];
            if (slot == 0) {
              slot = static_cast<uint32_t>(counts.size());
              slot_of[level] = slot;
              counts.emplace_back();
            }
            Count(record, &counts[slot]);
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
  for (size_t i = 0; i < slot_of.size(); ++i) {
    if (slot_of[i] == 0) continue;
    const LevelCount& c = counts[slot_of[i]];
    const int level = static_cast<int>(i) - 32768;
    if (r.format == Format::kTable) {
      // Written in place, as the preview's rows: a file may hold
      // thousands of levels.
      char* const start = out.Room(kTableRowRoom);
      char* at = PutGap(PutRight(start, level, 6));
      at = PutGap(PutRight(at, c.users, 9));
      at = PutGap(PutRight(at, c.with_date, 9));
      at = PutGap(PutRight(at, c.users - c.with_date, 12));
      if (c.with_date > 0) {
        at = PutStamp(PutGap(PutStamp(at, Unpacked(~c.oldest_complement))),
                      Unpacked(c.newest));
      } else {
        at = PutLeft(PutGap(PutLeft(at, "none", kStampTextSize)), "none", 0);
      }
      out.Commit(EndRow(start, at));
      ++levels;
      continue;
    }
    const std::string oldest =
        c.with_date > 0 ? StampText(Unpacked(~c.oldest_complement)) : "";
    const std::string newest =
        c.with_date > 0 ? StampText(Unpacked(c.newest)) : "";
    if (r.format == Format::kTsv) {
      out.Put(TsvLine()
                  .Field(level)
                  .Field(c.users)
                  .Field(c.with_date)
                  .Field(c.users - c.with_date)
                  .Field(oldest)
                  .Field(newest)
                  .Done());
    } else {
      out.Put(levels == 0 ? "\n" : ",\n");
      out.Put(JsonRow()
                  .Number("level", level)
                  .Number("users", c.users)
                  .Number("with_date", c.with_date)
                  .Number("without_date", c.users - c.with_date)
                  .TextOrNull("oldest", oldest)
                  .TextOrNull("newest", newest)
                  .Done());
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
