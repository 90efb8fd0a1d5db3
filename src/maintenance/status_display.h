// What the maintenance run writes on its status screen, each value at its
// place. Values are written over what stood there without clearing it first
// (a level of 20 after one of 100 leaves "200"); only the name and the
// status line are padded over their old text.
#ifndef KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
#define KELVOR_MAINTENANCE_STATUS_DISPLAY_H_

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/field_writes.h"
#include "userfile/user_record.h"

namespace kelvor {

// Hides the cursor, paints the status screen and ends the line.
void PaintStatusScreen(Console& c);

void ShowLevelProcessed(Console& c, int16_t level);
void ShowUserCount(Console& c, long users);
// A failure of the walk on the status line ("%-40s").
void ShowStatusText(Console& c, const char* text);
void ShowCountLowered(Console& c, long count);
// The change log that was asked for could not be written.
void ShowLogError(Console& c);
// "Done Processing!", then the cursor to column 1, row 24 in its normal
// shape.
void ShowFinish(Console& c);

// The shows made for every user, leaving the same cells and cursor as the
// printf forms would ("%ld" at (30, 10), "%d" at (33, 11), "%-40s" at (28,
// 12), then at (25, 17) the skipping status over 42 blanks or "Security
// Lowered" padded to 40). A night of a million users must not be spent
// formatting and putting in cells that nobody sees: the shows only note
// their text, and the console has them put in (see DeferredWrites) when
// anything else is written or a picture is shown.
//
// A name holding a byte the console does not simply draw (bell, backspace,
// line feed, carriage return) may go anywhere on the screen, even scroll
// it: it is written through the console's byte rules at once.
class RecordShows final : public DeferredWrites {
 public:
  explicit RecordShows(Console& c) : c_(c) {}
  // What is still held back is put in: the console never holds writes of
  // an object that is gone.
  ~RecordShows();
  RecordShows(const RecordShows&) = delete;
  RecordShows& operator=(const RecordShows&) = delete;

  // The user number, the record's level and name (NameText, taken from the
  // record in place) and, when `skipping`, the skipping status with the
  // level, in that order.
  void User(long user_number, const UserRecord& record, bool skipping);
  void Lowered();

 private:
  // The name bytes as read; those past `length` are blanks on the screen.
  struct NameBytes {
    uint8_t bytes[kMaxNameLength + 1];
    uint8_t length;
  };
  // Where the newest write began: the cursor stands after its cells.
  enum class Newest : uint8_t { kNone, kName, kStatus };

  void PutIn(Console& c) override;
  // The name when it is not one that fits the field and holds no byte of
  // 13 or less: noted, or written through the byte rules.
  void OtherName(const UserRecord& record, uint64_t order);
  // Sets number_length_ for `user_number` and the run of numbers of that
  // length around it: one user number follows another, so the length of
  // the next is nearly always known.
  void NumberLength(long user_number);

  Console& c_;
  uint64_t order_ = 0;
  Newest newest_ = Newest::kNone;
  int newest_cells_ = 0;
  long number_low_ = 1;   // number_length_ is right from here ...
  long number_high_ = 0;  // ... to here
  int number_length_ = 1;
  FieldWrites<long, 1, 20> number_;
  FieldWrites<int16_t, 1, 6> level_;
  FieldWrites<NameBytes, 40, kMaxNameLength> name_;
  FieldWrites<int16_t, 40, 42> status_;
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
