// Writes the walking modes make for every user, so often that putting each
// into the cells at once would cost more than anybody sees of them. Each one
// goes to a field of the screen: it begins at the field's first cell, draws
// plain bytes in the current attribute and clears nothing first. After any
// run of them, cell k of a field shows byte k of the newest write longer than
// k, so only the newest write of each length needs keeping, and the cells
// can be put in once, when something else is about to happen on the screen.
// The console holds them (see Console::held) and puts them in itself.
#ifndef KELVOR_CONSOLE_HELD_WRITES_H_
#define KELVOR_CONSOLE_HELD_WRITES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/screen.h"

namespace kelvor {

// A write's text as it is made when put in: `prefix`, then "%ld" of `value`
// where `has_value`, then blanks to the write's length. A write of bytes has
// no prefix: its first `value` bytes, then blanks. Made only for the
// newest write of each length, and only when somebody is about to look:
// formatting a number for every user of a night cost more than the rest of
// its shows.
struct HeldText {
  const char* prefix = "";  // lives as long as the program
  long value = 0;
  bool has_value = false;
};

// One field of the screen and the newest write of each length noted to it
// since the cells were last put in.
struct HeldField {
  int column = 1;
  int row = 1;
  int shortest = 1;  // cells the shortest write takes
  int longest = 1;   // and the longest
  // For each length from `shortest`: its newest write, and, for a write of
  // bytes, room for `longest` bytes.
  struct Newest {
    uint64_t order = 0;  // 0 while none is noted: orders begin at 1
    HeldText text;
  };
  std::vector<Newest> newest;
  std::vector<uint8_t> bytes;
};

// Which writes of a run to one field leave a cell of their own, asked from
// the newest back: cell k shows the newest write longer than k, so an older
// write shows only where it is longer than every newer one. A client then
// notes only those, and a run of a thousand users costs a few notes.
class Uncovered {
 public:
  // Whether a write of `length` cells, older than every write asked about
  // before, leaves a cell that no newer one covers.
  bool Shows(int length) {
    if (length <= covered_) return false;
    covered_ = length;
    return true;
  }

 private:
  int covered_ = 0;
};

class HeldWrites;

// A client that keeps its writes in a form of its own, cheaper to keep up
// for every user than notes, and notes them only when the cells are about
// to be put in. It says so (HeldWrites::SourceChanged) when it has writes
// that are not noted yet.
class HeldSource {
 public:
  // Notes every write the source keeps and forgets them.
  virtual void NoteHeld(HeldWrites& held) = 0;

 protected:
  ~HeldSource() = default;
};

class HeldWrites {
 public:
  // The field beginning at (column, row) with writes of `shortest` to
  // `longest` cells, which must end above the screen's last cell. Declared
  // again with the same figures, it is the same field.
  HeldField* Declare(int column, int row, int shortest, int longest);

  // Orders for `n` writes made one after another: the first is returned,
  // the others follow it. Orders grow and never repeat.
  uint64_t TakeOrders(uint64_t n) {
    const uint64_t first = next_order_;
    next_order_ += n;
    return first;
  }

  // Notes a write of `length` cells to `field` made as the `order`-th,
  // after which the cursor stands `cursor_cells` on from the field's first
  // cell (a text written over blanks leaves it after the text). Writes of
  // other lengths may be noted in any order; of one length, the newest is
  // noted last. Of two writes of one order, the one noted last places the
  // cursor.
  void NoteText(HeldField* field, int length, uint64_t order,
                const HeldText& text, int cursor_cells) {
    field->newest[Slot(field, length, order, cursor_cells)].text = text;
  }
  void NoteText(HeldField* field, int length, uint64_t order,
                const HeldText& text) {
    NoteText(field, length, order, text, length);
  }
  // The same for a write of bytes, which go where the result points: the
  // first `filled` of them (the `length` when not given), blanks after.
  uint8_t* NoteBytes(HeldField* field, int length, uint64_t order, int filled) {
    const size_t slot = Slot(field, length, order, length);
    field->newest[slot].text = {.prefix = nullptr, .value = filled};
    return &field->bytes[slot * static_cast<size_t>(field->longest)];
  }
  uint8_t* NoteBytes(HeldField* field, int length, uint64_t order) {
    return NoteBytes(field, length, order, length);
  }

  // The one source whose writes are noted before the cells are put in, or
  // none (nullptr). It must outlive its time here.
  void SetSource(HeldSource* source) {
    source_ = source;
    source_changed_ = false;
  }
  // The source keeps writes not noted yet.
  void SourceChanged() { source_changed_ = true; }
  // Lets the source note what it keeps, if anything.
  void NoteSource() {
    if (!source_changed_) return;
    source_changed_ = false;
    source_->NoteHeld(*this);
  }

  bool any() const { return newest_field_ != nullptr || source_changed_; }

  // Puts the cells the noted writes leave (the source's noted first) into
  // `screen` in its current attribute, moves the cursor where the newest
  // write left it, and forgets them.
  void PutInto(Screen* screen);

 private:
  size_t Slot(HeldField* field, int length, uint64_t order, int cursor_cells) {
    const size_t slot = static_cast<size_t>(length - field->shortest);
    field->newest[slot].order = order;
    if (order >= newest_order_) {
      newest_order_ = order;
      newest_field_ = field;
      newest_cursor_cells_ = cursor_cells;
    }
    return slot;
  }

  std::vector<std::unique_ptr<HeldField>> fields_;
  HeldSource* source_ = nullptr;
  bool source_changed_ = false;
  uint64_t next_order_ = 1;
  uint64_t newest_order_ = 0;
  HeldField* newest_field_ = nullptr;
  int newest_cursor_cells_ = 0;
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_HELD_WRITES_H_
