/*
 * Checks the dispatcher, the install places and the usage box without running a real mode. Fake
 * modes stand in for the menu, the utility and the night run; each notes what it was handed in one
 * shared record and returns a status of its own. The fixture runs the dispatcher over a temporary
 * folder with a fresh screen, then keeps the screen and the reason for the test to look at. Tests
 * read the shared record after a run and before the next, which clears it.
 */
#include "control/dispatch.h"

#include <gtest/gtest.h>

#include "console/testing/fake_console.h"
#include "control/install_places.h"
#include "control/usage_box.h"
#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"
#include "host/version.h"

namespace kelvor {
namespace {

// What the fake modes saw.
struct Seen {
  // Stays empty when no mode was called, which is how a refused command line is told apart.
  std::string mode;
  int16_t from = 0, to = 0, days = 0;
  std::string today_text;
  bool direct = false;
};
// Global because Modes holds plain function pointers, which cannot carry a captured object.
Seen seen;

// The fakes return 7, 8 and 9, so a status seen by a test names the mode it came from and shows
// that RunProgram passes it on unchanged.
int FakeMenu(Program& p) {
  seen.mode = "menu";
  seen.direct = p.settings.direct_screen_writes != 0;
  return 7;
}
int FakeUtility(Program&) {
  seen.mode = "utility";
  return 8;
}
int FakeRun(Program& p, int16_t from, int16_t to, int16_t days) {
  seen = Seen{"run",
              from,
              to,
              days,
              p.start.today_text,
              p.settings.direct_screen_writes != 0};
  return 9;
}

class DispatchTest : public ::testing::Test {
 protected:
  // Clears the record and the screen but not the folder, so a settings file made by one run is
  // loaded by the next run of the same test.
  int Run(std::vector<std::string> args) {
    seen = Seen{};
    fake_ = std::make_unique<FakeConsole>();
    Program p;
    p.env = &env_;
    p.console = &fake_->console;
    const int status =
        RunProgram(p, args, Modes{FakeMenu, FakeUtility, FakeRun});
    // Copied out because the Program ends with this call.
    reason_ = p.diag.reason();
    return status;
  }
  // Needs both halves: no mode was entered, and the box's heading stands on row 5 behind its left
  // border.
  bool ShowedUsage() const {
    return seen.mode.empty() && RowText(fake_->console.screen, 5, 1, 24) ==
                                    "\xBA  Invaild Command Line:";
  }

