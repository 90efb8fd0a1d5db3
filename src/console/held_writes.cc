#include "console/held_writes.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "text/decimal.h"

namespace kelvor {
namespace {

void Fill(Cell* cells, uint8_t attr, const uint8_t* bytes, int from, int to) {
  for (int k = from; k < to; ++k) cells[k] = Cell{bytes[k], attr};
}

// Puts in the cells of one field, from the longest write noted down: the
// cells up to where a newer write ends come from the newest write so far, a
// run of cells at a time, and only the lengths noted are looked at.
// The bytes of the write of `length` cells in `slot` of `f`.
const uint8_t* WriteBytes(HeldField& f, int slot, int length,
                          uint8_t (&made)[kCells]) {
  const HeldText& text = f.texts[slot];
  const size_t n = static_cast<size_t>(length);
  if (text.prefix == nullptr) {
    uint8_t* bytes = &f.bytes[static_cast<size_t>(slot) * f.longest];
    const size_t filled = static_cast<size_t>(text.value);
    if (filled < n) std::memset(bytes + filled, ' ', n - filled);
    return bytes;
  }
  size_t at = std::min(std::strlen(text.prefix), n);
  std::memcpy(made, text.prefix, at);
  if (text.has_value && at < n) {
    char digits[kMaxDecimalLength];
    char* end = digits + sizeof digits;
    const char* first = FormatDecimal(text.value, end);
    const size_t k = std::min(static_cast<size_t>(end - first), n - at);
    std::memcpy(made + at, first, k);
    at += k;
  }
  std::memset(made + at, ' ', n - at);
  return made;
}

// Puts in the cells of one field, from the longest write noted down: the
// cells up to where a newer write ends come from the newest write so far, a
// run of cells at a time, and only the lengths noted are looked at.
void PutField(HeldField& f, Cell* cells, uint8_t attr) {
  uint8_t made[kCells];
  const uint8_t* newest_bytes = nullptr;
  uint64_t newest = 0;
  int end = 0;  // the cells below it are still to be put in
  for (size_t word = f.noted.size(); word-- > 0;) {
    for (uint64_t bits = f.noted[word]; bits != 0;) {
      const int bit = 63 - __builtin_clzll(bits);
      bits &= ~(uint64_t{1} << bit);
      const int slot = static_cast<int>(word) * 64 + bit;
      const int length = f.shortest + slot;
      if (f.orders[slot] > newest) {
        if (newest != 0) Fill(cells, attr, newest_bytes, length, end);
        newest = f.orders[slot];
        newest_bytes = WriteBytes(f, slot, length, made);
        end = length;
      }
    }
    f.noted[word] = 0;
  }
  if (newest != 0) Fill(cells, attr, newest_bytes, 0, end);
}

}  // namespace

HeldField* HeldWrites::Declare(int column, int row, int shortest, int longest) {
  assert(1 <= shortest && shortest <= longest);
  assert((row - 1) * kColumns + column - 1 + longest < kCells);
  for (const std::unique_ptr<HeldField>& f : fields_) {
    if (f->column == column && f->row == row && f->shortest == shortest &&
        f->longest == longest) {
      return f.get();
    }
  }
  auto f = std::make_unique<HeldField>();
  f->column = column;
  f->row = row;
  f->shortest = shortest;
  f->longest = longest;
  const size_t lengths = static_cast<size_t>(longest - shortest + 1);
  f->orders.assign(lengths, 0);
  f->texts.assign(lengths, HeldText{});
  f->bytes.assign(lengths * static_cast<size_t>(longest), ' ');
  f->noted.assign((lengths + 63) / 64, 0);
  fields_.push_back(std::move(f));
  return fields_.back().get();
}

void HeldWrites::PutInto(Screen* screen) {
  if (newest_field_ == nullptr) return;
  const uint8_t attr = screen->Attribute();
  for (const std::unique_ptr<HeldField>& f : fields_) {
    PutField(*f, &screen->At(f->column, f->row), attr);
  }
  MoveCursor(screen, newest_field_->column, newest_field_->row);
  AdvanceCursor(screen, newest_cursor_cells_);
  newest_field_ = nullptr;
  newest_order_ = 0;
}

}  // namespace kelvor
