#include "maintenance/status_display.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/testing/fake_console.h"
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
void ReferenceShows(Console& c, long number, const UserRecord& r,
                    bool skipping) {
  char name[kMaxNameLength + 1];
  NameText(r, name);
  MoveCursor(c, 30, 10);
  WriteText(c, "%ld", number);
  MoveCursor(c, 33, 11);
  WriteText(c, "%d", SecurityLevel(r));
  MoveCursor(c, 28, 12);
  WriteText(c, "%-40s", name);
  if (skipping) {
    MoveCursor(c, 25, 17);
    WriteText(c, "%42s", "");
    MoveCursor(c, 25, 17);
    WriteText(c, "Skipping Security Level %d", SecurityLevel(r));
  }
}

TEST(StatusDisplayTest, RecordShowsLeaveTheCellsOfThePrintfForms) {
  std::mt19937 rng(7);
  FakeConsole fast, slow;
  Paint(fast.console);
  Paint(slow.console);
  RecordShows shows;
  const int16_t levels[] = {0, 5, 20, 100, 255, -1, 32767, -32768, 9, 10};
  for (long number = 1; number <= 3000; ++number) {
    // Names of every length, now and then with bytes the console treats
    // otherwise, zero bytes and negative lengths.
    const int length = static_cast<int>(rng() % 140);
    std::string name;
    for (int i = 0; i < std::min(length, 127); ++i) {
      const unsigned pick = rng() % 100;
      name.push_back(pick < 2 ? static_cast<char>(rng() % 32)
                              : static_cast<char>('A' + rng() % 26));
    }
    UserRecord r =
        MakeUser(name, levels[rng() % 10], 0, 0, static_cast<uint8_t>(rng()));
    if (length >= 127) r.bytes[0] = static_cast<uint8_t>(128 + rng() % 128);
    // Now and then a user number out of turn.
    const long shown =
        rng() % 50 == 0 ? static_cast<long>(rng() % 100000) : number;
    const bool skipping = rng() % 4 != 0;
    ReferenceShows(slow.console, shown, r, skipping);
    shows.UserNumber(fast.console, shown);
    shows.UserLevel(fast.console, SecurityLevel(r));
    shows.UserName(fast.console, r);
    if (skipping) shows.Skipping(fast.console, SecurityLevel(r));
    ASSERT_TRUE(fast.console.screen.cells == slow.console.screen.cells)
        << "after user " << number << " named \"" << name << "\"";
    ASSERT_EQ(fast.console.screen.column, slow.console.screen.column);
    ASSERT_EQ(fast.console.screen.row, slow.console.screen.row);
    // A name that scrolled the screen starts both afresh.
    if (number % 200 == 0) {
      Paint(fast.console);
      Paint(slow.console);
    }
  }
  EXPECT_EQ(fast.display.bells, slow.display.bells);
}

TEST(StatusDisplayTest, ValuesAreWrittenWithoutClearing) {
  FakeConsole fc;
  Console& c = fc.console;
  Paint(c);
  RecordShows shows;
  shows.UserLevel(c, 100);
  shows.UserLevel(c, 20);
  EXPECT_EQ(RowText(c.screen, 11, 33, 3), "200");
  // The name is padded to 40 and a longer one runs over the frame.
  const std::string long_name(45, 'N');
  shows.UserName(c, MakeUser(long_name, 0, 0));
  EXPECT_EQ(RowText(c.screen, 12, 28, 45), long_name);
  EXPECT_EQ(c.screen.At(68, 12).ch, 'N');
  shows.UserName(c, MakeUser("AL", 0, 0));
  EXPECT_EQ(RowText(c.screen, 12, 28, 45),
            "AL" + std::string(38, ' ') + "NNNNN");
  EXPECT_TRUE(RunHasAttr(c.screen, 12, 28, 40, 0x1E));
  // The skipping status clears 42 cells; "Security Lowered" pads to 40.
  ShowStatusText(c, "Error Writing User Record! And More Text Here");
  shows.Skipping(c, 20);
  EXPECT_EQ(RowText(c.screen, 17, 25, 45),
            "Skipping Security Level 20" + std::string(16, ' ') + "ere");
  ShowStatusLowered(c);
  EXPECT_EQ(RowText(c.screen, 17, 25, 45),
            "Security Lowered" + std::string(24, ' ') + "  ere");
}

}  // namespace
}  // namespace kelvor
