#include "journal/journal_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/mem_env.h"
#include "journal/journal_format.h"
#include "userfile/testing/user_fixture.h"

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

JournalEntry Entry(uint64_t index, const char* name = "Ann") {
  JournalEntry e;
  e.index = index;
  e.fields = kLevelField | kStampField;
  e.old_level = -20;
  e.old_stamp = {0xFFFF, 0x1A7F};
  e.new_level = 10;
  e.new_stamp = {0, 0};
  SetEntryName(MakeUser(name, -20, 0), &e);
  return e;
}

// Two runs: a night that ended, and a utility cut short.
std::string TwoRuns() {
  std::string bytes;
  AppendJournalHeader(&bytes);
  AppendStartFrame(&bytes, Start(4, RunKind::kNight));
  const JournalEntry entries[] = {Entry(0), Entry(uint64_t{1} << 33, "Bo")};
  AppendChangesFrame(&bytes, entries);
  AppendChangesFrame(&bytes, std::span<const JournalEntry>(entries, 1));
  AppendEndFrame(&bytes, RunEnd::kStopped, 2, 3);
  AppendStartFrame(&bytes, Start(9, RunKind::kUtility));
  AppendChangesFrame(&bytes, entries);
  return bytes;
}

struct Read {
  Journal j;
  std::string damage;
};
Read ReadBytes(const std::string& bytes, uint32_t keep = 0) {
  MemEnv env;
  env.SetFile(kJournalFileName, bytes);
  Read r;
  EXPECT_TRUE(ReadJournal(env, kJournalFileName, keep, &r.j, &r.damage).ok());
  return r;
}

TEST(JournalReaderTest, ReadsBackWhatWasWritten) {
  const Read r = ReadBytes(TwoRuns(), 4);
  const Journal& j = r.j;
  EXPECT_EQ(r.damage, "");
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
  EXPECT_EQ(night.changed, 2u);
  EXPECT_TRUE(night.end_counts_entries);
  EXPECT_EQ(night.ended_entries, 3u);
  EXPECT_EQ(night.entry_count, 3u);
  ASSERT_EQ(night.entries.size(), 3u);
  EXPECT_TRUE(SameEntry(night.entries[1], Entry(uint64_t{1} << 33, "Bo")));
  EXPECT_FALSE(SameEntry(night.entries[1], Entry(uint64_t{1} << 33, "Bob")));
  EXPECT_EQ(j.runs[1].end, RunEnd::kUnfinished);
  EXPECT_TRUE(j.runs[1].entries.empty()) << "only the run asked for";
  EXPECT_EQ(FindRun(j, 9), &j.runs[1]);
  EXPECT_EQ(FindRun(j, 5), nullptr);
}

TEST(JournalReaderTest, AJournalOfTheVersionBeforeReadsWithoutNames) {
  std::string bytes;
  AppendJournalHeader(&bytes, kUnnamedJournalVersion);
  AppendStartFrame(&bytes, Start(3, RunKind::kNight));
  const JournalEntry entries[] = {Entry(5), Entry(6)};
  AppendUnnamedChangesFrame(&bytes, entries);
  AppendUnnamedEndFrame(&bytes, RunEnd::kDone, 2);
  const Read r = ReadBytes(bytes, 3);
  ASSERT_EQ(r.damage, "");
  EXPECT_EQ(r.j.version, kUnnamedJournalVersion);
  ASSERT_EQ(r.j.runs.size(), 1u);
  const JournalRun& run = r.j.runs[0];
  EXPECT_EQ(run.end, RunEnd::kDone);
  EXPECT_FALSE(run.end_counts_entries);
  ASSERT_EQ(run.entries.size(), 2u);
  EXPECT_FALSE(run.entries[1].name.held);
  EXPECT_EQ(run.entries[1].index, 6u);
  // Frames of the other version in it are damage.
  std::string mixed = bytes;
  AppendStartFrame(&mixed, Start(4, RunKind::kNight));
  AppendChangesFrame(&mixed, entries);
  EXPECT_NE(ReadBytes(mixed).damage, "");
}

