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

// The cells "%d" of each level takes, indexed by the level's 16 bits.
struct LevelCellsTable {
  uint8_t cells[65536];
};
constexpr LevelCellsTable MakeLevelCells() {
  LevelCellsTable t{};
  for (int bits = 0; bits < 65536; ++bits) {
    const int level = bits < 32768 ? bits : bits - 65536;
    const int m = level < 0 ? -level : level;
    t.cells[bits] = static_cast<uint8_t>(1 + (level < 0) + (m > 9) + (m > 99) +
                                         (m > 999) + (m > 9999));
  }
  return t;
}
inline constexpr LevelCellsTable kLevelCells = MakeLevelCells();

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
  // level, in that order: the shows of a user the walk hands out alone.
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
    if (PlainName(record)) {
      NotePlainName(record, order);
      newest_ = Newest::kName;
      newest_cells_ = kNameCells;
    } else {
      OtherName(record, order);
    }
    if (skipping) {
      status_.Note(kSkipBlanks, order) = level;
      newest_ = Newest::kStatus;
      newest_cells_ = kSkippingLength + level_length;
    }
  }

  // The shows of User(first_number + i, records[i], true) for as many of
  // `records` as can be noted without the console: up to the first at
  // level `processed` (a user who is not skipped) or whose name the
  // console must write at once, then as many of those as `go_on(k)`
  // allows. Returns how many it noted. The users of a run follow one
  // another (first_number + count - 1 must not overflow).
  template <typename GoOn>
  size_t SkippedUsers(long first_number, const UserRecord* records,
                      size_t count, int16_t processed, GoOn&& go_on) {
    const size_t found = SkippableUsers(records, count, processed);
    const size_t n = found == 0 ? 0 : go_on(found);
    if (n != 0) NoteSkippedUsers(first_number, records, n, n == found);
    return n;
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

  // The cells "%d" of a level takes, 1 to 6: looked up, since it is
  // wanted for every user and counting the digits took 19 instructions.
  static int LevelCells(int16_t level) {
    return kLevelCells.cells[static_cast<uint16_t>(level)];
  }

  // A bit for each of the 16 * kChunks bytes at `p` that is 13 or less: a
  // zero byte ending a text, or one the console may not simply draw.
  template <int kChunks>
  static uint64_t LowBytes(const uint8_t* p) {
    static_assert(1 <= kChunks && kChunks <= 4);
    uint64_t low = 0;
#if defined(__SSE2__)
    const __m128i thirteen = _mm_set1_epi8(13);
    for (int k = 0; k < kChunks; ++k) {
      const __m128i b =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(b, thirteen), b);
      low |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hit))}
             << (16 * k);
    }
#else
    for (int i = 0; i < 16 * kChunks; ++i) low |= uint64_t{p[i] <= 13} << i;
#endif
    return low;
  }

  // Nearly every name fits the field's 40 cells and holds no byte of 13 or
  // less: its text is then all its bytes, drawn as they are. Looked at in
  // three chunks of 16 whatever its length.
  static bool PlainName(const UserRecord& record) {
    static_assert(kNameOffset + 48 <= kUserRecordSize);
    const int declared = DeclaredNameLength(record);
    if (declared > kNameCells) return false;
    return (LowBytes<3>(&record.bytes[kNameOffset]) &
            ((uint64_t{1} << declared) - 1)) == 0;
  }
  // Notes a plain name's write of 40 cells.
  void NotePlainName(const UserRecord& record, uint64_t order) {
    NameBytes& slot = name_.Note(kNameCells, order);
    std::memcpy(slot.bytes, &record.bytes[kNameOffset], 48);
    slot.length = static_cast<uint8_t>(DeclaredNameLength(record));
  }

  // Any other name: its text's length and the cells its write takes, or 0
  // cells when the console must write it at once through its byte rules.
  struct DrawnName {
    size_t length = 0;
    int cells = 0;
  };
  static DrawnName DrawnNameOf(const UserRecord& record);
  void NoteName(const UserRecord& record, DrawnName name, uint64_t order);
  // Where the newest write began: the cursor stands after its cells.
  enum class Newest : uint8_t { kNone, kName, kStatus };

  // The leading users of `records` SkippedUsers may note: it looks at
  // each, changing nothing, and keeps where the odd names are and the
  // newest level of each length.
  size_t SkippableUsers(const UserRecord* records, size_t count,
                        int16_t processed);
  // Notes the first n of them; `all_found` when n is all SkippableUsers
  // found, so that its newest levels hold for the n.
  void NoteSkippedUsers(long first_number, const UserRecord* records, size_t n,
                        bool all_found);
  // Where the names that are not plain lie in the run SkippableUsers looked
  // at last; a run holding more ends before the next.
  static constexpr size_t kRunOddNames = 64;
  struct OddName {
    size_t index;
    DrawnName drawn;
  };
  OddName odd_names_[kRunOddNames];
  size_t odd_count_ = 0;
  // Of the users SkippableUsers found, the newest (from 1, 0 for none) with
  // a level of each length.
  size_t newest_level_[6] = {};

  void PutIn(Console& c) override;
  // Any name PlainName leaves: noted, or written through the byte rules.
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
