// The real kelvor-report on real files: what scripts will rely on (JSON a
// real parser reads, TSV columns that hold), the exit statuses and their
// lines, and files left exactly as they were.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <set>

#include "cli/output.h"
#include "cli/testing/run_binary.h"
#include "host/env.h"
#include "host/testing/temp_dir.h"
#include "host/version.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

const std::string kReport = KELVOR_REPORT_BINARY;
const std::string kKelvor = KELVOR_BINARY;

std::string SettingsBytes(bool restamp) {
  SettingsRecord s;
  s.replace_stamp = restamp;
  s.log_changes = 1;
  SetLogPath(&s, "KELVOR.LOG");
  const auto b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

// 64 lapsed level-20 users whose names hold every byte value between them
// (four each; a zero byte ends a name, as it ends every text), and one
// young user.
std::vector<UserRecord> EveryByteUsers() {
  std::vector<UserRecord> users;
  for (int i = 0; i < 64; ++i) {
    std::string name;
    for (int b = 0; b < 4; ++b) name.push_back(static_cast<char>(i * 4 + b));
    name += "\"\\";  // what JSON itself must escape
    users.push_back(MakeUser(name, 20, PackDate(1990, 1, 1), 0x1234,
                             static_cast<uint8_t>(i)));
  }
  users.push_back(MakeUser("YOUNG", 20, PackDate(2099, 1, 1)));
  return users;
}

BinaryRun Report(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {kReport, "-C", dir.path()});
  return RunBinary(args);
}

// The names of a JSON document's rows as python3's json module reads them,
// handed back as JSON with every character beyond ASCII escaped.
std::vector<std::string> NamesThroughPython(const TempDir& dir,
                                            const std::string& doc) {
  dir.Write("doc.json", doc);
  const BinaryRun py =
      RunBinary({"/usr/bin/env", "python3", "-c",
                 "import json,sys\n"
                 "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                 "print(json.dumps([r['name'] for r in d['rows']]))\n",
                 dir.File("doc.json")});
  EXPECT_EQ(py.status, 0) << py.err;
  if (py.status != 0) return {};
  return nlohmann::json::parse(py.out).get<std::vector<std::string>>();
}

TEST(ReportBinaryTest, JsonReadsBackWithEveryNameByteAndTsvColumnsHold) {
  TempDir dir;
  const std::vector<UserRecord> users = EveryByteUsers();
  dir.Write("SFUSERS.DAT", Bytes(users));
  dir.Write("KELVOR.DAT", SettingsBytes(true));
  std::vector<std::string> names;
  for (size_t i = 0; i < 64; ++i) {
    char name[kMaxNameLength + 1];
    names.push_back(
        ShownText(std::string_view(name, NameText(users[i], name))));
  }

  const BinaryRun preview =
      Report(dir, {"preview", "20", "10", "30", "--format", "json"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.err, "");
  EXPECT_EQ(NamesThroughPython(dir, preview.out), names);

  // The night writes the same users to its log; the log reads back with the
  // same names (a name of more than 35 columns is kept whole).
  const BinaryRun night = RunBinary({kKelvor, "20", "10", "30"}, dir.path());
  ASSERT_EQ(night.status, 0) << night.err;
  const BinaryRun log = Report(dir, {"log", "--format", "json"});
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(NamesThroughPython(dir, log.out), names);

  const BinaryRun levels = Report(dir, {"levels", "--format", "json"});
  ASSERT_EQ(levels.status, 0) << levels.err;
  dir.Write("levels.json", levels.out);
  const BinaryRun jq = RunBinary({"/usr/bin/env", "python3", "-c",
                                  "import json,sys\n"
                                  "d = json.load(open(sys.argv[1]))\n"
                                  "print(sum(r['users'] for r in d['rows']))\n",
                                  dir.File("levels.json")});
  EXPECT_EQ(jq.out, "65\n") << jq.err;

  // TSV: a header and one line per row, each of exactly its verb's fields
  // (eight for the log, seven for the preview), whatever bytes the names
  // held.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"log", "--format", "tsv"},
        std::vector<std::string>{"preview", "10", "5", "0", "--format",
                                 "tsv"}}) {
    const BinaryRun tsv = Report(dir, args);
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    size_t lines = 0;
    size_t start = 0;
    for (size_t end; (end = tsv.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = tsv.out.substr(start, end - start);
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'),
                args[0] == "log" ? 7 : 6)
          << line;
      EXPECT_EQ(line.find('\r'), std::string::npos);
      ++lines;
    }
    EXPECT_EQ(start, tsv.out.size());  // ends with a line end
    EXPECT_EQ(lines, 65u) << args[0];
  }
}

