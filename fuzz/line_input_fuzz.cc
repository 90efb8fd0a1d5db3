// Any key stream into the line input field on a fake console. The input's
// first two bytes pick the field's width and column and how the rest is
// read: as ReadKey codes directly, or as terminal bytes through the key
// decoder; and whether bytes that take no cell of their own (bell, line
// feed) and the shade byte itself may be typed.
//
// Always: the field ends, its answer holds at most Width bytes and a zero
// byte, and an input that ends before Enter gives no answer. Without those
// bytes, each time a key is read: the cells in front of the first shade are
// the text, every cell behind it is shaded, the screen cursor stands within
// the text or just behind it on the field's row, and the cells on both sides
// of the field are untouched; the answer is the text the cells showed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/line_input.h"
#include "console/testing/fake_console.h"

namespace {

constexpr char kShade = static_cast<char>(0xB2);
constexpr int kRow = 12;

class CheckingKeys : public kelvor::KeySource {
 public:
  CheckingKeys(kelvor::Console& c, int column, int width, bool strict,
               std::vector<int> codes)
      : c_(c),
        column_(column),
        width_(width),
        strict_(strict),
        codes_(std::move(codes)) {}

  int ReadKey() override {
    Check();
    if (next_ < codes_.size()) return codes_[next_++];
    ++reads_past_end_;
    return kelvor::kNoKey;
  }

  std::string Cells() const {
    return kelvor::RowText(c_.screen, kRow, column_, width_);
  }
  std::string ShownText() const {
    const std::string cells = Cells();
    return cells.substr(0, cells.find(kShade));
  }
  int reads_past_end() const { return reads_past_end_; }

  void Check() const {
    const kelvor::Screen& s = c_.screen;
    if (s.cursor_start != 4 && s.cursor_start != kelvor::kNormalCursorStart) {
      std::abort();
    }
    if (!strict_) return;
    const std::string cells = Cells();
    const std::string shown = ShownText();
    for (size_t i = shown.size(); i < cells.size(); ++i) {
      if (cells[i] != kShade) std::abort();
    }
    if (s.row != kRow || s.column < column_ ||
        s.column - column_ > static_cast<int>(shown.size())) {
      std::abort();
    }
    if (kelvor::RowText(s, kRow, column_ - 1, 1) != "[" ||
        kelvor::RowText(s, kRow, column_ + width_, 1) != "]") {
      std::abort();
    }
    // No other row changed.
    const kelvor::Cell blank{};
    const auto row_start = s.cells.begin() + (kRow - 1) * kelvor::kColumns;
    const auto row_end = row_start + kelvor::kColumns;
    if (std::find_if(s.cells.begin(), row_start,
                     [&](const kelvor::Cell& cell) {
                       return !(cell == blank);
                     }) != row_start ||
        std::find_if(row_end, s.cells.end(), [&](const kelvor::Cell& cell) {
          return !(cell == blank);
        }) != s.cells.end()) {
      std::abort();
    }
  }

 private:
  kelvor::Console& c_;
  const int column_;
  const int width_;
  const bool strict_;
  std::vector<int> codes_;
  size_t next_ = 0;
  int reads_past_end_ = 0;
};

bool TakesNoCell(int code) {
  return code == 7 || code == 10 || code == static_cast<uint8_t>(kShade);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1024) return 0;
  // Width 1..78 and a column that keeps the field and its two fences on the
  // row: a character drawn in column 80 would move the cursor to the next
  // row, where a backspace cannot follow it.
  const int width = 1 + data[0] % 78;
  const int column = 2 + data[1] % (79 - width);
  const bool through_decoder = (data[0] & 0x80) != 0;
  const bool strict = (data[1] & 0x80) != 0;

  std::vector<int> codes;
  if (through_decoder) {
    kelvor::KeyDecoder d;
    d.Feed(reinterpret_cast<const char*>(data + 2), size - 2);
    d.End();
    while (d.HasCode()) codes.push_back(d.NextCode());
  } else {
    codes.assign(data + 2, data + size);
  }
  if (strict) {
    // The bytes that take no cell go, and with them what could pair with
    // them as a scan code; a raw NUL stays an extended key's first code.
    std::vector<int> kept;
    for (int code : codes) {
      if (!TakesNoCell(code)) kept.push_back(code);
    }
    codes.swap(kept);
  }
  bool has_enter = false;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      ++i;  // the scan code behind it
    } else if (codes[i] == 13) {
      has_enter = true;
      break;
    }
  }

  kelvor::FakeConsole f;
  kelvor::Console& c = f.console;
  kelvor::MoveCursor(c, column - 1, kRow);
  kelvor::WriteText(c, "[");
  kelvor::MoveCursor(c, column + width, kRow);
  kelvor::WriteText(c, "]");
  kelvor::MoveCursor(c, column, kRow);
  CheckingKeys keys(c, column, width, strict, std::move(codes));
  c.keys = &keys;

  // Exactly the width + 1 bytes the caller must give, on the heap, so that
  // the address sanitizer sees a write behind them.
  std::unique_ptr<char[]> buffer(new char[width + 1]);
  char* dest = buffer.get();
  std::memset(dest, 'z', static_cast<size_t>(width) + 1);
  const int n = kelvor::LineInput(c, dest, width);
  if (!has_enter) {
    if (n != kelvor::kNoKey || dest[0] != '\0' || keys.reads_past_end() != 1) {
      std::abort();
    }
    return 0;
  }
  if (n < 0 || n > width || dest[n] != '\0') std::abort();
  if (keys.reads_past_end() != 0) std::abort();
  if (strict) {
    keys.Check();
    if (std::string(dest, static_cast<size_t>(n)) != keys.ShownText()) {
      std::abort();
    }
  }
  return 0;
}
