// What the maintenance run writes on its status screen, each value at its
// place. Values are written over what stood there without clearing it first
// (a level of 20 after one of 100 leaves "200"); only the name and the
// status line are padded over their old text.
#ifndef KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
#define KELVOR_MAINTENANCE_STATUS_DISPLAY_H_

#include <climits>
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

// The four shows made for every user, leaving the same cells and cursor as
// the ones above but put straight into the cells: a night of a million
// users must not be spent formatting and interpreting bytes. A name holding
// a byte the console does not simply draw (bell, backspace, line feed,
// carriage return) takes the console's byte rules.
class RecordShows {
 public:
  void UserNumber(Console& c, long user_number);
  void UserLevel(Console& c, int16_t level);
  // The record's name text (NameText), taken from the record in place.
  void UserName(Console& c, const UserRecord& record);
  void Skipping(Console& c, int16_t level);

 private:
  // A level as cells, made once for each level seen: levels repeat from
  // user to user, their formatting need not.
  struct LevelCells {
    int32_t level = INT32_MIN;      // none yet
    uint8_t count = 0;              // cells of the number
    uint8_t number[16] = {};        // up to 8 cells: the number's, then blanks
    uint8_t keep[16] = {};          // 0xFF for the bytes of cells behind it
    uint8_t skipping[2 * 42] = {};  // the whole skipping status
  };
  const LevelCells& Level(uint8_t attr, int16_t level);
  bool NameFast(Screen& s, const UserRecord& record);

  uint8_t attr_ = 0;               // the attribute the cached cells are made in
  uint8_t skipping_[2 * 42] = {};  // the skipping status without its number
  LevelCells levels_[64];
  const LevelCells* last_ = nullptr;  // the user's level, shown just now
  // The last user number shown, as text: the next one is usually one more
  // and is counted up in place.
  long number_ = -1;
  char digits_[24] = {};
  size_t digit_count_ = 0;
  // Up to 8 digits also kept as cells, with a mask of the bytes of the
  // cells behind them, which keep what they show.
  uint8_t number_cells_[16] = {};
  uint8_t number_keep_[16] = {};
  uint8_t number_attr_ = 0;
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
