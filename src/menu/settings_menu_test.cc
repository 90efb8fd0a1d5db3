/*
 * Runs the settings menu against a settings file in a temporary folder, a fake console and
 * scripted key codes, then compares screen cells, exit status and file bytes with what is
 * expected. The fixture writes one known record before a test body starts; Run connects a key
 * source to the console, plays the codes and lets a callback see the screen at the moment a key is
 * asked for. The menu loads the file before it draws, so the file, not the record passed in,
 * decides the starting values. The file outlives a run, so a loop that saves writes the known
 * record back first.
 */
#include "menu/settings_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "host/clock.h"
#include "host/exit_status.h"
#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"
#include "host/version.h"
#include "settings/settings.h"
#include "userfile/user_record.h"

namespace kelvor {
namespace {

// The instances the program hands a mode.
struct Inputs {
  // Not owned, like the console below: both must be set before a run, as the wrapper dereferences
  // them at once.
  Env* env = nullptr;
  Diagnostics diag;
  Console* console = nullptr;
  StartTime start;
  SettingsRecord settings;
  UserRecord record;
};

// Passes no place for the saved flag. S and Q both return kExitOk, so a test tells them apart by
// the screen and the file.
int SettingsMenu(Inputs& p) {
  return kelvor::SettingsMenu(*p.env, p.diag, *p.console, &p.settings);
}

// Fills the cells of the path field where nothing has been typed.
constexpr char kShade = '\xB2';

// Lays out the file image without the program's own encoder: three 16-bit words, low byte first,
// then the path from byte 6, then zeros up to kSettingsSize. A replace of 2 becomes the bytes 02
// 00.
std::string SettingsBytes(int replace, int direct, int log,
                          const std::string& path) {
  std::string b;
  for (int v : {replace, direct, log}) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  }
  b += path;
  b.resize(kSettingsSize, '\0');
  return b;
}

// The 2 counts as on but is not the 1 a toggle writes, so a file still holding 2 shows that the
// switch was left alone.
const std::string kStored = SettingsBytes(2, 0, 1, "C:\\SF\\WORK\\KELVOR.LOG");

// Plays codes and lets a test look at (or mark) the screen each time the
// menu asks for a key; reports the end of input after the last code.
class HookedKeys : public KeySource {
 public:
  using Hook = std::function<void(size_t index, Screen& screen)>;
  HookedKeys(Console& c, std::vector<int> codes, Hook hook = nullptr)
      : c_(c), codes_(std::move(codes)), hook_(std::move(hook)) {}

  // The hook runs before the code is handed over, so it sees the screen as it stands at that read,
  // and index is the code's place in the script. It also runs for a read past the end, with index
  // equal to the number of codes.
  int ReadKey() override {
    if (hook_) hook_(next_, c_.screen);
    if (next_ < codes_.size()) return codes_[next_++];
    ++reads_past_end;
    return kNoKey;
  }

  // Counts the reads answered with kNoKey; more than 1 means the menu kept asking after the input
  // had ended.
  int reads_past_end = 0;

 private:
  Console& c_;
  std::vector<int> codes_;
  size_t next_ = 0;
  Hook hook_;
};

std::vector<int> Codes(const std::string& text) {
  std::vector<int> codes;
  // Through unsigned char the byte 0x84 becomes 132; a signed char would make it -124.
  for (unsigned char ch : text) codes.push_back(ch);
  return codes;
}

class SettingsMenuTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so dir_ has to stay in front of env_,
  // which is made from its path.
  SettingsMenuTest() : env_(NewPosixEnv(dir_.path())) {
    p_.env = env_.get();
    p_.console = &f_.console;
    dir_.Write("KELVOR.DAT", kStored);
  }

  // The key source stays in keys_ after the menu returns, so a test can still read its
  // reads_past_end; the next Run replaces it.
  int Run(std::vector<int> codes, HookedKeys::Hook hook = nullptr) {
    keys_ = std::make_unique<HookedKeys>(f_.console, std::move(codes),
                                         std::move(hook));
    f_.console.keys = keys_.get();
    return SettingsMenu(p_);
  }
  int Run(const std::string& text) { return Run(Codes(text)); }

