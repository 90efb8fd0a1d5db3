// What the maintenance run writes on its status screen, each value at its
// place. Values are written over what stood there without clearing it first
// (a level of 20 after one of 100 leaves "200"); only the name and the
// status line are padded over their old text.
#ifndef KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
#define KELVOR_MAINTENANCE_STATUS_DISPLAY_H_

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "userfile/user_record.h"

namespace kelvor {

// Hides the cursor, paints the status screen and ends the line.
void PaintStatusScreen(Console& c);

void ShowLevelProcessed(Console& c, int16_t level);
void ShowUserCount(Console& c, long users);
void ShowUserNumber(Console& c, long user_number);
void ShowUserLevel(Console& c, int16_t level);
// The name, padded to 40 columns, never cut.
void ShowUserName(Console& c, const char* name);
void ShowStatusLowered(Console& c);
// 42 blanks, then "Skipping Security Level %d" again from the status column.
void ShowStatusSkipping(Console& c, int16_t level);
// A failure of the walk on the status line ("%-40s").
void ShowStatusText(Console& c, const char* text);
void ShowCountLowered(Console& c, long count);
// The change log that was asked for could not be written.
void ShowLogError(Console& c);
// "Done Processing!", then the cursor to column 1, row 24 in its normal
// shape.
void ShowFinish(Console& c);

// The writes into one field of the screen that every write starts at its
// first cell, each plain bytes (drawn as they are) in one attribute, none
// clearing the cells first. After any run of them cell k shows the k-th
// byte of the newest write longer than k, so only the newest write of each
// length needs keeping, and the cells can be put in once, when somebody is
// about to look, rather than at every write.
//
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
    for (int k = kLongest - 1; k >= 0; --k) {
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
};

// The shows made for every user, leaving the same cells and cursor as the
// ones above. A night of a million users must not be spent formatting and
// putting in cells that nobody sees: the shows move the cursor at once but
// only note their text, and Flush puts in the cells all the shows since the
// last Flush leave. Call Flush before anything else writes on the fields or
// a picture is shown (see FrameDue), and after the last record.
//
// A name holding a byte the console does not simply draw (bell, backspace,
// line feed, carriage return) may go anywhere on the screen, even scroll
// it: it is written through the console's byte rules, after a Flush.
class RecordShows {
 public:
  // The user number, the record's level and name (NameText, taken from the
  // record in place) and, when `skipping`, the skipping status with the
  // level, in that order.
  void User(Console& c, long user_number, const UserRecord& record,
            bool skipping);
  void Lowered(Console& c);
  void Flush(Console& c);

 private:
  // The name bytes as read; those past `length` are blanks on the screen.
  struct NameBytes {
    uint8_t bytes[kMaxNameLength + 1];
    uint8_t length;
  };

  // The order of the shows about to be noted. All pending cells share one
  // attribute: a change of colours puts in what is pending first.
  uint64_t Begin(Console& c);
  // The name when it is not one that fits the field and holds no byte of
  // 13 or less: noted, or written through the byte rules after a Flush.
  void OtherName(Console& c, const UserRecord& record, uint64_t order);
  // Sets number_length_ for `user_number` and the run of numbers of that
  // length around it: one user number follows another, so the length of
  // the next is nearly always known.
  void NumberLength(long user_number);

  uint64_t order_ = 0;
  uint8_t attr_ = 0;
  long number_low_ = 1;   // number_length_ is right from here ...
  long number_high_ = 0;  // ... to here
  int number_length_ = 1;
  // "%ld" at (30, 10), "%d" at (33, 11), "%-40s" at (28, 12), and at
  // (25, 17) the lowered status (40 cells) or the skipping one (42).
  FieldWrites<long, 1, 20> number_;
  FieldWrites<int16_t, 1, 6> level_;
  FieldWrites<NameBytes, 40, kMaxNameLength> name_;
  FieldWrites<int16_t, 40, 42> status_;
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
