// What a planted file or a full disk can do to the journal's own files:
// KELVOR.UNT and KELVOR.UND are never opened through a link, a journal
// another account wrote is kept aside and refused, and the temporary file
// is gone on every way out.
#include "journal/journal_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"
#include "host/testing/temp_dir.h"
#include "journal/journal_format.h"
#include "journal/journal_trust.h"
#include "settings/settings.h"
#include "undo/testing/undo_world.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

constexpr uid_t kOther = 1001;

std::string Users() {
  std::vector<UserRecord> users;
  for (int i = 0; i < 40; ++i) {
    // Appended, not "U" + ...: g++ 12 at -O3 takes a literal put before a
    // string for a copy that may overlap and warns (-Wrestrict), wrongly.
    users.push_back(MakeUser(std::string("U").append(std::to_string(i)),
                             i % 2 == 0 ? 20 : 30,
                             PackDate(1992, 1 + i % 12, 1 + i % 28)));
  }
  return Bytes(users);
}

// A BBS folder on the disk, logging to KELVOR.LOG.
struct Folder {
  TempDir dir;
  std::unique_ptr<Env> env = NewPosixEnv(dir.path());
  Folder() {
    SettingsRecord s;
    s.replace_stamp = 1;
    s.log_changes = 1;
    SetLogPath(&s, "KELVOR.LOG");
    const auto bytes = EncodeSettings(s);
    dir.Write(kSettingsFileName, std::string(bytes.begin(), bytes.end()));
    dir.Write("SFUSERS.DAT", Users());
  }
  WorldRun Night() { return UndoWorld::KelvorIn(*env, {"20", "10", "30"}); }
  WorldRun Undo(const std::vector<std::string>& args) {
    return UndoWorld::UndoIn(*env, args);
  }
  // A link at `name` to `target`, owned by `owner` where we may give it.
  void Link(const std::string& name, const std::string& target, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(dir.File(name).c_str(), owner, owner), 0);
    }
  }
  bool IsLink(const std::string& name) const {
    struct stat st;
    return ::lstat(dir.File(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
};

TEST(JournalWriterTest, APlantedLinkIsNeverWrittenThrough) {
  // KELVOR.UNT where the first night makes its journal, and KELVOR.UND:
  // the file they lead to keeps its bytes, the night goes on.
  for (const char* planted : {kJournalTempName, kJournalFileName}) {
    SCOPED_TRACE(planted);
    Folder f;
    TempDir elsewhere;
    elsewhere.Write("victim", "root's own file");
    f.Link(planted, elsewhere.File("victim"), kOther);
    const WorldRun night = f.Night();
    EXPECT_EQ(night.status, 0) << night.reason;
    EXPECT_EQ(elsewhere.Read("victim"), "root's own file");
    EXPECT_FALSE(f.IsLink(kJournalFileName));
    EXPECT_FALSE(f.dir.Exists(kJournalTempName));
    // A link where the journal stood is kept aside, still a link.
    EXPECT_EQ(f.IsLink(KeptAsideName(1)), planted == kJournalFileName);
    const WorldRun restore = f.Undo({"restore", "1"});
    EXPECT_EQ(restore.status, 0) << restore.reason;
    EXPECT_TRUE(f.dir.Read("SFUSERS.DAT") == Users());
  }
}

TEST(JournalWriterTest, AJournalAnotherAccountMayWriteIsNotTrusted) {
  const bool root = ::geteuid() == 0;
  struct Case {
    uid_t owner;
    mode_t mode;
    std::string distrust;  // "" for trusted
  } cases[] = {
      {::geteuid(), 0644, ""},
      {::geteuid(), 0664, "writable by others (mode 0664), not trusted"},
      {::geteuid(), 0646, "writable by others (mode 0646), not trusted"},
      {kOther, 0644, root ? "owned by uid 1001, not trusted" : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distrust);
    Folder f;
    ASSERT_EQ(f.Night().status, 0);
    const std::string night_users = f.dir.Read("SFUSERS.DAT");
    const std::string journal = f.dir.File(kJournalFileName);
    ASSERT_EQ(::chmod(journal.c_str(), c.mode), 0);
    if (root) {
      ASSERT_EQ(::chown(journal.c_str(), c.owner, c.owner), 0);
    }
    std::string distrust;
    ASSERT_TRUE(CheckJournalTrust(*f.env, &distrust).ok());
    EXPECT_EQ(distrust, c.distrust);
    const WorldRun restore = f.Undo({"restore", "1"});
    if (c.distrust.empty()) {
      EXPECT_EQ(restore.status, 0) << restore.reason;
      continue;
    }
    EXPECT_EQ(restore.status, 1);
    const std::string said = std::string(kJournalFileName) + ": " + c.distrust;
    EXPECT_EQ(restore.reason, said);
    EXPECT_EQ(f.Undo({"list"}).reason, said);
    EXPECT_TRUE(f.dir.Read("SFUSERS.DAT") == night_users);
    // The owner of the user file may keep the journal: the BBS's account.
    if (root && c.owner == kOther) {
      ASSERT_EQ(::chown(f.dir.File("SFUSERS.DAT").c_str(), kOther, kOther), 0);
      ASSERT_TRUE(CheckJournalTrust(*f.env, &distrust).ok());
      EXPECT_EQ(distrust, "");
      ASSERT_EQ(::chown(f.dir.File("SFUSERS.DAT").c_str(), 0, 0), 0);
    }
    // The next night keeps it aside and begins its own.
    f.dir.Write("SFUSERS.DAT", Users());
    ASSERT_EQ(f.Night().status, 0);
    EXPECT_TRUE(f.dir.Exists(KeptAsideName(1)));
    ASSERT_TRUE(CheckJournalTrust(*f.env, &distrust).ok());
    EXPECT_EQ(distrust, "");
  }
}

TEST(JournalWriterTest, AGroupWritableUmaskLeavesAJournalTheNextNightTrusts) {
  Folder f;
  const mode_t was = ::umask(002);
  const WorldRun night = f.Night();
  ::umask(was);
  ASSERT_EQ(night.status, 0) << night.reason;
  struct stat st;
  ASSERT_EQ(::stat(f.dir.File(kJournalFileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  std::string distrust;
  ASSERT_TRUE(CheckJournalTrust(*f.env, &distrust).ok());
  EXPECT_EQ(distrust, "");
}

TEST(JournalWriterTest, ALinkTheProtectedRuleRefusesIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another owner need root";
  // The change log linked by another account in a folder it does not own:
  // the night changes nobody. Linked by the folder's owner, it is followed.
  for (uid_t owner : {kOther, uid_t{0}}) {
    SCOPED_TRACE(owner);
    Folder f;
    TempDir elsewhere;
    elsewhere.Write("KELVOR.LOG", "");
    f.Link("KELVOR.LOG", elsewhere.File("KELVOR.LOG"), owner);
    const WorldRun night = f.Night();
    if (owner == kOther) {
      EXPECT_EQ(night.status, 1);
      EXPECT_NE(night.reason.find(f.dir.File("KELVOR.LOG") +
                                  ": a link owned by uid 1001, not followed"),
                std::string::npos)
          << night.reason;
      EXPECT_TRUE(f.dir.Read("SFUSERS.DAT") == Users());
      EXPECT_EQ(elsewhere.Read("KELVOR.LOG"), "");
    } else {
      EXPECT_EQ(night.status, 0) << night.reason;
      EXPECT_NE(elsewhere.Read("KELVOR.LOG"), "");
    }
  }
}

TEST(JournalWriterTest, NoTemporaryFileOutlivesAFailedWrite) {
  // A full disk at the first frame of a new journal, and at the bound.
  for (int earlier : {0, kJournalRuns}) {
    SCOPED_TRACE(earlier);
    UndoWorld w(Users());
    for (int k = 0; k < earlier; ++k) {
      w.SetNow(ClockReading{1993, 3, 1 + k, 4, 30, 0});
      ASSERT_EQ(w.Kelvor({"UTILITY"}, "Y30\r").status, 0);
    }
    const std::string journal = w.File(kJournalFileName);
    const std::string users = w.File("SFUSERS.DAT");
    const bool existed = w.Exists(kJournalFileName);
    w.SetNow(ClockReading{1993, 3, 31, 4, 30, 0});
    const WorldRun night =
        w.Kelvor({"20", "10", "30"}, "", [earlier](FaultEnv& env) {
          env.FailNth(kJournalTempName, FileOp::kWrite, earlier == 0 ? 1 : 2,
                      ENOSPC);
        });
    EXPECT_EQ(night.status, 1);
    EXPECT_FALSE(w.Exists(kJournalTempName));
    EXPECT_EQ(w.Exists(kJournalFileName), existed);
    EXPECT_TRUE(w.File(kJournalFileName) == journal);
    EXPECT_TRUE(w.File("SFUSERS.DAT") == users);
  }
}

TEST(JournalWriterTest, AFileStillOpenForWritingIsNotRenamed) {
  MemEnv env;
  std::unique_ptr<File> file;
  ASSERT_TRUE(env.Open(kJournalTempName, OpenMode::kCreateNew, &file).ok());
  EXPECT_EQ(env.Rename(kJournalTempName, kJournalFileName, RenameMode::kReplace)
                .error(),
            EBUSY);
  ASSERT_TRUE(file->Close().ok());
  EXPECT_TRUE(
      env.Rename(kJournalTempName, kJournalFileName, RenameMode::kReplace)
          .ok());
}

}  // namespace
}  // namespace kelvor
