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
void CountUser(const UserRecord& record, LevelCount* c) {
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

DateStamp StampOfKey(uint32_t key) {
  return DateStamp{static_cast<uint16_t>(key & 0xFFFF),
                   static_cast<uint16_t>(key >> 16)};
}

struct LevelRow {
  int level;
  const LevelCount& count;
};

constexpr auto kLevelColumns = MakeColumns<LevelRow>(
    Column{"LEVEL", "level", 6,
           [](const LevelRow& r) { return Number{r.level}; }},
    Column{"USERS", "users", 9,
           [](const LevelRow& r) { return Number{r.count.users}; }},
    Column{"WITH DATE", "with_date", 9,
           [](const LevelRow& r) { return Number{r.count.with_date}; }},
    Column{"WITHOUT DATE", "without_date", 12,
           [](const LevelRow& r) {
             return Number{r.count.users - r.count.with_date};
           }},
    Column{"OLDEST", "oldest", 16,
           [](const LevelRow& r) {
             return Stamp{r.count.with_date > 0
                              ? StampOfKey(~r.count.oldest_complement)
                              : DateStamp{}};
           },
           "none"},
    Column{"NEWEST", "newest", kLastColumn,
           [](const LevelRow& r) {
             return Stamp{r.count.with_date > 0 ? StampOfKey(r.count.newest)
                                                : DateStamp{}};
           },
           "none"});

int LevelsReport(const ReportRequest&, FormatWriter& writer, VerbContext& ctx) {
  std::unique_ptr<File> users;
  if (!OpenUsersReadOnly(ctx, &users)) return kVerbFailed;
  // A slot for each level present, found through a table of all 65536 at
  // the level's bits (sign bit flipped, so that the table is in level
  // order): counting a user costs two indexes, and the memory is bounded
  // whatever the file's size. Slot 0 stands for a level not seen yet. The
  // table holds slot numbers, not the counts themselves, as each page
  // first touched costs a fault (several microseconds here), and a file of
  // thousands of scattered levels would touch every page of 1 MiB of counts.
  std::vector<uint32_t> slot_of_level(65536);
  std::vector<LevelCount> counts(1);
  counts.reserve(256);
  int64_t total = 0;
  if (!ScanUsers(*users, ctx, &total,
                 [&, slot_of = slot_of_level.data()](int64_t,
                                                     const UserRecord& record) {
                   const uint16_t level =
                       static_cast<uint16_t>(SecurityLevel(record)) ^ 0x8000u;
                   uint32_t slot = slot_of[level];
                   if (slot == 0) {
                     slot = static_cast<uint32_t>(counts.size());
                     slot_of[level] = slot;
                     counts.emplace_back();
                   }
                   CountUser(record, &counts[slot]);
                 })) {
    return kVerbFailed;
  }

  writer.Begin(kLevelColumns);
  int64_t levels = 0;
  // In level order: entry i is level i - 32768.
  for (size_t i = 0; i < slot_of_level.size(); ++i) {
    if (slot_of_level[i] == 0) continue;
    writer.WriteRow(kLevelColumns, LevelRow{static_cast<int>(i) - 32768,
                                            counts[slot_of_level[i]]});
    ++levels;
  }
  writer.End(
      Summary()
          .Count("users_in_file", total, " users in the file, ")
          .Count("levels", levels, levels == 1 ? " level.\n" : " levels.\n"));
  return kVerbOk;
}

}  // namespace

const ReportVerb kLevelsVerb = {
    .name = "levels",
    .usage = "",
    .help =
        "users per security level, with and without a subscription\n"
        "date, and the oldest and newest date",
    .own_option = nullptr,
    .asks_terminal = false,
    .words = NoWords,
    .run = LevelsReport,
};

}  // namespace kelvor
