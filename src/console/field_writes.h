// Writes into one field of the screen that each start at the field's first
// cell, each plain bytes (drawn as they are) in one attribute, none
// clearing the cells first. After any run of them cell k shows the k-th
// byte of the newest write longer than k, so only the newest write of each
// length needs keeping, and the cells can be put in once, when somebody is
// about to look, rather than at every write.
#ifndef KELVOR_CONSOLE_FIELD_WRITES_H_
#define KELVOR_CONSOLE_FIELD_WRITES_H_

#include <cstdint>

#include "console/screen.h"

namespace kelvor {

// `Text` holds what a write needs to make its bytes again; lengths run from
// kShortest to kLongest cells.
template <typename Text, int kShortest, int kLongest>
class FieldWrites {
 public:
  static_assert(1 <= kShortest && kShortest <= kLongest);
  static constexpr int kShortestWrite = kShortest;
  static constexpr int kLongestWrite = kLongest;

  // Notes a write of `length` cells made as the `order`-th (orders grow
  // from 1 and never repeat); its text goes into the slot returned.
  Text& Note(int length, uint64_t order) {
    Slot& slot = slots_[length - kShortest];
    slot.order = order;
    if (length > longest_) longest_ = length;
    return slot.text;
  }

  // Puts the cells the noted writes leave into `field` (the field's first
  // cell and those after it) in attribute `attr`, then forgets the writes.
  // `bytes(text, length, out)` makes the `length` bytes of a write. Every
  // length is looked at: this is done seldom, the noting very often.
  template <typename Bytes>
  void PutInto(Cell* field, uint8_t attr, Bytes&& bytes) {
    uint8_t newest_bytes[kLongest];
    uint64_t newest = 0;  // the newest write reaching the cell, 0 for none
    // No write reaches past the longest noted.
    const int longest = longest_;
    longest_ = 0;
    for (int k = longest - 1; k >= 0; --k) {
      if (k + 1 >= kShortest) {
        Slot& slot = slots_[k + 1 - kShortest];
        if (slot.order > newest) {
          newest = slot.order;
          bytes(slot.text, k + 1, newest_bytes);
        }
        slot.order = 0;
      }
      if (newest != 0) field[k] = Cell{newest_bytes[k], attr};
    }
  }

 private:
  struct Slot {
    uint64_t order = 0;  // 0: no write of this length since the last put
    Text text{};
  };
  Slot slots_[kLongest - kShortest + 1];
  int longest_ = 0;  // of the writes noted since the last put
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_FIELD_WRITES_H_
