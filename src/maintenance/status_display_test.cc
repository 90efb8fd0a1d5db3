#include "maintenance/status_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "screens/progress_bar.h"
#include "screens/status_screen.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

void Paint(Console& c) {
  PaintStatusScreen(c);
  SetTextColor(c, 14);
  SetTextBackground(c, 1);
}

// The shows as the printf forms give them, one byte rule at a time.
void ReferenceShows(Console& c, long number, const UserRecord& r) {
  char name[kMaxNameLength + 1];
  NameText(r, name);
  MoveCursor(c, 30, 10);
  WriteText(c, "%ld", number);
  MoveCursor(c, 33, 11);
  WriteText(c, "%d", SecurityLevel(r));
  MoveCursor(c, 28, 12);
  WriteText(c, "%-40s", name);
}

enum class Status { kNone, kSkipping, kLowered };

void ReferenceStatus(Console& c, Status status, int16_t level) {
  if (status == Status::kSkipping) {
    MoveCursor(c, 25, 17);
    WriteText(c, "%42s", "");
    MoveCursor(c, 25, 17);
    WriteText(c, "Skipping Security Level %d", level);
  } else if (status == Status::kLowered) {
    MoveCursor(c, 25, 17);
    WriteText(c, "%-40s", "Security Lowered");
  }
}

// A level of 1 to 6 cells, the sign counted.
int16_t RandomLevel(std::mt19937& rng) {
  // Now and then one where the number of digits changes.
  static const int16_t kEdges[] = {
      0,  9,   10,  99,   100,  999,   1000,  9999,   10000,  32767, -1,
      -9, -10, -99, -100, -999, -1000, -9999, -10000, -32767, -32768};
  if (rng() % 10 == 0) return kEdges[rng() % std::size(kEdges)];
  static const int kTop[] = {9, 99, 999, 9999, 32767};
  const int top = kTop[rng() % 5];
  const int level = static_cast<int>(rng() % static_cast<unsigned>(top + 1));
  if (rng() % 3 != 0) return static_cast<int16_t>(level);
  return static_cast<int16_t>(rng() % 50 == 0 ? -32768 : -level);
}

// Names of every length, some with control bytes (those the console moves
// the cursor for among them), zero bytes, or a negative length byte.
UserRecord RandomUser(std::mt19937& rng) {
  const int length = static_cast<int>(rng() % 136);
  const bool controls = rng() % 5 == 0;
  std::string name;
  for (int i = 0; i < std::min(length, 127); ++i) {
    const unsigned pick = rng() % 100;
    name.push_back(controls && pick < 5 ? static_cast<char>(rng() % 32)
                                        : static_cast<char>('A' + rng() % 26));
  }
  UserRecord r =
      MakeUser(name, RandomLevel(rng), 0, 0, static_cast<uint8_t>(rng()));
  if (length > 127) r.bytes[0] = static_cast<uint8_t>(128 + rng() % 128);
  return r;
}

// A name whose text the console does not simply draw: it rings, backs up
// or goes to another line.
bool MovesTheCursor(const UserRecord& r) {
  char name[kMaxNameLength + 1];
  NameText(r, name);
  for (const char* p = name; *p != 0; ++p) {
    if (*p == 7 || *p == 8 || *p == 10 || *p == 13) return true;
  }
  return false;
}

// A name of up to 40 bytes, none of them 13 or below.
bool IsPlain(const UserRecord& r) {
  const int length = static_cast<int8_t>(r.bytes[0]);
  if (length > 40) return false;
  for (int i = 1; i <= length; ++i) {
    if (r.bytes[i] <= 13) return false;
  }
  return true;
}

