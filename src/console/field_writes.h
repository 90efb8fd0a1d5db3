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
    orders_[length - kShortest] = order;
    if (length > longest_) longest_ = length;
    return texts_[length - kShortest];
  }

  // Puts the cells the noted writes leave into `field` (the field's first
  // cell and those after it) in attribute `attr`, then forgets the writes.
  // `bytes(text, length, out)` makes the `length` bytes of a write. Every
  // length is looked at: this is done seldom, the noting very often.
  template <typename Bytes>
  void PutInto(Cell* field, uint8_t attr, Bytes&& bytes) {
    uint8_t newest_bytes[kLongest];
    uint64_t newest = 0;  // the newest write reaching the cells in hand
    // No write reaches past the longest noted. From there down, the cells
    // up to where a newer write ends come from the newest write so far: a
    // run of cells at a time, not a look at the slots for every cell.
    int end = longest_;
    for (int length = longest_; length >= kShortest; --length) {
      uint64_t& order = orders_[length - kShortest];
      if (order > newest) {
        if (newest != 0) Fill(field, attr, newest_bytes, length, end);
        newest = order;
        bytes(texts_[length - kShortest], length, newest_bytes);
        end = length;
      }
      order = 0;
    }
    if (newest != 0) Fill(field, attr, newest_bytes, 0, end);
    longest_ = 0;
  }

 private:
  static void Fill(Cell* field, uint8_t attr, const uint8_t* bytes, int from,
                   int to) {
    for (int k = from; k < to; ++k) field[k] = Cell{bytes[k], attr};
  }

  // For each length, the order of its newest write since the last put (0
  // for none) and that write's text. Kept apart, so that putting in looks
  // at a few lines of orders, not at a line of text for every length.
  uint64_t orders_[kLongest - kShortest + 1] = {};
  Text texts_[kLongest - kShortest + 1] = {};
  int longest_ = 0;  // of the writes noted since the last put
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_FIELD_WRITES_H_