TEST(JournalReaderTest, ABatchPastTheFrameBoundIsSeveralFrames) {
  std::vector<JournalEntry> many;
  for (size_t i = 0; i < kMaxFrameEntries * 2 + 3; ++i)
    many.push_back(Entry(i));
  std::string bytes;
  AppendJournalHeader(&bytes);
  AppendStartFrame(&bytes, Start(1, RunKind::kNight));
  AppendChangesFrame(&bytes, many);
  const Read r = ReadBytes(bytes, 1);
  ASSERT_EQ(r.damage, "");
  ASSERT_EQ(r.j.runs[0].entries.size(), many.size());
  EXPECT_EQ(r.j.runs[0].entries.back().index, many.size() - 1);
}

TEST(JournalReaderTest, OnlyTheLastFrameCutShortIsACutAndTheRestIsDamage) {
  const std::string whole = TwoRuns();
  // Every cut inside the last frame: the runs before it read whole.
  const size_t last = 4 + (kEntrySize + 3) + (kEntrySize + 2) + 12;
  for (size_t cut = 1; cut < last; ++cut) {
    const Read r = ReadBytes(whole.substr(0, whole.size() - cut));
    EXPECT_EQ(r.damage, "") << cut;
    EXPECT_TRUE(r.j.torn);
    ASSERT_EQ(r.j.runs.size(), 2u);
    EXPECT_EQ(r.j.runs[1].entry_count, 0u) << cut;
  }

  struct Case {
    size_t at;
    char value;
    const char* damage;
  };
  const size_t changes = kJournalHeaderSize + 40;  // the first changes frame
  const Case cases[] = {
      {0, 'X', "not an undo journal"},
      {4, 3, "an undo journal of version 3"},
      {changes + 20, 0x55, "a frame that fails its check at byte 48"},
      {changes + 2, 1, "a frame of no known form at byte 48"},
      {changes, 7, "a frame of no known form at byte 48"},
      // A length past what a writer makes, and one that stays within it
      // but runs past the end: neither is a cut, the runs behind stand.
      {changes + 7, 0x7F, "a frame of no known form at byte 48"},
      {changes + 5, 0x10, "a frame whose length runs past the end at byte 48"},
  };
  for (const Case& c : cases) {
    std::string bytes = whole;
    bytes[c.at] = c.value;
    const Read r = ReadBytes(bytes);
    EXPECT_EQ(r.damage, c.damage) << c.at;
  }
  // A cut anywhere but at the end: a frame gone from the middle leaves the
  // next one out of place, or, cut from a changes frame, fails the check.
  std::string gap = whole;
  gap.erase(changes + 10, 6);
  EXPECT_NE(ReadBytes(gap).damage, "");

  // Changes with no run begun are out of place.
  std::string orphan;
  AppendJournalHeader(&orphan);
  const JournalEntry one[] = {Entry(1)};
  AppendChangesFrame(&orphan, one);
  EXPECT_EQ(ReadBytes(orphan).damage, "a frame out of place at byte 8");
  // None there: an empty journal.
  MemEnv none;
  Journal j;
  std::string damage;
  ASSERT_TRUE(ReadJournal(none, kJournalFileName, 0, &j, &damage).ok());
  EXPECT_FALSE(j.exists);
  EXPECT_TRUE(j.runs.empty());
}

TEST(JournalReaderTest, NumbersGoOnPastDamageAndNeverWrap) {
  std::string bytes = TwoRuns();
  bytes[kJournalHeaderSize + 40 + 20] ^= 1;  // damage before run 9
  MemEnv env;
  env.SetFile(kJournalFileName, bytes);
  uint32_t highest = 0;
  ASSERT_TRUE(HighestSerialIn(env, kJournalFileName, &highest).ok());
  EXPECT_EQ(highest, 9u);
  ASSERT_TRUE(HighestSerialIn(env, "KELVOR.U07", &highest).ok());
  EXPECT_EQ(highest, 0u);

  uint32_t next = 0;
  ASSERT_TRUE(NextSerial(41, &next).ok());
  EXPECT_EQ(next, 42u);
  EXPECT_FALSE(NextSerial(UINT32_MAX, &next).ok());
  EXPECT_EQ(next, 42u);
}

}  // namespace
}  // namespace kelvor
