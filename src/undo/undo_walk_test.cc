// Random walks of nights, utilities and the BBS's own changes over random
// user files, each followed by restores of the journal's runs in random
// order: every record a restore touches holds afterwards what it held
// before the run restored, in the fields that run changed, unless those
// fields were changed since; then the record is untouched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "undo/testing/undo_world.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

using Json = nlohmann::json;

// The fields a run changes, as byte ranges of a record.
struct Fields {
  bool level = false;
  bool stamp = false;
};

// A run as the test saw it: the file before and after it.
struct SeenRun {
  std::string before;
  std::string after;
  Fields fields;
  uint32_t number = 0;  // as the journal gave it
};

bool SameFields(const std::string& a, const std::string& b, size_t record,
                Fields f) {
  const size_t at = record * kUserRecordSize;
  return (!f.level || a.compare(at + kSecurityLevelOffset, 2, b,
                                at + kSecurityLevelOffset, 2) == 0) &&
         (!f.stamp || a.compare(at + kStampTimeOffset, 4, b,
                                at + kStampTimeOffset, 4) == 0);
}

void CopyFields(const std::string& from, std::string* to, size_t record,
                Fields f) {
  const size_t at = record * kUserRecordSize;
  if (f.level) {
    to->replace(at + kSecurityLevelOffset, 2, from, at + kSecurityLevelOffset,
                2);
  }
  if (f.stamp) {
    to->replace(at + kStampTimeOffset, 4, from, at + kStampTimeOffset, 4);
  }
}

const int16_t kLevels[] = {10, 20, 30};

std::string RandomUsers(std::mt19937& rng, int n) {
  std::vector<UserRecord> users;
  for (int i = 0; i < n; ++i) {
    const uint16_t date = rng() % 6 == 0
                              ? 0
                              : PackDate(1990 + static_cast<int>(rng() % 4),
                                         1 + static_cast<int>(rng() % 12),
                                         1 + static_cast<int>(rng() % 28));
    // Appended, not "U" + ...: g++ 12 at -O3 takes a literal put before a
    // string for a copy that may overlap and warns (-Wrestrict), wrongly.
    users.push_back(MakeUser(
        std::string("U").append(std::to_string(i)), kLevels[rng() % 3], date,
        static_cast<uint16_t>(rng()), static_cast<uint8_t>(rng())));
  }
  return Bytes(users);
}

TEST(UndoWalkTest, RestoresInAnyOrderGiveBackWhatWasUnlessChangedSince) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Past one read block now and then, so that a walk spans several.
    const int count = rng() % 4 == 0 ? 900 + static_cast<int>(rng() % 900)
                                     : 1 + static_cast<int>(rng() % 60);
    UndoWorld w(RandomUsers(rng, count));
    std::vector<SeenRun> runs;  // as the journal lists them, oldest first
    uint32_t numbers = 0;       // given so far
    int day = 1;
    auto when = [&] {
      w.SetNow(ClockReading{1993, 4, day, static_cast<int>(rng() % 24),
                            static_cast<int>(rng() % 60),
                            static_cast<int>(rng() % 60)});
      ++day;
    };
    // Keeps the test's runs in step with the journal's.
    auto note = [&](const std::string& before, const std::string& journal,
                    Fields fields) {
      if (w.File(kJournalFileName) == journal) return;
      runs.push_back({before, w.File("SFUSERS.DAT"), fields, ++numbers});
      if (runs.size() > static_cast<size_t>(kJournalRuns)) {
        runs.erase(runs.begin());
      }
    };

    const int steps = 6 + static_cast<int>(rng() % 10);
    for (int step = 0; step < steps; ++step) {
      when();
      const std::string before = w.File("SFUSERS.DAT");
      const std::string journal = w.File(kJournalFileName);
      switch (rng() % 4) {
        case 0:
        case 1: {
          const std::string from = std::to_string(kLevels[rng() % 3]);
          const std::string to = std::to_string(kLevels[rng() % 3]);
          const std::string days = std::to_string(rng() % 1500);
          ASSERT_EQ(w.Kelvor({from, to, days}).status, 0);
          note(before, journal, {true, true});
          break;
        }
        case 2: {
          // Appended, as the names above.
          const std::string keys =
              std::string("Y")
                  .append(std::to_string(kLevels[rng() % 3]))
                  .append("\r");
          ASSERT_EQ(w.Kelvor({"UTILITY"}, keys).status, 0);
          note(before, journal, {false, true});
          break;
        }
        case 3: {
          // The BBS at work: a user's level or stamp changes.
          std::string users = before;
          const size_t which = rng() % count;
          UserRecord r = FromBytes(users, which);
          if (rng() % 2 == 0) {
            SetSecurityLevel(&r, kLevels[rng() % 3]);
          } else {
            SetStamp(&r, DateStamp{static_cast<uint16_t>(rng()),
                                   PackDate(1993, 4, 1 + rng() % 28)});
          }
          users.replace(which * kUserRecordSize, kUserRecordSize, Bytes(r));
          w.SetFile("SFUSERS.DAT", users);
          break;
        }
      }
    }

    // Restores in random order, each of the runs listed at the time.
    const int restores = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < restores && !runs.empty(); ++k) {
      when();
      const size_t n = 1 + rng() % runs.size();
      const SeenRun& run = runs[runs.size() - n];
      const std::string before = w.File("SFUSERS.DAT");
      const std::string journal = w.File(kJournalFileName);
      std::string expected = before;
      for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (run.before.compare(i * kUserRecordSize, kUserRecordSize, run.after,
                               i * kUserRecordSize, kUserRecordSize) == 0) {
          continue;  // not changed by the run
        }
        if (SameFields(before, run.after, i, run.fields)) {
          CopyFields(run.before, &expected, i, run.fields);
        }
      }
      const WorldRun restore =
          w.Undo({"restore", std::to_string(run.number), "--format", "json"});
      ASSERT_EQ(restore.status, 0) << restore.reason;
      ASSERT_TRUE(w.File("SFUSERS.DAT") == expected)
          << "restore " << n << " of " << runs.size();
      const Fields fields = run.fields;
      note(before, journal, fields);
    }
    const Json list = Json::parse(w.Undo({"list", "--format", "json"}).out);
    EXPECT_EQ(list["rows"].size(), runs.size());
  }
}

}  // namespace
}  // namespace kelvor
