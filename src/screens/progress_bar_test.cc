/*
 * Feeds byte counts to the bar on a fake console and counts the full blocks in the trough's row.
 * The first test plays whole files through in records of 315 bytes and checks the step, the number
 * of blocks, their places and their colour. The second stops exactly on a threshold.
 */
#include "screens/progress_bar.h"

#include <gtest/gtest.h>

#include "console/testing/fake_console.h"
#include "screens/status_screen.h"
#include "screens/utility_screen.h"

namespace kelvor {
namespace {

int Blocks(const Screen& s, int row) {
  int n = 0;
  for (int col = 1; col <= kColumns; ++col) n += s.At(col, row).ch == 0xDB;
  return n;
}

TEST(ProgressBarTest, FillsTheTroughInStepsOfAlmostAFiftieth) {
  struct Case {
    uint64_t length;
    uint64_t step;
    int blocks;
  };
  // With one record the step is (315 + 49) / 50 + 1 = 8, and a single call draws all 39 blocks,
  // the last for threshold 312.
  const Case cases[] = {
      {31500, 631, 49},                        // 100 records
      {315, 8, 39},                            // one record
      {0, 1, 0},                               // empty file
      {315ull * 16'000'000, 100'800'001, 49},  // past 4 GiB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    FakeConsole fc;
    // Background 1 under yellow makes the attribute 0x1E expected below.
    SetTextBackground(fc.console, 1);
    ProgressBar bar;
    ProgressStart(&bar, c.length, kStatusTrough);
    EXPECT_EQ(bar.step, c.step);
    for (uint64_t done = 0; done < c.length; done += 315) {
      ProgressAdvance(&bar, fc.console, 315);
    }
    EXPECT_EQ(Blocks(fc.console.screen, 15), c.blocks);
    // Blocks are drawn left to right from the start column in yellow.
    for (int i = 0; i < c.blocks; ++i) {
      EXPECT_EQ(fc.console.screen.At(18 + i, 15).ch, 0xDB);
      EXPECT_EQ(fc.console.screen.At(18 + i, 15).attr, 0x1E);
    }
  }
}

TEST(ProgressBarTest, ABlockNeedsMoreThanItsThreshold) {
  FakeConsole fc;
  ProgressBar bar;
  ProgressStart(&bar, 31500, kUtilityTrough);
  ProgressAdvance(&bar, fc.console, 631);  // exactly the threshold
  EXPECT_EQ(Blocks(fc.console.screen, 13), 0);
  // 632 is the first count above the step of 631.
  ProgressAdvance(&bar, fc.console, 1);
  EXPECT_EQ(Blocks(fc.console.screen, 13), 1);
  EXPECT_EQ(fc.console.screen.At(17, 13).ch, 0xDB);
}

}  // namespace
}  // namespace kelvor
