#include "console/held_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kelvor {
namespace {

struct Write {
  int field;
  int length;
  uint8_t byte;  // every cell of the write shows it
};

// Two fields that touch, one of them wrapping into the next row: writes
// noted out of turn (as a run of users is noted, the newest first) leave
// the cells and the cursor the writes made in turn leave.
TEST(HeldWritesTest, NotedOutOfTurnTheyLeaveWhatWritesInTurnLeave) {
  std::mt19937 rng(7);
  const struct {
    int column, row, shortest, longest;
  } kFields[] = {{60, 3, 1, 6}, {66, 3, 40, 127}};
  for (int round = 0; round < 300; ++round) {
    Screen eager, held_screen;
    HeldWrites held;
    HeldField* fields[2];
    for (int f = 0; f < 2; ++f) {
      fields[f] = held.Declare(kFields[f].column, kFields[f].row,
                               kFields[f].shortest, kFields[f].longest);
    }
    std::vector<Write> writes(1 + rng() % 20);
    for (Write& w : writes) {
      w.field = static_cast<int>(rng() % 2);
      const int span = kFields[w.field].longest - kFields[w.field].shortest;
      w.length = kFields[w.field].shortest +
                 static_cast<int>(rng() % static_cast<unsigned>(span + 1));
      w.byte = static_cast<uint8_t>('A' + rng() % 26);
      MoveCursor(&eager, kFields[w.field].column, kFields[w.field].row);
      const std::string bytes(static_cast<size_t>(w.length),
                              static_cast<char>(w.byte));
      WriteBytes(&eager, bytes.data(), bytes.size());
    }
    // A write covered by a newer one of its length in its field is left
    // out, as the callers leave it out.
    const uint64_t first = held.TakeOrders(writes.size());
    std::vector<size_t> turn;
    for (size_t i = 0; i < writes.size(); ++i) {
      const bool covered = std::any_of(
          writes.begin() + static_cast<long>(i) + 1, writes.end(),
          [&](const Write& w) {
            return w.field == writes[i].field && w.length == writes[i].length;
          });
      if (!covered) turn.push_back(i);
    }
    std::shuffle(turn.begin(), turn.end(), rng);
    for (size_t i : turn) {
      const Write& w = writes[i];
      uint8_t* out = held.NoteBytes(fields[w.field], w.length, first + i);
      std::fill(out, out + w.length, w.byte);
    }
    ASSERT_TRUE(held.any());
    held.PutInto(&held_screen);
    ASSERT_FALSE(held.any());
    ASSERT_TRUE(held_screen.cells == eager.cells) << "round " << round;
    ASSERT_EQ(held_screen.column, eager.column) << "round " << round;
    ASSERT_EQ(held_screen.row, eager.row) << "round " << round;
  }
}

// Of a run of writes to one field, those asked about from the newest back,
// or told as they are made, are said to show exactly when a cell shows them
// after the run is written in turn.
TEST(HeldWritesTest, TheWritesSaidToShowAreThoseTheCellsShow) {
  constexpr int kLongest = 6;
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<int> lengths(1 + rng() % 12);
    for (int& length : lengths) {
      length = 1 + static_cast<int>(rng() % kLongest);
    }
    std::vector<size_t> cells(kLongest, 0);  // which write, from 1
    for (size_t i = 0; i < lengths.size(); ++i) {
      std::fill(cells.begin(), cells.begin() + lengths[i], i + 1);
    }
    std::vector<size_t> seen;  // newest first
    for (size_t write : cells) {
      if (write != 0) seen.push_back(write - 1);
    }
    std::sort(seen.rbegin(), seen.rend());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());

    std::vector<size_t> asked;
    Uncovered cover;
    for (size_t i = lengths.size(); i-- > 0;) {
      if (cover.Shows(lengths[i])) asked.push_back(i);
    }
    EXPECT_EQ(asked, seen) << "round " << round;
  }
}

// A source's writes are noted when the cells are put in, before them, and
// only when it said it has some.
TEST(HeldWritesTest, ASourceNotesItsWritesWhenTheCellsArePutIn) {
  struct Source final : HeldSource {
    HeldField* field = nullptr;
    int calls = 0;
    void NoteHeld(HeldWrites& held) override {
      ++calls;
      std::fill_n(held.NoteBytes(field, 3, held.TakeOrders(1)), 3, 'S');
    }
  };
  HeldWrites held;
  Source source;
  source.field = held.Declare(1, 1, 1, 3);
  held.SetSource(&source);
  Screen screen;
  held.PutInto(&screen);
  EXPECT_EQ(source.calls, 0);
  held.SourceChanged();
  EXPECT_TRUE(held.any());
  held.PutInto(&screen);
  EXPECT_EQ(source.calls, 1);
  EXPECT_FALSE(held.any());
  EXPECT_EQ(screen.At(3, 1).ch, 'S');
  EXPECT_EQ(screen.column, 4);
}

TEST(HeldWritesTest, AFieldDeclaredAgainIsTheSameField) {
  HeldWrites held;
  HeldField* a = held.Declare(28, 12, 40, 127);
  EXPECT_EQ(held.Declare(28, 12, 40, 127), a);
  EXPECT_NE(held.Declare(28, 12, 40, 42), a);
  EXPECT_FALSE(held.any());
}

}  // namespace
}  // namespace kelvor