  const Screen& screen() const { return f_.console.screen; }
  std::string Row(int row, int column = 1, int width = kColumns) const {
    return RowText(screen(), row, column, width);
  }
  // The row without its trailing blanks.
  std::string Line(int row) const {
    std::string s = Row(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased.
    return s.erase(s.find_last_not_of(' ') + 1);
  }

  TempDir dir_;
  std::unique_ptr<Env> env_;
  FakeConsole f_;
  Inputs p_;
  std::unique_ptr<HookedKeys> keys_;
};

TEST_F(SettingsMenuTest, MenuScreenShowsWhatTheFileHolds) {
  // What the program loaded at start is replaced by what the file holds now.
  p_.settings.replace_stamp = 0;
  // This path and the 0 above both differ from the file, so a menu that skipped its load would
  // show No in row 9 and OLD in row 11.
  SetLogPath(&p_.settings, "OLD");
  // With one key in the script the hook runs once, after the menu is drawn and before q prints
  // anything, so it catches the cursor at the prompt.
  int prompt_column = 0, prompt_row = 0;
  ASSERT_EQ(Run(Codes("q"),
                [&](size_t, Screen& s) {
                  prompt_column = s.column;
                  prompt_row = s.row;
                }),
            kExitOk);
  const Screen& s = screen();
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(Row(2, 1, 30), "KELVOR v" KELVOR_VERSION " - Internal Config");
  EXPECT_TRUE(RunHasAttr(s, 2, 1, static_cast<int>(Line(2).size()), 0x0C));
  EXPECT_NE(Line(3), "");
  EXPECT_TRUE(RunHasAttr(s, 3, 1, static_cast<int>(Line(3).size()), 0x0F));
  EXPECT_EQ(Line(4), "");
  EXPECT_NE(Line(5), "");
  EXPECT_TRUE(RunHasAttr(s, 5, 1, static_cast<int>(Line(5).size()), 0x09));
  EXPECT_EQ(Line(6), "");

  struct Item {
    int row;
    const char* text;
    uint8_t attr;
  } items[] = {
      {7, "<1> Use Direct Screen Writes.........................: No", 0x0D},
      {8, "<2> Log All Changes To A Log File....................: Yes", 0x0B},
      {9, "<3> Replace Subscription Date With New After Change..: Yes", 0x0A},
      {10, "<4> Full Path And File Name Of The Log File..........:", 0x0E},
      {11, "    C:\\SF\\WORK\\KELVOR.LOG", 0x0E},
      {12, "", 0x07},
      {13, "<S> Save and Quit.....................................", 0x09},
      {14, "<Q> Quit..............................................", 0x0C},
      {15, "", 0x07},
      {16, "Please Make A Selection:", 0x0F},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.row);
    EXPECT_EQ(Line(item.row), item.text);
    EXPECT_TRUE(RunHasAttr(s, item.row, 1,
                           static_cast<int>(std::string(item.text).size()),
                           item.attr));
  }
  // The dots pad the labels to one width: the colon lands in column 54 and a switch's value starts
  // in 56, behind one blank.
  for (int row = 7; row <= 10; ++row) EXPECT_EQ(Row(row, 54, 1), ":");
  EXPECT_EQ(Row(13, 54, 1), ".");
  EXPECT_EQ(Row(13, 55, 1), " ");
  EXPECT_EQ(Row(7, 56, 2), "No");
  EXPECT_EQ(Row(11, 5, 3), "C:\\");
  // The cursor waits behind the prompt.
  EXPECT_EQ(prompt_row, 16);
  // The prompt is 25 characters long with its trailing blank, which puts the cursor in column 26.
  EXPECT_EQ(prompt_column, 26);

