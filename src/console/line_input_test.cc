/*
 * Runs LineInput on a fake console with scripted key codes and compares the returned text with
 * what the screen shows. Keys turns a readable script into codes, Fence marks the cells beside the
 * field, and FieldCells reads the field back with its shade made visible. The table covers single
 * editing rules, and further tests cover colours, the width limit, the cursor shape, the end of
 * input and the bell. The last test sends random keys through CheckingKeys, which inspects the
 * screen at each request for a key, so a wrong intermediate redraw shows even if later keys would
 * cover it.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/testing/fake_console.h"

namespace kelvor {
namespace {

constexpr uint8_t kShade = 0xB2;

// Key scripts as text: plain bytes are typed, names in angle brackets are
// keys: <L> <R> <Home> <End> <Ins> <Del> <CL> <CR> <CH> <CE> (Ctrl+Left,
// Ctrl+Right, Ctrl+Home, Ctrl+End), <F1>, <BS>, <Esc>, <Enter>.
std::vector<int> Keys(const std::string& script) {
  struct Name {
    const char* name;
    std::vector<int> codes;
  };
  // Keys without a character need two codes, 0 and then the scan code, because LineInput makes a
  // second ReadKey call after the 0.
  static const Name kNames[] = {
      {"<L>", {0, 75}},   {"<R>", {0, 77}},   {"<Home>", {0, 71}},
      {"<End>", {0, 79}}, {"<Ins>", {0, 82}}, {"<Del>", {0, 83}},
      {"<CL>", {0, 115}}, {"<CR>", {0, 116}}, {"<CH>", {0, 119}},
      {"<CE>", {0, 117}}, {"<F1>", {0, 59}},  {"<BS>", {8}},
      {"<Esc>", {27}},    {"<Enter>", {13}},
  };
  std::vector<int> codes;
  size_t i = 0;
  while (i < script.size()) {
    bool named = false;
    if (script[i] == '<') {
      for (const Name& n : kNames) {
        const size_t len = std::strlen(n.name);
        // The closing bracket is part of the name, so no name is the beginning of another and the
        // order of the table does not matter. A '<' that starts no known name is typed as itself.
        if (script.compare(i, len, n.name) == 0) {
          codes.insert(codes.end(), n.codes.begin(), n.codes.end());
          i += len;
          named = true;
          break;
        }
      }
    }
    // The cast keeps upper-half bytes positive: \xA0 becomes 160 even where char is signed.
    if (!named) codes.push_back(static_cast<unsigned char>(script[i++]));
  }
  return codes;
}

// The field's cells as text, the shade shown as '#'.
std::string FieldCells(const Screen& s, int row, int column, int width) {
  std::string out = RowText(s, row, column, width);
  for (char& ch : out) {
    // Compared as uint8_t because a signed char holding 0xB2 is negative and would never equal
    // kShade. A typed '#' would look like shade here, so scripts should not use it.
    if (static_cast<uint8_t>(ch) == kShade) ch = '#';
  }
  return out;
}

constexpr int kRow = 5;
constexpr int kColumn = 10;

// Puts markers on the cells on both sides of the field so that a write
// outside it shows.
void Fence(Console& c, int width) {
  // MoveCursor takes the column first, while RowText and FieldCells take the row first.
  MoveCursor(c, kColumn - 1, kRow);
  WriteText(c, "[");
  MoveCursor(c, kColumn + width, kRow);
  WriteText(c, "]");
  // LineInput draws from wherever the cursor stands, so it has to be back on the field's first
  // column before the call.
  MoveCursor(c, kColumn, kRow);
}

// Each script starts on a fresh console in overtype mode. In "insert shifts the rest right", abcd
// with Home and Right puts the cursor at 1; X and Y then go in there, giving aXYbcd with the
// cursor at 3 and two of the eight cells still shaded.
TEST(LineInputTest, KeyScripts) {
  struct Case {
    const char* what;
    int width;
    const char* script;
    const char* text;  // the answer; its length is the result
    int cursor;        // screen cursor minus the field's first column
    const char* cells;
  } cases[] = {
      {"width 4 keeps four digits", 4, "12345<Enter>", "1234", 4, "1234"},
      {"width 1", 1, "ab<Enter>", "a", 1, "a"},
      {"enter on empty field", 6, "<Enter>", "", 0, "######"},
      {"insert into a full field is ignored", 4, "abcd<Home><R><Ins>xy<Enter>",
       "abcd", 1, "abcd"},
      {"insert shifts the rest right", 8, "abcd<Home><R><Ins>XY<Enter>",
       "aXYbcd", 3, "aXYbcd##"},
      {"insert at the end appends", 8, "ab<Ins>cd<Enter>", "abcd", 4,
       "abcd####"},
      {"insert toggled off overtypes again", 8, "abcd<Home><Ins><Ins>X<Enter>",
       "Xbcd", 1, "Xbcd####"},
      {"overtype replaces", 8, "abcd<Home>XY<Enter>", "XYcd", 2, "XYcd####"},
      {"esc inside a text of three", 6, "abc<L><Esc><Enter>", "", 0, "######"},
      {"esc at the start of a text", 6, "abc<Home><Esc><Enter>", "", 0,
       "######"},
      {"esc at the end of a text clears it too", 6, "abc<Esc><Enter>", "", 0,
       "######"},
      {"esc on an empty field", 6, "<Esc><Enter>", "", 0, "######"},
      {"typing after esc starts afresh", 6, "abc<L><Esc>x<Enter>", "x", 1,
       "x#####"},
      {"backspace at the start does nothing", 6, "ab<Home><BS><Enter>", "ab", 0,
       "ab####"},
      {"backspace on an empty field does nothing", 6, "<BS><BS>x<Enter>", "x",
       1, "x#####"},
      {"delete at the end does nothing", 6, "ab<Del><Enter>", "ab", 2,
       "ab####"},
      {"backspace at the end", 6, "abc<BS><Enter>", "ab", 2, "ab####"},
      {"backspace inside", 8, "abcd<L><L><BS><Enter>", "acd", 1, "acd#####"},
      {"delete inside", 8, "abcd<Home><R><Del><Enter>", "acd", 1, "acd#####"},
      {"delete the last character from inside", 8, "abcd<L><Del><Enter>", "abc",
       3, "abc#####"},
      {"left at the start and right at the end do nothing", 4,
       "<L>a<R><R><Enter>", "a", 1, "a###"},
      {"home then end", 6, "abc<Home><End>z<Enter>", "abcz", 4, "abcz##"},
      {"ctrl+right to the blank behind the word", 8, "ab cd<Home><CR><Enter>",
       "ab cd", 2, "ab cd###"},
      {"ctrl+right twice to the end", 8, "ab cd<Home><CR><CR><Enter>", "ab cd",
       5, "ab cd###"},
      {"ctrl+right over leading blanks", 8, "  ab<Home><CR><Enter>", "  ab", 4,
       "  ab####"},
      {"ctrl+right: tab is a blank", 8, "ab\tcd<Home><CR><Enter>", "ab\tcd", 2,
       "ab\tcd###"},
      {"ctrl+right: upper-half bytes are not blanks", 8,
       "ab\xA0"
       "cd<Home><CR><Enter>",
       "ab\xA0"
       "cd",
       5,
       "ab\xA0"
       "cd###"},
      {"ctrl+left to the blank in front of the word", 12,
       "hello world<CL><Enter>", "hello world", 5, "hello world#"},
      {"ctrl+left twice to the start", 12, "hello world<CL><CL><Enter>",
       "hello world", 0, "hello world#"},
      {"ctrl+home inside keeps the rest", 10, "abcdef<L><L><L><CH><Enter>",
       "def", 0, "def#######"},
      {"ctrl+home at the end clears", 10, "abcdef<CH><Enter>", "", 0,
       "##########"},
      {"ctrl+home at the start does nothing", 10, "abc<Home><CH><Enter>", "abc",
       0, "abc#######"},
      {"ctrl+end cuts at the cursor", 10, "abcdef<L><L><L><CE><Enter>", "abc",
       3, "abc#######"},
      {"letters with scan-code values are typed", 8, "GKMORS<Enter>", "GKMORS",
       6, "GKMORS##"},
      {"other extended keys are ignored", 6, "a<F1>b<Enter>", "ab", 2,
       "ab####"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FakeConsole f;
    Console& c = f.console;
    Fence(c, k.width);
    f.keys.Add(Keys(k.script));
    // One byte more than LineInput may write: for width 4 that is four characters, the zero byte
    // and a '!' that has to survive.
    std::vector<char> dest(static_cast<size_t>(k.width) + 2, '!');
    const int n = LineInput(c, dest.data(), k.width);
    EXPECT_EQ(n, static_cast<int>(std::strlen(k.text)));
    EXPECT_STREQ(dest.data(), k.text);
    EXPECT_EQ(dest.back(), '!');  // nothing beyond width + 1 bytes
    EXPECT_EQ(c.screen.row, kRow);
    // A full field leaves the cursor one past its last cell, on the right marker: width 4 with
    // 1234 typed gives 4.
    EXPECT_EQ(c.screen.column - kColumn, k.cursor);
    EXPECT_EQ(FieldCells(c.screen, kRow, kColumn, k.width), k.cells);
    EXPECT_EQ(RowText(c.screen, kRow, kColumn - 1, 1), "[");
    EXPECT_EQ(RowText(c.screen, kRow, kColumn + k.width, 1), "]");
    // Counts codes, not keys, so an extended key adds two. A smaller count would mean the editor
    // stopped before Enter.
    EXPECT_EQ(f.keys.consumed(), Keys(k.script).size());
  }
}

TEST(LineInputTest, FieldIsDrawnInTheCurrentColoursWithTheCursorOnItsStart) {
  FakeConsole f;
  Console& c = f.console;
  // Colours 14 and 1 together make the attribute 0x1E checked below: background 1 in the high four
  // bits, text colour 14 (0xE) in the low ones.
  SetTextColor(c, 14);
  SetTextBackground(c, 1);
  // From column 32, 48 cells reach column 79, which leaves column 80 as the neighbour that has to
  // stay blank.
  MoveCursor(c, 32, 17);
  // Look at the screen when the first key is asked for.
  class Peek : public KeySource {
   public:
    explicit Peek(Console& c) : c_(c) {}
    int ReadKey() override {
      // Only the first request is recorded; at that moment Start has drawn the field and no key
      // has changed it.
      if (!seen) {
        seen = true;
        column = c_.screen.column;
        cells = FieldCells(c_.screen, 17, 32, 48);
        attr_ok = RunHasAttr(c_.screen, 17, 32, 48, 0x1E);
      }
      // Enter at once, so the answer is empty and LineInput returns 0.
      return 13;
    }
    bool seen = false;
    int column = 0;
    std::string cells;
    bool attr_ok = false;

   private:
    Console& c_;
  } peek(c);
  c.keys = &peek;
  char dest[49];
  EXPECT_EQ(LineInput(c, dest, 48), 0);
  EXPECT_EQ(peek.column, 32);
  EXPECT_EQ(peek.cells, std::string(48, '#'));
  EXPECT_TRUE(peek.attr_ok);
  EXPECT_EQ(RowText(c.screen, 17, 80, 1), " ");  // column 80 untouched
}

TEST(LineInputTest, WidestFieldKeepsNinetyNineBytes) {
  FakeConsole f;
  // The last 21 characters find the cursor at the field's width and are dropped, which leaves
  // Enter to end the field as usual.
  f.keys.Add(Keys(std::string(120, 'x') + "<Enter>"));
  char dest[kLineInputMaxWidth + 1];
  EXPECT_EQ(LineInput(f.console, dest, kLineInputMaxWidth), 99);
  EXPECT_EQ(std::string(dest), std::string(99, 'x'));
}

// The cursor shape is kept in the screen and outlives the call, while the insert flag belongs to
// one field and starts off each time.
TEST(LineInputTest, InsertModeLeavesTheTallCursorButTheNextFieldOvertypes) {
  FakeConsole f;
  Console& c = f.console;
  char dest[9];
  f.keys.Add(Keys("<Ins>ab<Enter>"));
  ASSERT_EQ(LineInput(c, dest, 8), 2);
  EXPECT_EQ(c.screen.cursor_start, 4);
  EXPECT_EQ(c.screen.cursor_end, 9);

  // The next field starts in overtype mode under the tall cursor.
  MoveCursor(c, 1, 3);
  // Tells the modes apart: overtyping gives Xbc with length 3, whereas insert mode would give Xabc
  // with length 4.
  f.keys.Add(Keys("abc<Home>X<Enter>"));
  ASSERT_EQ(LineInput(c, dest, 8), 3);
  EXPECT_STREQ(dest, "Xbc");
  EXPECT_EQ(c.screen.cursor_start, 4);
  EXPECT_EQ(c.screen.cursor_end, 9);

  f.keys.Add(Keys("<Ins><Ins><Enter>"));
  ASSERT_EQ(LineInput(c, dest, 8), 0);
  EXPECT_EQ(c.screen.cursor_start, 4);
  EXPECT_EQ(c.screen.cursor_end, 5);
}

TEST(LineInputTest, EndOfInputGivesNoAnswer) {
  // The last one ends between an extended key's two codes.
  const std::vector<int> scripts[] = {{}, {'a', 'b', 'c'}, {'a', 'b', 0}};
  for (const std::vector<int>& script : scripts) {
    SCOPED_TRACE(script.size());
    FakeConsole f;
    f.keys.Add(script);
    char dest[9];
    // Filled with nonzero bytes so that the empty text found afterwards must have been written by
    // LineInput. The typed letters stay in the field's own buffer and do not reach dest without
    // Enter.
    std::memset(dest, 'z', sizeof dest);
    EXPECT_EQ(LineInput(f.console, dest, 8), kNoKey);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(f.keys.reads_past_end(), 1);  // gave up at once
  }
}

TEST(LineInputTest, BellTypedIsKeptInTheTextAndRings) {
  // A byte the console does not draw still goes into the text, as every
  // other control character does.
  FakeConsole f;
  // The script types three bytes: a, the bell (7) and b. The result is 3 although the bell takes
  // no cell, so length and screen columns differ here.
  f.keys.Add(Keys("a\ab<Enter>"));
  char dest[9];
  EXPECT_EQ(LineInput(f.console, dest, 8), 3);
  EXPECT_STREQ(dest, "a\ab");
  EXPECT_EQ(f.display.bells, 1);
}

// Checks the field each time the editor asks for a key: the text stands at
// the field's start, every cell behind it is shaded, the screen cursor is
// within the text or just behind it, and nothing outside the field changed.
class CheckingKeys : public KeySource {
 public:
  CheckingKeys(Console& c, int width, std::vector<int> codes)
      : c_(c), width_(width), codes_(std::move(codes)) {}

  int ReadKey() override {
    // Checked before the next code is handed out, when the previous key's redraw is complete. It
    // also runs between the two codes of an extended key, where nothing may have changed yet.
    Check();
    if (next_ < codes_.size()) return codes_[next_++];
    return kNoKey;
  }

  // The text the cells show: everything in front of the first shade.
  std::string ShownText() const {
    std::string cells = RowText(c_.screen, kRow, kColumn, width_);
    // In a full field find returns npos and substr then gives all the cells, so the whole width
    // counts as text.
    return cells.substr(0, cells.find(static_cast<char>(kShade)));
  }

  int failures = 0;

 private:
  void Check() {
    const std::string cells = RowText(c_.screen, kRow, kColumn, width_);
    const std::string shown = ShownText();
    const std::string behind = cells.substr(shown.size());
    const bool ok =
        behind == std::string(behind.size(), static_cast<char>(kShade)) &&
        c_.screen.row == kRow && c_.screen.column >= kColumn &&
        c_.screen.column - kColumn <= static_cast<int>(shown.size()) &&
        RowText(c_.screen, kRow, kColumn - 1, 1) == "[" &&
        RowText(c_.screen, kRow, kColumn + width_, 1) == "]";
    // Only the first bad state is reported, since later ones often follow from it; the rest are
    // just counted. next_ is the number of codes handed out so far.
    if (!ok && failures++ == 0) {
      ADD_FAILURE() << "after key #" << next_ << " cells '" << cells
                    << "' cursor " << c_.screen.column - kColumn;
    }
  }

  Console& c_;
  int width_;
  std::vector<int> codes_;
  size_t next_ = 0;
};

TEST(LineInputTest, RandomKeyStreamsKeepTheFieldSound) {
  // Every key but Enter (which ends the field) and the bytes that take no
  // cell of their own (bell, line feed) or look like the shade.
  const std::vector<std::vector<int>> alphabet = {
      {'a'},   {'b'},    {'c'},    {' '},    {'\t'},   {0xE0},  {'K'},
      {0x1B},  {8},      {0, 75},  {0, 77},  {0, 71},  {0, 79}, {0, 82},
      {0, 83}, {0, 115}, {0, 116}, {0, 117}, {0, 119}, {0, 59}, {0, 72},
  };
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    // A fixed seed makes std::mt19937 give the same numbers on each run, so a failing seed can be
    // replayed alone.
    std::mt19937 rng(seed);
    // The remainder is 0 to 19, so widths run from 1 to 20 and include the one-cell field.
    const int width = 1 + static_cast<int>(rng() % 20);
    std::vector<int> codes;
    const int keys = 1 + static_cast<int>(rng() % 200);
    for (int i = 0; i < keys; ++i) {
      const auto& k = alphabet[rng() % alphabet.size()];
      // Both codes of an extended key go in together. The alphabet also has a plain 'K', whose
      // value 75 is the scan code of Left, so the stream mixes typed letters with keys of the same
      // number.
      codes.insert(codes.end(), k.begin(), k.end());
    }
    // The closing Enter makes LineInput return a length instead of kNoKey, as the check for n >= 0
    // expects.
    codes.push_back(13);

    FakeConsole f;
    Console& c = f.console;
    Fence(c, width);
    CheckingKeys checking(c, width, codes);
    c.keys = &checking;
    char dest[kLineInputMaxWidth + 1];
    const int n = LineInput(c, dest, width);
    SCOPED_TRACE(seed);
    // Stops at the first seed with a bad state, and the trace above names that seed.
    ASSERT_EQ(checking.failures, 0);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, width);
    // The answer comes from the editor's buffer and ShownText from the screen, so a key that
    // updates only one of the two makes them differ.
    EXPECT_EQ(std::string(dest, static_cast<size_t>(n)), checking.ShownText());
    EXPECT_EQ(dest[n], '\0');
  }
}

}  // namespace
}  // namespace kelvor
