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

// Where the values shown for every user stand (column, row).
namespace status_field {
constexpr int kNumberColumn = 30;
constexpr int kNumberRow = 10;
constexpr int kLevelColumn = 33;
constexpr int kLevelRow = 11;
constexpr int kNameColumn = 28;
constexpr int kNameRow = 12;
constexpr int kStatusColumn = 25;
constexpr int kStatusRow = 17;
// The name and "Security Lowered" are padded to this many cells.
constexpr int kPaddedWidth = 40;
// The skipping status is written over this many blanks.
constexpr int kSkipBlanks = 42;
// "Skipping Security Level " in front of the level.
constexpr int kSkippingTextCells = 24;
}  // namespace status_field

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

  // Notes a write of `length` cells; its text goes into the slot returned.
  Text& Note(int length) {
    Slot& slot = slots_[length - kShortest];
    slot.order = ++order_;
    if (length > longest_) longest_ = length;
    return slot.text;
  }

  // Puts the cells the noted writes leave into `field` (the field's first
  // cell and those after it) in attribute `attr`, then forgets the writes.
  // `bytes(text, length, out)` makes the `length` bytes of a write.
  template <typename Bytes>
  void PutInto(Cell* field, uint8_t attr, Bytes&& bytes) {
    uint8_t newest_bytes[kLongest];
    uint64_t newest = 0;  // the newest write reaching the cell, 0 for none
    for (int k = longest_ - 1; k >= 0; --k) {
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
    longest_ = 0;
  }

 private:
  struct Slot {
    uint64_t order = 0;  // 0: no write of this length since the last put
    Text text{};
  };
  Slot slots_[kLongest - kShortest + 1];
  uint64_t order_ = 0;  // of the newest write
  int longest_ = 0;     // the longest write since the last put, 0 for none
};

// The cells "%d" of a level takes, counted without dividing.
inline int LevelLength(int16_t level) {
  const int m = level < 0 ? -level : level;
  return 1 + (m > 9) + (m > 99) + (m > 999) + (m > 9999) + (level < 0);
}

// The shows made for every user, leaving the same cells and cursor as the
// ones above. A night of a million users must not be spent formatting and
// putting in cells that nobody sees: each show moves the cursor at once but
// only notes its text, and Flush puts in the cells all the shows since the
// last Flush leave. Call Flush before anything else writes on the fields or
// a picture is shown (see FrameDue), and after the last record.
//
// A name holding a byte the console does not simply draw (bell, backspace,
// line feed, carriage return) may go anywhere on the screen, even scroll
// it: it is written through the console's byte rules, after a Flush.
//
// The small shows are inline: they are made for every user.
class RecordShows {
 public:
  void UserNumber(Console& c, long user_number) {
    Begin(c);
    if (user_number < number_low_ || user_number > number_high_) {
      NumberLength(user_number);
    }
    number_.Note(number_length_) = user_number;
    MovedTo(c, status_field::kNumberColumn + number_length_,
            status_field::kNumberRow);
  }
  void UserLevel(Console& c, int16_t level) {
    Begin(c);
    const int length = LevelLength(level);
    level_.Note(length) = level;
    MovedTo(c, status_field::kLevelColumn + length, status_field::kLevelRow);
  }
  // The record's name text (NameText), taken from the record in place.
  void UserName(Console& c, const UserRecord& record);
  void Skipping(Console& c, int16_t level) {
    Begin(c);
    status_.Note(status_field::kSkipBlanks) = level;
    MovedTo(c,
            status_field::kStatusColumn + status_field::kSkippingTextCells +
                LevelLength(level),
            status_field::kStatusRow);
  }
  void Lowered(Console& c) {
    Begin(c);
    status_.Note(status_field::kPaddedWidth);
    MovedTo(c, status_field::kStatusColumn + status_field::kPaddedWidth,
            status_field::kStatusRow);
  }
  void Flush(Console& c);

 private:
  // The name bytes as read; those past `length` are blanks on the screen.
  struct NameBytes {
    uint8_t bytes[kMaxNameLength + 1];
    uint8_t length;
  };

  // All pending cells share one attribute: a change of colours puts in
  // what is pending first.
  void Begin(Console& c) {
    if (c.screen.Attribute() != attr_) ColoursChanged(c);
  }
  void ColoursChanged(Console& c);
  static void MovedTo(Console& c, int column, int row) {
    c.screen.column = column;
    c.screen.row = row;
  }
  // Sets number_length_ for `user_number` and the run of numbers of that
  // length around it: one user number follows another, so the length of
  // the next is nearly always known.
  void NumberLength(long user_number);

  uint8_t attr_ = 0;
  long number_low_ = 1;   // number_length_ is right from here ...
  long number_high_ = 0;  // ... to here
  int number_length_ = 1;
  // "%ld" at (30, 10), "%d" at (33, 11), "%-40s" at (28, 12), and at
  // (25, 17) the lowered status or the skipping one.
  FieldWrites<long, 1, 20> number_;
  FieldWrites<int16_t, 1, 6> level_;
  FieldWrites<NameBytes, status_field::kPaddedWidth, kMaxNameLength> name_;
  FieldWrites<int16_t, status_field::kPaddedWidth, status_field::kSkipBlanks>
      status_;
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