  // The order matters: real_ is built from dir_'s path and env_ wraps real_, so each must be
  // declared after the one it uses.
  TempDir dir_;
  std::unique_ptr<Env> real_ = NewPosixEnv(dir_.path());
  FaultEnv env_{real_.get()};
  std::unique_ptr<FakeConsole> fake_;
  std::string reason_;
};

// "UTILITY 20 10" has three words, as a night run has, and still goes to the utility. "CONFIGX"
// shows that the whole word must match.
TEST_F(DispatchTest, CommandWordsComeBeforeTheArgumentCount) {
  struct Case {
    std::vector<std::string> args;
    std::string mode;
    int status;
  } cases[] = {
      {{"CONFIG"}, "menu", 7},
      {{"Config", "x", "y", "z", "w"}, "menu", 7},
      {{"utility"}, "utility", 8},
      {{"UTILITY", "20", "10"}, "utility", 8},
      {{"20", "10", "30"}, "run", 9},
      {{"CONFIGX"}, "", kExitUsage},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Run(k.args), k.status) << k.args[0];
    EXPECT_EQ(seen.mode, k.mode) << k.args[0];
  }
}

// A crontab line with a number missing must not read as a good night: the
// box as ever, then status 2 and its line for standard error.
TEST_F(DispatchTest, AnyOtherCommandLineShowsTheUsageBoxAndFails) {
  const std::vector<std::vector<std::string>> lines = {
      {}, {"20", "10"}, {"20", "10", "30", "40"}, {"hello"}, {""}};
  // The settings file is removed before each run, so the size check below proves that this very
  // command line created it again.
  for (const auto& args : lines) {
    ::unlink(dir_.File("KELVOR.DAT").c_str());
    EXPECT_EQ(Run(args), kExitUsage);
    EXPECT_EQ(reason_,
              "usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY");
    EXPECT_TRUE(ShowedUsage()) << args.size();
    EXPECT_EQ(fake_->display.bells, 1);
    EXPECT_EQ(dir_.Read("KELVOR.DAT").size(), 56u);
  }
}

// --help is the box and where the manuals are, asked for in any folder:
// it makes no settings file there. Only the exact word is help.
TEST_F(DispatchTest, HelpShowsTheBoxAndTheManualsPlaces) {
  EXPECT_EQ(Run({"--help"}), kExitOk);
  EXPECT_TRUE(ShowedUsage());
  EXPECT_EQ(reason_, "");
  EXPECT_FALSE(dir_.Exists("KELVOR.DAT"));
  // Run leaves program_path unset, so the places to expect are those for an empty path.
  const InstallPlaces places = FindInstallPlaces("");
  EXPECT_EQ(RowText(fake_->console.screen, 19, 1, 80)
                .rfind("The manual: man kelvor (" + places.manual + ")", 0),
            0u);
  EXPECT_EQ(RowText(fake_->console.screen, 20, 1, 80)
                .rfind("KELVOR.DOC: " + places.doc, 0),
            0u);
  for (const char* other : {"--HELP", "-h", "--help=x"}) {
    EXPECT_EQ(Run({other}), kExitUsage) << other;
  }
  // Help is given only when it is the sole word; with a second one the line falls through to the
  // count check.
  EXPECT_EQ(Run({"--help", "CONFIG"}), kExitUsage);
}

// One build goes both under /usr/local and, packaged, under /usr: the
// places follow the folder the program stands in.
TEST(InstallPlacesTest, UnderThePrefixTheProgramStandsIn) {
  const std::string bin = KELVOR_INSTALL_BINDIR;
  const InstallPlaces configured = FindInstallPlaces("");
  struct Case {
    std::string program;
    std::string prefix;  // "" : the configured places
  } cases[] = {
      {"/usr/" + bin + "/kelvor", "/usr"},
      {"/tmp/root/usr/local/" + bin + "/kelvor", "/tmp/root/usr/local"},
      {"/" + bin + "/kelvor", ""},  // the root as prefix
      {"/work/build/kelvor", "-"},
      {"/work/x" + bin + "/kelvor", "-"},
      {"kelvor", "-"},
  };
  for (const Case& c : cases) {
    const InstallPlaces got = FindInstallPlaces(c.program);
    // "-" marks the cases that fall back to the configured places. An empty prefix is the root, so
    // its paths begin directly with a slash.
    if (c.prefix == "-") {
      EXPECT_EQ(got.manual, configured.manual) << c.program;
      EXPECT_EQ(got.doc, configured.doc) << c.program;
      continue;
    }
    EXPECT_EQ(got.manual,
              c.prefix + "/" KELVOR_INSTALL_MANDIR "/man1/kelvor.1.gz")
        << c.program;
    EXPECT_EQ(got.doc, c.prefix + "/" KELVOR_INSTALL_DOCDIR "/KELVOR.DOC")
        << c.program;
  }
}

// The modes get the numbers, the clock and the settings as loaded.
TEST_F(DispatchTest, NumbersTheClockAndTheScreenSetting) {
  env_.SetNow({2000, 1, 5, 3, 4, 5});
  EXPECT_EQ(Run({"20", "10", "-5"}), 9);
  EXPECT_EQ(seen.from, 20);
  EXPECT_EQ(seen.to, 10);
  EXPECT_EQ(seen.days, -5);
  EXPECT_EQ(seen.today_text, "01-05-100");
  EXPECT_TRUE(seen.direct);  // the created defaults have it on

  env_.SetNow({1993, 5, 12, 0, 0, 0});
  // The numbers end up in 16 bits: 70000 - 65536 = 4464. A word without digits gives 0, and
  // neither is refused as a wrong command line.
  EXPECT_EQ(Run({"70000", "abc", "99999999999999999999"}), 9);
  EXPECT_EQ(seen.from, 4464);
  EXPECT_EQ(seen.to, 0);
  EXPECT_EQ(seen.days, -1);
  EXPECT_EQ(seen.today_text, "05-12-93");

  dir_.Write("KELVOR.DAT", std::string(56, '\0'));
  Run({"CONFIG"});
  EXPECT_FALSE(seen.direct);
}

TEST(UsageBoxTest, CellByCell) {
  FakeConsole f;
  Console& c = f.console;
  // Text left on the screen beforehand shows that the box clears what was there.
  WriteText(c, "old text");
  ShowUsageBox(c);
  const Screen& s = c.screen;
  const char* inner[] = {
      nullptr,  // the credit lines are ours to word; checked below
      nullptr,
      "",
      "  Invaild Command Line:",
      "",
      "  KELVOR (SECURITY LEVEL) (TO SECURITY LEVEL) (DAYS)",
      "",
      "  EXAMPLE:",
      "",
      "  KELVOR 20 10 30     ( Nightly Maint      )",
      "",
      "  KELVOR CONFIG       ( To Config KELVOR   )",
      "",
      "  KELVOR UTILITY      ( To Run The Utility )",
      "",
      "  See The KELVOR.DOC File For Help With Commands And Setup",
  };
  EXPECT_EQ(RowText(s, 1, 1, 70), "\xC9" + std::string(68, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(s, 18, 1, 70), "\xC8" + std::string(68, '\xCD') + "\xBC");
  for (int i = 0; i < 16; ++i) {
    // The sixteen inner lines fill rows 2 to 17, between the borders on rows 1 and 18; index 3,
    // the heading, lands on row 5.
    const int row = i + 2;
    EXPECT_EQ(s.At(1, row).ch, 0xBA);
    EXPECT_EQ(s.At(70, row).ch, 0xBA);
    if (inner[i] != nullptr) {
      std::string text(inner[i]);
      text.resize(68, ' ');
      EXPECT_EQ(RowText(s, row, 2, 68), text) << row;
    }
  }
  EXPECT_EQ(RowText(s, 2, 2, 15), "  KELVOR v" KELVOR_VERSION " ");
  for (int row = 1; row <= 18; ++row) {
    EXPECT_TRUE(RunHasAttr(s, row, 1, 70, 0x1F)) << row;
    EXPECT_EQ(RowText(s, row, 71, 10), std::string(10, ' ')) << row;
    EXPECT_TRUE(RunHasAttr(s, row, 71, 10, 0x07)) << row;
  }
  for (int row = 19; row <= 25; ++row) {
    EXPECT_EQ(RowText(s, row), std::string(80, ' '));
    EXPECT_TRUE(RunHasAttr(s, row, 1, 80, 0x07));
  }
  // The cursor is left on the first row below the box, where the help text goes on with the
  // manual's place.
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.row, 19);
  EXPECT_EQ(f.display.bells, 1);
}

}  // namespace
}  // namespace kelvor
