// Test doubles for the console: a display that records what it was asked to
// do and a key source that plays a script of codes, then reports the end of
// input.
#ifndef KELVOR_CONSOLE_TESTING_FAKE_CONSOLE_H_
#define KELVOR_CONSOLE_TESTING_FAKE_CONSOLE_H_

#include <string>
#include <vector>

#include "console/console.h"

namespace kelvor {

class FakeDisplay : public Display {
 public:
  void Show(const Screen&, bool now) override {
    if (now) ++shown_now;
  }
  // Every picture is due unless a test says otherwise, so that tests see
  // the cells of every write.
  bool FrameDue() const override { return frames_due; }
  void Bell() override { ++bells; }
  void Finish(const Screen&) override { ++finished; }

  bool frames_due = true;
  int shown_now = 0;
  int bells = 0;
  int finished = 0;
};

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<int> codes) : codes_(std::move(codes)) {}
  // Each byte of `text` as one code.
  static ScriptedKeys FromText(const std::string& text);

  int ReadKey() override;
  void Add(std::vector<int> codes);
  size_t consumed() const { return next_; }
  int reads_past_end() const { return reads_past_end_; }

 private:
  std::vector<int> codes_;
  size_t next_ = 0;
  int reads_past_end_ = 0;
};

// A console wired to the two doubles.
struct FakeConsole {
  FakeDisplay display;
  ScriptedKeys keys;
  Console console;
  FakeConsole() {
    console.display = &display;
    console.keys = &keys;
  }
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;
};

// The characters of cells [column, column + width) of a row.
std::string RowText(const Screen& s, int row, int column = 1,
                    int width = kColumns);
// The attribute of every cell of the run is `attr`.
bool RunHasAttr(const Screen& s, int row, int column, int width, uint8_t attr);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_TESTING_FAKE_CONSOLE_H_
