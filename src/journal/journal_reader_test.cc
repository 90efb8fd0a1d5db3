/*
 * Runs ReadJournal over journals built in a MemEnv with the format's own Append functions. TwoRuns
 * is the shared sample: one test reads it back whole, the next shortens it or changes a single
 * byte and compares the damage text word for word, byte offset included. Those offsets rest on the
 * sample's frame sizes, so a changed frame layout moves them. The last test pins Crc32, on which
 * each frame's check depends.
 */
#include "journal/journal_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/mem_env.h"
#include "journal/journal_format.h"

namespace kelvor {
namespace {

RunStart Start(uint32_t serial, RunKind kind) {
  RunStart s;
  s.serial = serial;
  s.kind = kind;
  s.started = ClockReading{2027, 1, 2, 4, 30, 59};
  s.from_level = -20;
  s.to_level = 10;
  s.days = 30;
  s.level = 255;
  s.restores = serial - 1;
  return s;
}

JournalEntry Entry(uint64_t index) {
  JournalEntry e;
  e.index = index;
  e.fields = kLevelField | kStampField;
  e.old_level = -20;
  e.old_stamp = {0xFFFF, 0x1A7F};
  e.new_level = 10;
  e.new_stamp = {0, 0};
  return e;
}

// Two runs: a night that ended, and a utility cut short.
std::string TwoRuns() {
  std::string bytes;
  AppendJournalHeader(&bytes);
  AppendStartFrame(&bytes, Start(4, RunKind::kNight));
  // 1 << 33 does not fit in 32 bits: an index narrowed on the way would come back as 0.
  const JournalEntry entries[] = {Entry(0), Entry(uint64_t{1} << 33)};
  AppendChangesFrame(&bytes, entries);
  AppendChangesFrame(&bytes, std::span<const JournalEntry>(entries, 1));
  AppendEndFrame(&bytes, RunEnd::kStopped, 3);
  AppendStartFrame(&bytes, Start(9, RunKind::kUtility));
  // No end frame follows, so run 9 reads as kUnfinished, yet its frames are whole and torn stays
  // false.
  AppendChangesFrame(&bytes, entries);
  return bytes;
}

TEST(JournalReaderTest, ReadsBackWhatWasWritten) {
  MemEnv env;
  env.SetFile(kJournalFileName, TwoRuns());
  Journal j;
  std::string damage;
  ASSERT_TRUE(ReadJournal(env, kJournalFileName, 4, &j, &damage).ok());
  EXPECT_EQ(damage, "");
  ASSERT_EQ(j.runs.size(), 2u);
  EXPECT_FALSE(j.torn);
  EXPECT_EQ(j.last_serial, 9u);
  const JournalRun& night = j.runs[0];
  EXPECT_EQ(night.start.kind, RunKind::kNight);
  EXPECT_EQ(night.start.started.year, 2027);
  EXPECT_EQ(night.start.started.second, 59);
  EXPECT_EQ(night.start.from_level, -20);
  EXPECT_EQ(night.start.level, 255);
  EXPECT_EQ(night.start.restores, 3u);
  EXPECT_EQ(night.end, RunEnd::kStopped);
  EXPECT_EQ(night.entry_count, 3u);
  ASSERT_EQ(night.entries.size(), 3u);
  EXPECT_TRUE(SameEntry(night.entries[1], Entry(uint64_t{1} << 33)));
  EXPECT_EQ(j.runs[1].end, RunEnd::kUnfinished);
  EXPECT_TRUE(j.runs[1].entries.empty()) << "only the run asked for";
}

TEST(JournalReaderTest, AWriteCutShortIsLeftOutAndDamageIsNamed) {
  const std::string whole = TwoRuns();
  MemEnv env;
  Journal j;
  std::string damage;
  // Every cut inside the last frame: the runs before it read whole.
  for (size_t cut = 1; cut < 4 + 2 * kEntrySize + 12; ++cut) {
    // The last frame is 4 + 2 * kEntrySize bytes of payload and 12 of head and check. At least one
    // byte of it stays: with none left the file would end between frames and torn would be false.
    env.SetFile(kJournalFileName, whole.substr(0, whole.size() - cut));
    ASSERT_TRUE(ReadJournal(env, kJournalFileName, 0, &j, &damage).ok());
    EXPECT_EQ(damage, "") << cut;
    EXPECT_TRUE(j.torn);
    ASSERT_EQ(j.runs.size(), 2u) << cut;
    EXPECT_EQ(j.runs[1].entry_count, 0u) << cut;
  }

  struct Case {
    size_t at;
    char value;
    const char* damage;
  };
  // The start frame takes 40 bytes in all, so the first changes frame begins at 8 + 40 = 48.
  const size_t start_of_changes = kJournalHeaderSize + 40;
  // Within the frame, +20 is payload, which only the checksum covers; +2 must be zero; +7 is the
  // length's top byte, and 0x7F there gives a length refused before the reader asks whether the
  // frame passes the end.
  const Case cases[] = {
      {0, 'X', "not an undo journal"},
      {4, 2, "an undo journal of version 2"},
      {start_of_changes + 20, 0x55, "a frame that fails its check at byte 48"},
      {start_of_changes + 2, 1, "a frame of no known form at byte 48"},
      {start_of_changes + 7, 0x7F, "a frame of no known form at byte 48"},
  };
  for (const Case& c : cases) {
    std::string bytes = whole;
    bytes[c.at] = c.value;
    env.SetFile(kJournalFileName, bytes);
    ASSERT_TRUE(ReadJournal(env, kJournalFileName, 0, &j, &damage).ok());
    EXPECT_EQ(damage, c.damage) << c.at;
  }
  // Changes with no run begun are out of place.
  std::string orphan;
  AppendJournalHeader(&orphan);
  AppendChangesFrame(&orphan, {});
  env.SetFile(kJournalFileName, orphan);
  ASSERT_TRUE(ReadJournal(env, kJournalFileName, 0, &j, &damage).ok());
  EXPECT_EQ(damage, "a frame out of place at byte 8");
  // None there: an empty journal.
  MemEnv none;
  // j and damage still hold the case before; ReadJournal clears both first.
  ASSERT_TRUE(ReadJournal(none, kJournalFileName, 0, &j, &damage).ok());
  EXPECT_FALSE(j.exists);
  EXPECT_TRUE(j.runs.empty());
}

// 0xCBF43926 is the published CRC-32 check value for these nine digits.
TEST(JournalFormatTest, Crc32IsZlibs) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()),
            0xCBF43926u);
}

}  // namespace
}  // namespace kelvor
