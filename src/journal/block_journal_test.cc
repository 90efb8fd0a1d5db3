/*
 * Runs one BlockJournal over a block of four records, three of them due, and reads the journal
 * back from memory. Plan serves both as the callback for the rest of the block and, through
 * EntryOf, as the maker of the entry for the record at hand, so a record that did not change
 * compares equal to its planned entry.
 */
#include "journal/block_journal.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"
#include "journal/journal_reader.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

// Due: level 20; lowered to 10 and cleared.
bool Plan(const UserRecord& r, JournalEntry* e) {
  if (SecurityLevel(r) != 20) return false;
  e->fields = kLevelField | kStampField;
  e->old_level = 20;
  e->old_stamp = GetStamp(r);
  e->new_level = 10;
  e->new_stamp = {};
  return true;
}

// The entry of a record found due.
JournalEntry EntryOf(const UserRecord& r) {
  JournalEntry e;
  EXPECT_TRUE(Plan(r, &e));
  return e;
}

TEST(BlockJournalTest, OneWriteABlockAndAFreshEntryForARecordChangedMeanwhile) {
  const std::vector<UserRecord> records = {
      MakeUser("A", 20, PackDate(1992, 1, 1)),
      MakeUser("B", 10, PackDate(1992, 1, 2)),
      MakeUser("C", 20, PackDate(1992, 1, 3)),
      MakeUser("D", 20, PackDate(1992, 1, 4)),
  };
  // The records have the indexes 832 to 835; B, at 833, is at level 10 and so not due.
  const UserBlock block{832, records, 0};
  MemEnv mem;
  FaultEnv env(&mem);
  JournalWriter writer(env, RunStart{});
  BlockJournal journal(writer);
  ASSERT_TRUE(journal.Before(block, 832, EntryOf(records[0]), Plan).ok());
  // The first call already wrote C's entry, so this one finds it equal and writes nothing.
  ASSERT_TRUE(journal.Before(block, 834, EntryOf(records[2]), Plan).ok());
  // The BBS renewed D since the block was read.
  const UserRecord renewed = MakeUser("D", 20, PackDate(1993, 3, 1));
  ASSERT_TRUE(journal.Before(block, 835, EntryOf(renewed), Plan).ok());
  EXPECT_EQ(env.Count(kJournalTempName, FileOp::kWrite) +
                env.Count(kJournalFileName, FileOp::kAppend),
            3)
      << "the header, the block, and D afresh";

  Journal j;
  std::string damage;
  ASSERT_TRUE(ReadJournal(mem, kJournalFileName, 1, &j, &damage).ok());
  ASSERT_EQ(damage, "");
  ASSERT_EQ(j.runs.size(), 1u);
  const std::vector<JournalEntry>& e = j.runs[0].entries;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].index, 832u);
  EXPECT_EQ(e[1].index, 834u);
  EXPECT_EQ(e[2].index, 835u);
  // D's second entry carries the stamp it held just before its own write.
  EXPECT_EQ(e[3].index, 835u);
  EXPECT_EQ(e[3].old_stamp.date, PackDate(1993, 3, 1));
}

}  // namespace
}  // namespace kelvor
