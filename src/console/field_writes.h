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
    const int slot = length - kShortest;
    orders_[slot] = order;
    noted_[slot / 64] |= uint64_t{1} << (slot % 64);
    return texts_[slot];
  }

  // Puts the cells the noted writes leave into `field` (the field's first
  // cell and those after it) in attribute `attr`, then forgets the writes.
  // `bytes(text, length, out)` makes the `length` bytes of a write. This
  // is done seldom, the noting very often.
  template <typename Bytes>
  void PutInto(Cell* field, uint8_t attr, Bytes&& bytes) {
    uint8_t newest_bytes[kLongest];
    uint64_t newest = 0;  // the newest write reaching the cells in hand
    int end = 0;          // the cells below it are still to be put in
    // From the longest noted down, the cells up to where a newer write ends
    // come from the newest write so far: a run of cells at a time, and only
    // the lengths noted looked at.
    for (int word = kWords - 1; word >= 0; --word) {
      for (uint64_t bits = noted_[word]; bits != 0;) {
        const int bit = 63 - __builtin_clzll(bits);
        bits &= ~(uint64_t{1} << bit);
        const int slot = word * 64 + bit;
        const int length = kShortest + slot;
        if (orders_[slot] > newest) {
          if (newest != 0) Fill(field, attr, newest_bytes, length, end);
          newest = orders_[slot];
          bytes(texts_[slot], length, newest_bytes);
          end = length;
        }
      }
      noted_[word] = 0;
    }
    if (newest != 0) Fill(field, attr, newest_bytes, 0, end);
  }

 private:
  static constexpr int kLengths = kLongest - kShortest + 1;
  static constexpr int kWords = (kLengths + 63) / 64;

  static void Fill(Cell* field, uint8_t attr, const uint8_t* bytes, int from,
                   int to) {
    for (int k = from; k < to; ++k) field[k] = Cell{bytes[k], attr};
  }

  // For each length, the order of its newest write (valid where its bit
  // in noted_ is set, that is, noted since the last put) and its text.
  uint64_t orders_[kLengths] = {};
  Text texts_[kLengths] = {};
  uint64_t noted_[kWords] = {};
};

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_FIELD_WRITES_H_
