// What the maintenance run writes on its status screen, each value at its
// place. Values are written over what stood there without clearing it first
// (a level of 20 after one of 100 leaves "200"); only the name and the
// status line are padded over their old text.
#ifndef KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
#define KELVOR_MAINTENANCE_STATUS_DISPLAY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // level, in that order. Inline: it is made for every user.
  void User(long user_number, const UserRecord& record, bool skipping) {
    Defer(c_, this);
    // Nothing else is written between these shows: they share one order,
    // and only where the last leaves the cursor counts.
    const uint64_t order = ++order_;
    if (user_number < number_low_ || user_number > number_high_) {
      NumberLength(user_number);
    }
    number_.Note(number_length_, order) = user_number;
    const int16_t level = SecurityLevel(record);
    const int level_length = LevelCells(level);
    level_.Note(level_length, order) = level;
    if (!ShortName(record, order)) OtherName(record, order);
    if (skipping) {
      status_.Note(kSkipBlanks, order) = level;
      newest_ = Newest::kStatus;
      newest_cells_ = kSkippingLength + level_length;
    }
  }
  void Lowered();

 private:
  static constexpr int kSkipBlanks = 42;
  static constexpr int kSkippingLength = 24;  // "Skipping Security Level "
  static constexpr int kNameCells = 40;

  // The name bytes as read; those past `length` are blanks on the screen.
  struct NameBytes {
    alignas(16) uint8_t bytes[kMaxNameLength + 1];
    uint8_t length;
  };

  // The cells "%d" of a level takes, 1 to 6, without a call.
  static int LevelCells(int16_t level) {
    const unsigned m = level < 0 ? 0U - static_cast<unsigned>(level)
                                 : static_cast<unsigned>(level);
    return 1 + (level < 0) + (m > 9) + (m > 99) + (m > 999) + (m > 9999);
  }

  // Nearly every name fits the field's 40 cells and holds no byte of 13 or
  // less: its text is then all its bytes, looked at and noted in three
  // chunks of 16. False for any other name, which is left alone.
  bool ShortName(const UserRecord& record, uint64_t order) {
    static_assert(kNameOffset + 48 <= kUserRecordSize);
    // The length byte is signed: 128-255 are no name.
    const int8_t length = static_cast<int8_t>(record.bytes[kNameLengthOffset]);
    if (length > kNameCells) return false;
    const uint8_t declared = static_cast<uint8_t>(length < 0 ? 0 : length);
    const uint8_t* name = &record.bytes[kNameOffset];
#if defined(__SSE2__)
    const __m128i thirteen = _mm_set1_epi8(13);
    __m128i chunk[3];
    uint64_t low = 0;
    for (int k = 0; k < 3; ++k) {
      chunk[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name) + k);
      const __m128i hit =
          _mm_cmpeq_epi8(_mm_min_epu8(chunk[k], thirteen), chunk[k]);
      low |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hit))}
             << (16 * k);
    }
    if ((low & ((uint64_t{1} << declared) - 1)) != 0) return false;
    NameBytes& slot = name_.Note(kNameCells, order);
    for (int k = 0; k < 3; ++k) {
      _mm_store_si128(reinterpret_cast<__m128i*>(slot.bytes) + k, chunk[k]);
    }
#else
    for (int i = 0; i < declared; ++i) {
      if (name[i] <= 13) return false;
    }
    NameBytes& slot = name_.Note(kNameCells, order);
    std::memcpy(slot.bytes, name, 48);
#endif
    slot.length = declared;
    newest_ = Newest::kName;
    newest_cells_ = kNameCells;
    return true;
  }
  // Where the newest write began: the cursor stands after its cells.
  enum class Newest : uint8_t { kNone, kName, kStatus };

  void PutIn(Console& c) override;
  // Any name ShortName leaves: noted, or written through the byte rules.
  void OtherName(const UserRecord& record, uint64_t order);
  // Sets number_length_ for `user_number` and the run of numbers of that
  // length around it: one user number follows another, so the length of
  // the next is nearly always known. Counting it with to_chars for every
  // user instead cost 62 instructions a user (20.2 against 26.4 million
  // for 100,000 users) and 2.7 ms of a 50 ms quiet night.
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
