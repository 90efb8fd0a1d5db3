// What the maintenance run writes on its status screen, each value at its
// place. Values are written over what stood there without clearing it first
// (a level of 20 after one of 100 leaves "200"); only the name and the
// status line are padded over their old text.
#ifndef KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
#define KELVOR_MAINTENANCE_STATUS_DISPLAY_H_

#include <array>
#include <cstddef>
#include <cstdint>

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
// formatting and putting in cells that nobody sees: the console holds the
// shows back (see DeferredWrites), and when it has them put in, the cells
// are worked out from the records shown since. Each field then shows the
// newest write of each length only, which takes a look at a few bytes of
// most records and the copy of a few.
//
// A name holding a byte the console does not simply draw (bell, backspace,
// line feed, carriage return) may go anywhere on the screen, even scroll
// it: it is written through the console's byte rules, in its turn.
class RecordShows final : public DeferredWrites {
 public:
  // The users at any level but `processed_level` are shown skipped.
  RecordShows(Console& c, int16_t processed_level)
      : c_(c), processed_level_(processed_level) {}
  // What is still held back is put in: the console never holds writes of
  // an object that is gone.
  ~RecordShows();
  RecordShows(const RecordShows&) = delete;
  RecordShows& operator=(const RecordShows&) = delete;

  // The user number, the record's level and name (NameText, taken from the
  // record in place) and, when the level is not the one processed, the
  // skipping status with the level, in that order. The record must stay
  // where it lies until Keep or until the console puts the shows in.
  // Inline: it is made for every user, and the records of a block come one
  // after the other.
  void User(long user_number, const UserRecord& record) {
    // A run goes on only while the console holds it: putting it in ends it.
    if (&record == run_end_ &&
        static_cast<unsigned long>(user_number) == run_next_number_) {
      ++run_end_;
      ++run_next_number_;
    } else {
      StartRun(user_number, record);
    }
    if (!DrawnAsIs(record)) run_has_control_ = true;
  }
  // "Security Lowered" for the user shown last.
  void Lowered();
  // The records shown are about to go (their block is read over): what the
  // screen still needs of them is kept.
  void Keep();

 private:
  // ScanName's drawn_as_is, in a few steps for the names nearly every user
  // has: at most 48 bytes, none of them 13 or less. The bytes past the name
  // are made 255 by or-ing a window of 48 zero bytes and 48 of 255 onto them,
  // so that the least of all 48 tells.
  static bool DrawnAsIs(const UserRecord& record) {
    static_assert(kNameOffset + 48 <= kUserRecordSize);
    const int8_t length = static_cast<int8_t>(record.bytes[kNameLengthOffset]);
    if (length <= 48) {
      const int n = length < 0 ? 0 : length;
      const uint8_t* name = &record.bytes[kNameOffset];
#if defined(__SSE2__)
      alignas(16) static constexpr auto kWindow = [] {
        std::array<uint8_t, 96> w{};
        for (size_t i = 48; i < w.size(); ++i) w[i] = 0xFF;
        return w;
      }();
      const __m128i* past = reinterpret_cast<const __m128i*>(&kWindow[48 - n]);
      const __m128i* bytes = reinterpret_cast<const __m128i*>(name);
      __m128i least = _mm_min_epu8(
          _mm_or_si128(_mm_loadu_si128(bytes), _mm_loadu_si128(past)),
          _mm_or_si128(_mm_loadu_si128(bytes + 1), _mm_loadu_si128(past + 1)));
      least = _mm_min_epu8(least, _mm_or_si128(_mm_loadu_si128(bytes + 2),
                                               _mm_loadu_si128(past + 2)));
      const __m128i low =
          _mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(13)), least);
      if (_mm_movemask_epi8(low) == 0) return true;
#else
      int i = 0;
      while (i < n && name[i] > 13) ++i;
      if (i == n) return true;
#endif
    }
    return ScannedAsIs(record);
  }

  static bool ScannedAsIs(const UserRecord& record);

  static constexpr int kSkipBlanks = 42;
  static constexpr int kSkippingLength = 24;  // "Skipping Security Level "
  static constexpr int kNameCells = 40;

  // The name bytes as read; those past `length` are blanks on the screen.
  struct NameBytes {
    uint8_t bytes[kMaxNameLength + 1];
    uint8_t length;
  };
  // Where the newest write began: the cursor stands after its cells.
  enum class Newest : uint8_t { kNone, kName, kStatus };

  void PutIn(Console& c) override;
  void StartRun(long user_number, const UserRecord& record);
  // Notes the writes of the run's users up to the first whose name must go
  // through the byte rules; false when it stopped at one (the run then
  // begins with it).
  bool NoteRun();
  // The writes of the users [first, last), numbered from `first_number`,
  // whose names are all drawn as they are.
  void NoteUsers(const UserRecord* first, const UserRecord* last,
                 long first_number);
  void NoteNumber(long number, uint64_t order);
  void NoteLevel(int16_t level, uint64_t order);
  // Puts the noted cells and the cursor in.
  void PutNotes(Screen& s);

  Console& c_;
  const int16_t processed_level_;
  // The users shown and not yet noted: the records [run_begin_, run_end_),
  // numbered on from run_begin_number_ (past the largest number comes the
  // smallest); run_next_number_ is the one after them, as unsigned.
  const UserRecord* run_begin_ = nullptr;
  const UserRecord* run_end_ = nullptr;
  long run_begin_number_ = 0;
  unsigned long run_next_number_ = 0;
  bool run_has_control_ = false;
  uint64_t order_ = 0;
  Newest newest_ = Newest::kNone;
  int newest_cells_ = 0;
  FieldWrites<long, 1, 20> number_;
  FieldWrites<int16_t, 1, 6> level_;
  FieldWrites<NameBytes, 40, kMaxNameLength> name_;
  FieldWrites<int16_t, 40, 42> status_;
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