// The shows only note their cells until the console puts them in; after
// that the cells and the cursor must be those the printf forms leave.
// Between the users the bar draws blocks and now and then the colours
// change, as anything else written on the screen would, and the console
// puts the notes in before each.
TEST(StatusDisplayTest, StatusShowsLeaveTheCellsOfThePrintfForms) {
  std::mt19937 rng(7);
  FakeConsole fast, slow;
  Paint(fast.console);
  Paint(slow.console);
  StatusShows shows(fast.console);
  ProgressBar fast_bar, slow_bar;
  ProgressStart(&fast_bar, 20000, kStatusTrough);
  ProgressStart(&slow_bar, 20000, kStatusTrough);
  long number = 0;
  for (int user = 1; user <= 6000; ++user) {
    const UserRecord r = RandomUser(rng);
    // Now and then a user number out of turn, even a negative one, or one
    // next to a power of ten.
    static const long kEdges[] = {-1,           0,       9,        99,
                                  999999,       1000000, 99999999, LONG_MAX,
                                  LONG_MIN + 1, LONG_MIN};
    const unsigned turn = rng() % 100;
    if (turn < 2) {
      number = static_cast<long>(rng() % 200000) - 1000;
    } else if (turn < 3) {
      number = kEdges[rng() % 10];
    } else {
      number = number == LONG_MAX ? 1 : number + 1;
    }
    const unsigned pick = rng() % 8;
    const Status status = pick < 5   ? Status::kSkipping
                          : pick < 7 ? Status::kLowered
                                     : Status::kNone;
    const int16_t level = SecurityLevel(r);
    if (rng() % 3 == 0) {
      const size_t bytes = rng() % 2000;
      ProgressAdvance(&fast_bar, fast.console, bytes);
      ProgressAdvance(&slow_bar, slow.console, bytes);
    }
    if (rng() % 100 == 0) {
      const int color = rng() % 2 == 0 ? 14 : static_cast<int>(rng() % 16);
      SetTextColor(fast.console, color);
      SetTextColor(slow.console, color);
    }
    if (rng() % 4 == 0 && number < LONG_MAX - 100) {
      // A run of users shown in bulk, as a night's walk shows them: it
      // ends before a user at the level processed or one whose name is not
      // a plain one, and a stop asked for meanwhile leaves it unshown. Most
      // names of a night are plain ones of up to 40 letters; now and then
      // a run holds long ones.
      const bool many_long = rng() % 8 == 0;
      std::vector<UserRecord> run(1 + rng() % 40);
      for (UserRecord& u : run) {
        u = many_long && rng() % 4 == 0
                ? MakeUser(std::string(41 + rng() % 87, 'L'), RandomLevel(rng),
                           0)
            : rng() % 2 == 0
                ? MakeUser(std::string(rng() % 41, 'P'), RandomLevel(rng), 0)
                : RandomUser(rng);
      }
      const int16_t processed = rng() % 3 == 0
                                    ? SecurityLevel(run[rng() % run.size()])
                                    : RandomLevel(rng);
      const auto skipped = [&](const UserRecord& u) {
        return SecurityLevel(u) != processed;
      };
      // It takes every plain name (up to 40 bytes above 13) and no name
      // that moves the cursor.
      size_t fewest = 0;
      while (fewest < run.size() && skipped(run[fewest]) &&
             IsPlain(run[fewest])) {
        ++fewest;
      }
      size_t most = 0;
      while (most < run.size() && skipped(run[most]) &&
             !MovesTheCursor(run[most])) {
        ++most;
      }
      const bool stop = rng() % 4 == 0;
      const size_t done = stop ? 0 : shows.PassBy(number, run, skipped);
      if (!stop) {
        ASSERT_GE(done, fewest) << "after user " << user;
        ASSERT_LE(done, most) << "after user " << user;
      }
      for (size_t i = 0; i < done; ++i) {
        ReferenceShows(slow.console, number + static_cast<long>(i), run[i]);
        ReferenceStatus(slow.console, Status::kSkipping, SecurityLevel(run[i]));
      }
      number += static_cast<long>(done);
      if (rng() % 2 == 0) {
        PutInHeldWrites(fast.console);
        ASSERT_TRUE(fast.console.screen.cells == slow.console.screen.cells)
            << "after the run before user " << user;
        ASSERT_EQ(fast.console.screen.column, slow.console.screen.column);
        ASSERT_EQ(fast.console.screen.row, slow.console.screen.row);
      }
    }
    ReferenceShows(slow.console, number, r);
    ReferenceStatus(slow.console, status, level);
    shows.User(number, r, status == Status::kSkipping);
    if (status == Status::kLowered) {
      if (rng() % 10 == 0) PutInHeldWrites(fast.console);
      shows.Lowered();
    }
    if (rng() % 6 == 0 || user % 200 == 0) {
      PutInHeldWrites(fast.console);
      ASSERT_TRUE(fast.console.screen.cells == slow.console.screen.cells)
          << "after user " << user;
      ASSERT_EQ(fast.console.screen.column, slow.console.screen.column);
      ASSERT_EQ(fast.console.screen.row, slow.console.screen.row);
    }
    // A name that scrolled the screen starts both afresh, as does a bar
    // that is full.
    if (user % 200 == 0) {
      Paint(fast.console);
      Paint(slow.console);
      ProgressStart(&fast_bar, 20000, kStatusTrough);
      ProgressStart(&slow_bar, 20000, kStatusTrough);
    }
  }
  PutInHeldWrites(fast.console);
  EXPECT_TRUE(fast.console.screen.cells == slow.console.screen.cells);
  EXPECT_EQ(fast.console.screen.column, slow.console.screen.column);
  EXPECT_EQ(fast.console.screen.row, slow.console.screen.row);
  EXPECT_EQ(fast.display.bells, slow.display.bells);
  EXPECT_GT(slow.display.bells, 0);
}

TEST(StatusDisplayTest, ValuesAreWrittenWithoutClearing) {
  FakeConsole fc;
  Console& c = fc.console;
  Paint(c);
  ShowStatusText(c, "Error Writing User Record! And More Text Here");
  StatusShows shows(c);
  // A level of 20 after one of 100 leaves 200; the name is padded to 40
  // and a longer one runs over the frame; the skipping status clears 42
  // cells.
  const std::string long_name(45, 'N');
  shows.User(1, MakeUser(long_name, 100, 0), true);
  shows.User(2, MakeUser("AL", 20, 0), true);
  PutInHeldWrites(c);
  EXPECT_EQ(RowText(c.screen, 11, 33, 3), "200");
  EXPECT_EQ(RowText(c.screen, 12, 28, 45),
            "AL" + std::string(38, ' ') + "NNNNN");
  EXPECT_EQ(c.screen.At(68, 12).ch, 'N');
  EXPECT_TRUE(RunHasAttr(c.screen, 12, 28, 40, 0x1E));
  EXPECT_EQ(RowText(c.screen, 17, 25, 45),
            "Skipping Security Level 20" + std::string(16, ' ') + "ere");
  // "Security Lowered" pads to 40 only.
  shows.Lowered();
  PutInHeldWrites(c);
  EXPECT_EQ(RowText(c.screen, 17, 25, 45),
            "Security Lowered" + std::string(24, ' ') + "  ere");
}

}  // namespace
}  // namespace kelvor
