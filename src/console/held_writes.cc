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

// The bytes of the write of `length` cells in `slot` of `f`.
const uint8_t* WriteBytes(HeldField& f, size_t slot, int length,
                          uint8_t (&made)[kCells]) {
  const HeldText& text = f.newest[slot].text;
  const size_t n = static_cast<size_t>(length);
  if (text.prefix == nullptr) {
    uint8_t* bytes = &f.bytes[slot * static_cast<size_t>(f.longest)];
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
// run of cells at a time. Every length is looked at: the writes are noted
// for every user and put in seldom, so the noting keeps no list of them.
void PutField(HeldField& f, Cell* cells, uint8_t attr) {
  uint8_t made[kCells];
  const uint8_t* newest_bytes = nullptr;
  uint64_t newest = 0;
  int end = 0;  // the cells below it are still to be put in
  for (size_t slot = f.newest.size(); slot-- > 0;) {
    const uint64_t order = f.newest[slot].order;
    if (order == 0) continue;
    f.newest[slot].order = 0;
    if (order > newest) {
      const int length = f.shortest + static_cast<int>(slot);
      if (newest != 0) Fill(cells, attr, newest_bytes, length, end);
      newest = order;
      newest_bytes = WriteBytes(f, slot, length, made);
      end = length;
    }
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
  f->newest.assign(lengths, HeldField::Newest{});
  f->bytes.assign(lengths * static_cast<size_t>(longest), ' ');
  fields_.push_back(std::move(f));
  return fields_.back().get();
}

void HeldWrites::PutInto(Screen* screen) {
  NoteSource();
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