  // Three line feeds take the cursor from row 16 to row 19.
  EXPECT_EQ(Line(19), "Aborting!");
  EXPECT_TRUE(RunHasAttr(s, 19, 1, 9, 0x0B));
  for (int row = 20; row <= kRows; ++row) EXPECT_EQ(Line(row), "");
  EXPECT_EQ(dir_.Read("KELVOR.DAT"), kStored);
}

TEST_F(SettingsMenuTest, TogglesStoreZeroOrOneAndShowTheNewValues) {
  // Stored: ReplaceStamp 2 (on), DirectScreenWrites 0, LogChanges 1.
  struct Case {
    const char* keys;
    const char* shown[3];  // items 1, 2, 3
    // In the order of the file, unlike shown: item 1 is direct, item 2 is log and item 3 is
    // replace. For "33" the stored 2 goes to 0 and then to 1, not back to 2.
    int replace, direct, log;
  } cases[] = {
      {"1", {"Yes", "Yes", "Yes"}, 2, 1, 1},
      {"2", {"No", "No", "Yes"}, 2, 0, 0},
      {"3", {"No", "Yes", "No"}, 0, 0, 1},
      {"33", {"No", "Yes", "Yes"}, 1, 0, 1},
      {"11", {"No", "Yes", "Yes"}, 2, 0, 1},
      {"123", {"Yes", "No", "No"}, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    TempDir dir;
    auto env = NewPosixEnv(dir.path());
    dir.Write("KELVOR.DAT", kStored);
    FakeConsole f;
    Inputs p;
    p.env = env.get();
    p.console = &f.console;
    f.keys.Add(Codes(k.keys));
    f.keys.Add({0});  // ends the input inside an extended key: nothing saved
    EXPECT_EQ(SettingsMenu(p), kExitFailure);
    for (int i = 0; i < 3; ++i) {
      // Four cells are compared, so "No" must be followed by two blanks and an "s" left over from
      // an earlier "Yes" would show.
      EXPECT_EQ(RowText(f.console.screen, 7 + i, 56, 4),
                (k.shown[i] + std::string("   ")).substr(0, 4));
    }
    EXPECT_EQ(dir.Read("KELVOR.DAT"), kStored);

    // The same keys, then S: the file holds the record with exactly the
    // flags as toggled.
    FakeConsole g;
    // p.settings still carries the toggles of the first run. The menu loads the file again, so key
    // 1 takes direct from 0 to 1 once more; without that load it would go back to 0 and the file
    // comparison would fail.
    p.console = &g.console;
    g.keys.Add(Codes(std::string(k.keys) + "S"));
    EXPECT_EQ(SettingsMenu(p), kExitOk);
    EXPECT_EQ(
        dir.Read("KELVOR.DAT"),
        SettingsBytes(k.replace, k.direct, k.log, "C:\\SF\\WORK\\KELVOR.LOG"));
    EXPECT_EQ(RowText(g.console.screen, 19, 1, 13), "Done Saving! ");
    EXPECT_TRUE(RunHasAttr(g.console.screen, 19, 1, 12, 0x0B));
  }
}

TEST_F(SettingsMenuTest, SaveAndQuitKeysInEitherCase) {
  for (const char* key : {"s", "S", "q", "Q"}) {
    SCOPED_TRACE(key);
    const bool save = key[0] == 's' || key[0] == 'S';
    dir_.Write("KELVOR.DAT", kStored);
    p_.console->screen = Screen();
    // "2" changes the record in memory; only a save takes it to the file.
    ASSERT_EQ(Run(std::string("2") + key), kExitOk);
    EXPECT_EQ(Line(19), save ? "Done Saving!" : "Aborting!");
    EXPECT_EQ(
        dir_.Read("KELVOR.DAT"),
        save ? SettingsBytes(2, 0, 0, "C:\\SF\\WORK\\KELVOR.LOG") : kStored);
    // Saving or quitting ends the menu on that key, without asking for another.
    EXPECT_EQ(keys_->reads_past_end, 0);
  }
}

TEST_F(SettingsMenuTest, TypedPathIsUpperCasedAndStoredAsText) {
  // In the last case 0, 71 takes the cursor to the start and three times 0, 77 to index 3, where
  // "a" replaces "x"; 0, 82 switches to inserting, so "y" goes in behind it and c:\x.log becomes
  // c:\ay.log.
  struct Case {
    std::vector<int> keys;  // after "4", before Enter
    const char* stored;
  } cases[] = {
      {Codes("c:\\bbs\\logs\\maint.log"), "C:\\BBS\\LOGS\\MAINT.LOG"},
      // Never a format: "%" and every other non-letter stays as typed.
      {Codes("c:\\100%s%n%%\x84.log"), "C:\\100%S%N%%\x84.LOG"},
      // Edited with the arrow keys: overtype the "x", insert a "y".
      {{'c', ':', '\\', 'x', '.', 'l', 'o', 'g', 0,  71,
        0,   77,  0,    77,  0,   77,  'a', 0,   82, 'y'},
       "C:\\AY.LOG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored);
    dir_.Write("KELVOR.DAT", kStored);
    std::vector<int> codes = {'4'};
    codes.insert(codes.end(), k.keys.begin(), k.keys.end());
    // The 13 ends the field, so that S reaches the menu instead of being typed into the path.
    codes.insert(codes.end(), {13, 'S'});
    ASSERT_EQ(Run(codes), kExitOk);
    EXPECT_EQ(LogPathText(p_.settings), k.stored);
    // Redrawn with the new path under item 4; the prompt line is gone.
    EXPECT_EQ(Line(11), std::string("    ") + k.stored);
    EXPECT_EQ(Line(17), "");
    const std::string file = dir_.Read("KELVOR.DAT");
    ASSERT_EQ(file.size(), static_cast<size_t>(kSettingsSize));
    // The path begins behind the three 2-byte switches. Only its own bytes and one zero are
    // compared, as those behind may still belong to the longer path stored before.
    EXPECT_EQ(file.substr(6, std::string(k.stored).size() + 1),
              std::string(k.stored) + '\0');
  }
}

TEST_F(SettingsMenuTest, ShorterPathKeepsTheBytesBehindItsZero) {
  ASSERT_EQ(Run("4c:\\x.log\rS"), kExitOk);
  std::string expected(kStored.substr(0, 6));
  // The length 9 takes in the zero. Those nine bytes cover C:\SF\WOR of the stored path, and the
  // K\KELVOR.LOG behind them stays.
  expected += std::string("C:\\X.LOG\0", 9) + "K\\KELVOR.LOG";
  expected.resize(kSettingsSize, '\0');
  EXPECT_EQ(dir_.Read("KELVOR.DAT"), expected);
}

TEST_F(SettingsMenuTest, PathFieldLiesBehindItsPrompt) {
  bool looked = false;
  ASSERT_EQ(Run(Codes("4\rq"),
                [&](size_t index, Screen& s) {
                  // Index 0 is the 4 that the menu reads; at index 1 the prompt and the empty
                  // field are drawn and nothing is typed yet.
                  if (index != 1) return;  // the field's first key
                  looked = true;
                  EXPECT_EQ(RowText(s, 17, 1, 31),
                            "Enter Full Path And File Name: ");
                  EXPECT_TRUE(RunHasAttr(s, 17, 1, 31, 0x0B));
                  // 48 cells from column 32 reach column 79, which leaves column 80 blank.
                  EXPECT_EQ(RowText(s, 17, 32, 48), std::string(48, kShade));
                  EXPECT_EQ(RowText(s, 17, 80, 1), " ");
                  EXPECT_EQ(s.row, 17);
                  EXPECT_EQ(s.column, 32);
                }),
            kExitOk);
  // Without this, a hook that did not get to index 1 would skip its checks and the test would
  // still pass.
  EXPECT_TRUE(looked);
  // Enter on the empty field keeps the old path; the menu was redrawn.
  EXPECT_EQ(LogPathText(p_.settings), "C:\\SF\\WORK\\KELVOR.LOG");
  EXPECT_EQ(Line(11), "    C:\\SF\\WORK\\KELVOR.LOG");
  EXPECT_EQ(Line(17), "");
  EXPECT_EQ(dir_.Read("KELVOR.DAT"), kStored);
}

TEST_F(SettingsMenuTest, KeysWithoutAnActionCauseNoRedraw) {
  // A marker put on the screen before the first key survives unless the
  // menu is painted again. PgDn (0, 81) and Delete (0, 83) carry the codes
  // of "Q" and "S" as their scan codes and must do neither.
  const auto mark = [](size_t index, Screen& s) {
    // Index 0 comes after the first drawing, so the marker goes only if the screen is cleared
    // again.
    if (index == 0) s.At(80, 25).ch = '*';
  };
  const std::vector<int> quiet = {0, 72, 0, 80, 0,   75,  0,  77, 0, 59, 0, 134,
                                  0, 81, 0, 83, 'x', '9', 27, 13, 8, ' '};
  std::vector<int> codes = quiet;
  codes.push_back('q');
  ASSERT_EQ(Run(codes, mark), kExitOk);
  EXPECT_EQ(Row(25, 80, 1), "*");
  // S returns kExitOk as well, so it is this line and the unchanged file that show Delete's 83 did
  // not save.
  EXPECT_EQ(Line(19), "Aborting!");
  EXPECT_EQ(dir_.Read("KELVOR.DAT"), kStored);

  // The marker does show a redraw.
  ASSERT_EQ(Run({'1', 'q'}, mark), kExitOk);
  EXPECT_EQ(Row(25, 80, 1), " ");
}

TEST_F(SettingsMenuTest, FailedSaveIsReported) {
  struct Case {
    // The load opens and closes the file once and writes nothing, so the save's open and close are
    // the second of their kind and its write is the first.
    FileOp op;
    int n;  // the load's calls come first
  } cases[] = {{FileOp::kOpen, 2}, {FileOp::kWrite, 1}, {FileOp::kClose, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.op));
    dir_.Write("KELVOR.DAT", kStored);
    // Lives for one round only, so p_.env has to point back at the fixture's environment before
    // the round ends.
    FaultEnv fault(env_.get());
    fault.FailNth(kSettingsFileName, k.op, k.n);
    p_.env = &fault;
    p_.console->screen = Screen();
    EXPECT_EQ(Run("1S"), kExitFailure);
    EXPECT_EQ(Line(19), "Error Saving KELVOR.DAT!");
    EXPECT_TRUE(RunHasAttr(screen(), 19, 1, 24, 0x0B));
    // The reason for the failure goes to the diagnostics, not to the screen.
    EXPECT_EQ(Line(20), "");
    p_.env = env_.get();
  }
}

TEST_F(SettingsMenuTest, EndOfInputGivesUpWithNothingSaved) {
  // The input ends at the first menu key, after a toggle, inside the path field, between a 0 and
  // its scan code, and after an empty path answer that redrew the menu.
  const std::vector<int> scripts[] = {
      {}, Codes("1"), Codes("4c:\\x"), {'2', 0}, Codes("4\r")};
  for (const std::vector<int>& script : scripts) {
    SCOPED_TRACE(script.size());
    EXPECT_EQ(Run(script), kExitFailure);
    EXPECT_EQ(keys_->reads_past_end, 1);  // at once, no waiting loop
    EXPECT_EQ(dir_.Read("KELVOR.DAT"), kStored);
    EXPECT_EQ(Line(19), "");
  }
}

// "{" directly follows "z" in ASCII, so a range one too wide would turn it into "[".
TEST(UpperCasePathTest, OnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCasePath("az AZ 09 \\/:.%_{}\x84\x94\xe1"),
            "AZ AZ 09 \\/:.%_{}\x84\x94\xe1");
}

}  // namespace
}  // namespace kelvor