struct FileState {
  std::string bytes;
  struct timespec mtime;
};

std::map<std::string, FileState> Snapshot(const TempDir& dir) {
  std::map<std::string, FileState> files;
  DIR* d = ::opendir(dir.path().c_str());
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    ::stat(dir.File(name).c_str(), &st);
    files[name] = {dir.Read(name), st.st_mtim};
  }
  ::closedir(d);
  return files;
}

TEST(ReportBinaryTest, EveryVerbLeavesEveryFileAsItWas) {
  for (const bool with_settings : {true, false}) {
    TempDir dir;
    dir.Write("SFUSERS.DAT", Bytes(EveryByteUsers()) + "short");
    if (with_settings) dir.Write("KELVOR.DAT", SettingsBytes(false));
    dir.Write("KELVOR.LOG", "\r\n03-31-93 Maint Ran\r\n");
    // An old time, so that any write or touch would show.
    for (const char* name : {"SFUSERS.DAT", "KELVOR.DAT", "KELVOR.LOG"}) {
      const struct timespec times[2] = {{1000, 0}, {1000, 0}};
      ::utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0);
    }
    const auto before = Snapshot(dir);
    for (const char* format : {"table", "tsv", "json"}) {
      for (const std::vector<std::string>& verb :
           {std::vector<std::string>{"preview", "20", "10", "0"},
            std::vector<std::string>{"levels"},
            std::vector<std::string>{"log", "KELVOR.LOG"},
            std::vector<std::string>{"log"},
            std::vector<std::string>{"check"}}) {
        std::vector<std::string> args = verb;
        args.insert(args.end(), {"--format", format});
        const BinaryRun run = Report(dir, args);
        // Without KELVOR.DAT the log's path is the default one, not there.
        const bool missing_log =
            !with_settings &&
            ((args[0] == "log" && args[1] == "--format") || args[0] == "check");
        EXPECT_EQ(run.status, missing_log ? 1 : 0) << args[0] << run.err;
        const auto after = Snapshot(dir);
        ASSERT_EQ(after.size(), before.size()) << args[0] << " " << format;
        for (const auto& [name, state] : before) {
          const FileState& now = after.at(name);
          EXPECT_EQ(now.bytes, state.bytes) << name;
          EXPECT_EQ(now.mtime.tv_sec, state.mtime.tv_sec) << name;
          EXPECT_EQ(now.mtime.tv_nsec, state.mtime.tv_nsec) << name;
        }
      }
    }
  }
}

TEST(ReportBinaryTest, ExitStatusesAndTheirLines) {
  TempDir dir;
  const std::string users = dir.File("SFUSERS.DAT");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  dir.MakeDir("KELVOR.DAT");  // there, and cannot be read
  const Case cases[] = {
      {{"levels"},
       1,
       "kelvor-report: " + users + ": No such file or directory\n"},
      {{"preview", "20", "10", "30"},
       1,
       "kelvor-report: " + dir.File("KELVOR.DAT") + ": Is a directory\n"},
      // A log whose folder is missing (one whose folder is there was not
      // written yet: no night has logged).
      {{"log", "old/old.log"},
       1,
       "kelvor-report: change log " + dir.File("old/old.log") +
           ": No such file or directory\n"},
      // A folder that is not there: the night's cd would fail.
      {{"check", "-C", dir.File("none")},
       1,
       "kelvor-report: " + dir.File("none") + ": no such folder\n"},
      {{"levels", "-C", dir.File("SFUSERS.DAT")},
       1,
       "kelvor-report: " + dir.File("SFUSERS.DAT") + ": no such folder\n"},
      {{"levels", "--format", "xml"},
       2,
       "kelvor-report: --format: table, tsv or json, not 'xml'\n"},
      // A word that would retitle the terminal reaches standard error as
      // plain text.
      {{"preview", "20", "10", "30", "--as-of", "\x1b]0;PWNED\x07"},
       2,
       "kelvor-report: --as-of: a date as YYYY-MM-DD, not '?]0;PWNED?'\n"},
  };
  for (const Case& c : cases) {
    const BinaryRun run = Report(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
    // check's lines are its output, failed or not.
    if (c.args[0] != "check") {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  const BinaryRun help = RunBinary({kReport, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage:\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  const BinaryRun version = RunBinary({kReport, "log", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kelvor-report " KELVOR_VERSION "\n");

  // The user file a directory: refused like any file that cannot be read.
  dir.MakeDir("SFUSERS.DAT");
  const BinaryRun folder = Report(dir, {"levels"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "kelvor-report: " + users + ": Is a directory\n");
  // Output that cannot be written is a failure too.
  const BinaryRun full =
      RunBinary({"/bin/sh", "-c", "\"$0\" --version > /dev/full", kReport});
  EXPECT_EQ(full.status, 1);
}

TEST(ReportBinaryTest, TheLogPathComesOutAsUtf8ThatPythonReads) {
  TempDir dir;
  SettingsRecord s;
  SetLogPath(&s, "LOG\x9B\xE9.TXT");
  const auto settings = EncodeSettings(s);
  dir.Write("KELVOR.DAT", std::string(settings.begin(), settings.end()));
  const std::string log = "\r\n03-31-93 Maint Ran\r\n";
  dir.Write("LOG\x9B\xE9.TXT", log);
  dir.Write("caf\u00E9.log", log);
  const struct {
    std::vector<std::string> args;
    std::string shown;  // the path's end, as the output names it
  } cases[] = {
      {{"log"}, "/LOG\u00A2\u0398.TXT"},             // code page 437
      {{"log", "caf\u00E9.log"}, "/caf\u00E9.log"},  // the shell's own
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", "json"});
    const BinaryRun json = Report(dir, args);
    ASSERT_EQ(json.status, 0) << json.err;
    dir.Write("doc.json", json.out);
    const BinaryRun tool = RunBinary(
        {"/usr/bin/env", "python3", "-m", "json.tool", dir.File("doc.json")});
    EXPECT_EQ(tool.status, 0) << tool.err;
    const std::string named = nlohmann::json::parse(json.out)["log"];
    EXPECT_TRUE(named.ends_with(c.shown)) << named;

    const BinaryRun table = Report(dir, c.args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(c.shown + ".\n"), std::string::npos) << table.out;
  }
}

TEST(ReportBinaryTest, OutputThatCouldNotBeWrittenIsAFailure) {
  TempDir dir;
  dir.Write("SFUSERS.DAT", Bytes(EveryByteUsers()));
  dir.Write("KELVOR.DAT", SettingsBytes(true));
  dir.Write("KELVOR.LOG", "\r\n03-31-93 Maint Ran\r\n");
  const std::string said =
      "kelvor-report: standard output could not be written: ";
  const struct {
    const char* redirect;
    std::string reason;
  } outputs[] = {{">&-", "it is closed"},
                 {">/dev/full", "No space left on device"}};
  for (const auto& output : outputs) {
    for (const char* args : {"preview 20 10 30", "levels --format tsv",
                             "log --format json", "--version"}) {
      const BinaryRun run = RunBinary(
          {"/bin/sh", "-c",
           std::string("\"$0\" -C \"$1\" ") + args + " " + output.redirect,
           kReport, dir.path()});
      EXPECT_EQ(run.status, 1) << args << " " << output.redirect;
      EXPECT_EQ(run.err, said + output.reason + "\n")
          << args << " " << output.redirect;
    }
  }
}

// What preview says would stop the night, and check's verdict, against
// what the real night then does in the same folder.
TEST(ReportBinaryTest, PreviewAndCheckTellWhatStopsTheNight) {
  struct Case {
    const char* what;
    bool settings;  // without them the default log path, a DOS folder
    bool lock;      // another kelvor holds KELVOR.DAT's lock
  };
  for (const Case& c : {Case{"a good folder", true, false},
                        Case{"the default log path", false, false},
                        Case{"the lock held", true, true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("SFUSERS.DAT", Bytes(EveryByteUsers()));
    // The night creates missing settings; the preview must see the same.
    if (c.settings) dir.Write("KELVOR.DAT", SettingsBytes(true));
    // Held as a running kelvor holds it.
    std::unique_ptr<Env> env = NewPosixEnv(dir.path());
    std::unique_ptr<FileLock> held;
    if (c.lock) {
      ASSERT_TRUE(env->LockFile("KELVOR.DAT", &held).ok());
    }
    const BinaryRun preview =
        Report(dir, {"preview", "20", "10", "30", "--format", "json"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    const nlohmann::json blocked =
        nlohmann::json::parse(preview.out)["summary"]["blocked_by"];
    const BinaryRun table = Report(dir, {"preview", "20", "10", "30"});
    const BinaryRun check = Report(dir, {"check"});
    const BinaryRun night = RunBinary({kKelvor, "20", "10", "30"}, dir.path());
    held.reset();
    if (night.status == 0) {
      EXPECT_TRUE(blocked.is_null()) << blocked;
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_NE(dir.Read("KELVOR.LOG").find("64 User(s) Changed"),
                std::string::npos);
      continue;
    }
    EXPECT_EQ(night.status, 1);
    ASSERT_TRUE(blocked.is_string()) << night.err;
    EXPECT_EQ("kelvor: " + blocked.get<std::string>() + "\n", night.err);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, "kelvor-report: a night would change nobody here: " +
                             blocked.get<std::string>() + "\n");
    const std::string first =
        "This night would change nobody: " + blocked.get<std::string>() + ".\n";
    EXPECT_NE(table.out.find("\n\n" + first), std::string::npos) << table.out;
  }
}

// TSV has no summary: what the table would say in it reaches standard
// error, as one line, with status 0; the table says it in its output.
TEST(ReportBinaryTest, AGoodRunsNoticeGoesToStandardError) {
  TempDir dir;
  dir.Write("SFUSERS.DAT", Bytes(EveryByteUsers()));
  dir.Write("KELVOR.DAT", SettingsBytes(true));
  std::unique_ptr<Env> env = NewPosixEnv(dir.path());
  std::unique_ptr<FileLock> held;
  ASSERT_TRUE(env->LockFile("KELVOR.DAT", &held).ok());
  const std::string blocked =
      "another kelvor is running in " + dir.path() + " (KELVOR.DAT is locked)";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"preview", "20", "10", "30", "--format", "tsv"},
       "kelvor-report: this night would change nobody: " + blocked + "\n"},
      {{"preview", "20", "10", "30"}, ""},
      {{"log", "--format", "tsv"},
       "kelvor-report: no night has logged yet: " + dir.File("KELVOR.LOG") +
           " is not there\n"},
      {{"log"}, ""},
  };
  for (const Case& c : cases) {
    const BinaryRun run = Report(dir, c.args);
    EXPECT_EQ(run.status, 0) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args.back();
    EXPECT_NE(run.out, "") << c.args.back();
  }
}

}  // namespace
}  // namespace kelvor
