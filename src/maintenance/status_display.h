// What the maintenance run writes on its status screen, each value at its
// place. Values are written over what stood there without clearing it first
// (a level of 20 after one of 100 leaves "200"); only the name and the
// status line are padded over their old text.
#ifndef KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
#define KELVOR_MAINTENANCE_STATUS_DISPLAY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/console.h"
#include "console/held_writes.h"
#include "text/low_bytes.h"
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
struct LevelWidthTable {
  uint8_t cells[65536];
};
constexpr LevelWidthTable MakeLevelWidths() {
  LevelWidthTable t{};
  for (int bits = 0; bits < 65536; ++bits) {
    const int level = bits < 32768 ? bits : bits - 65536;
    const int m = level < 0 ? -level : level;
    t.cells[bits] = static_cast<uint8_t>(1 + (level < 0) + (m > 9) + (m > 99) +
                                         (m > 999) + (m > 9999));
  }
  return t;
}
inline constexpr LevelWidthTable kLevelWidths = MakeLevelWidths();

// 0x00 for as many bytes as the longest name, then 0xFF for twice as many:
// read from kPastNameBytes - length on, the bytes from `length` on are
// 0xFF, and for a length below 0 all of them.
constexpr int kPastNameBytes = 128;
struct PastNameWindow {
  uint8_t bytes[3 * kPastNameBytes];
};
constexpr PastNameWindow MakePastName() {
  PastNameWindow w{};
  for (int i = kPastNameBytes; i < 3 * kPastNameBytes; ++i) w.bytes[i] = 0xFF;
  return w;
}
inline constexpr PastNameWindow kPastName = MakePastName();

// The shows made for every user, leaving the same cells and cursor as the
// printf forms would ("%ld" at the user number's place, "%d" at the level's,
// "%-40s" at the name's, then on the status line the skipping status over 42
// blanks or "Security Lowered" padded to 40). A night of a million users must
// not be spent putting in cells that nobody sees: the shows are held by the
// console (HeldWrites), which puts them in when anything else is written or a
// picture is shown.
//
// A name holding a byte the console does not simply draw (IsRuledByte) may
// go anywhere on the screen, even scroll it: it is written through the
// console's byte rules at once.
class StatusShows {
 public:
  explicit StatusShows(Console& c);
  StatusShows(const StatusShows&) = delete;
  StatusShows& operator=(const StatusShows&) = delete;

  // The user number, the record's level and name (NameText, taken from the
  // record in place) and, when `skipping`, the skipping status with the
  // level, in that order: the shows of a user handled alone.
  void User(long user_number, const UserRecord& record, bool skipping);

  // How many of the leading `records` make a run of skipped users whose
  // shows can be noted at once: up to the first that `skipped(record)`
  // refuses or whose name the console must write at once. It only looks,
  // keeping what NoteSkippedRun needs of them.
  template <typename Skipped>
  size_t SkippedRun(std::span<const UserRecord> records, Skipped&& skipped) {
    // In a night where many are lowered, every other call finds no run:
    // nothing of the last run's is cleared for it.
    if (records.empty() || !skipped(records[0])) return 0;
    irregular_count_ = 0;
    level_widths_.Clear();
    for (size_t i = 0; i < records.size(); ++i) {
      const UserRecord& r = records[i];
      if (!skipped(r)) return i;
      if (!PlainName(r)) {
        if (irregular_count_ == kRunIrregularNames) return i;
        const DrawnName drawn = DrawnNameOf(r);
        if (drawn.cells == 0) return i;
        irregular_[irregular_count_++] = {i, drawn};
      }
      level_widths_.Saw(i, LevelWidth(SecurityLevel(r)));
    }
    return records.size();
  }

  // The shows of User(first_number + i, run[i], true) for every user of
  // the run SkippedRun found last (`run` is its records, from the first).
  // The numbers follow one another: first_number + run.size() - 1 must not
  // overflow.
  void NoteSkippedRun(long first_number, std::span<const UserRecord> run);

  void Lowered();

 private:
  static constexpr int kNameCells = 40;
  static constexpr int kLevelCells = 6;  // "%d" of -32768

  static int LevelWidth(int16_t level) {
    return kLevelWidths.cells[static_cast<uint16_t>(level)];
  }

  // A bit for each of the 16 * kChunks bytes at `p` that is
  // kHighestRuledByte or less: a zero byte ending a text, or one the
  // console may not simply draw.
  template <int kChunks>
  static uint64_t LowBytes(const uint8_t* p) {
    static_assert(1 <= kChunks && kChunks <= 4);
    uint64_t low = 0;
#if defined(__SSE2__)
    const __m128i highest = _mm_set1_epi8(kHighestRuledByte);
    for (int k = 0; k < kChunks; ++k) {
      const __m128i b =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(b, highest), b);
      low |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hit))}
             << (16 * k);
    }
#else
    for (int k = 0; k < 2 * kChunks; ++k) {
      low |= uint64_t{LowByteBits(LoadChunk(p + 8 * k), kHighestRuledByte)}
             << (8 * k);
    }
#endif
    return low;
  }

  // Whether any of the first `length` bytes at `p` (none when `length` is
  // below 0) is kHighestRuledByte or less, looked at in kChunks chunks of
  // 16 that must all be readable.
  template <int kChunks>
  static bool AnyLowByte(const uint8_t* p, int length) {
    static_assert(1 <= kChunks && 16 * kChunks <= kPastNameBytes);
#if defined(__SSE2__)
    // The bytes past `length` are raised to 0xFF, so that the lowest byte
    // of the chunks tells for all of them.
    const uint8_t* past = &kPastName.bytes[kPastNameBytes - length];
    __m128i lowest = _mm_set1_epi8(static_cast<char>(0xFF));
    for (int k = 0; k < kChunks; ++k) {
      const __m128i b = _mm_or_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + 16 * k)));
      lowest = k == 0 ? b : _mm_min_epu8(lowest, b);
    }
    // A byte at or below the bound is what saturates to 0.
    const __m128i over =
        _mm_subs_epu8(lowest, _mm_set1_epi8(kHighestRuledByte));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) != 0;
#else
    for (int base = 0; base < length && base < 16 * kChunks; base += 64) {
      const int rest = length - base;
      const uint64_t within =
          rest >= 64 ? ~uint64_t{0} : (uint64_t{1} << rest) - 1;
      if ((LowBytes<(kChunks < 4 ? kChunks : 4)>(p + base) & within) != 0) {
        return true;
      }
    }
    return false;
#endif
  }

  // Nearly every name fits the field's 40 cells and holds no byte the
  // console must look at: its text is then all its bytes, drawn as they
  // are. Looked at in three chunks of 16 whatever its length; the length
  // byte is taken as it is, a negative one declaring no bytes.
  static bool PlainName(const UserRecord& record) {
    static_assert(kNameOffset + 48 <= kUserRecordSize);
    const int8_t length = static_cast<int8_t>(record.bytes[kNameLengthOffset]);
    if (length > kNameCells) return false;
    return !AnyLowByte<3>(&record.bytes[kNameOffset], length);
  }

  // Any other name: its text's length and the cells its write takes, or 0
  // cells when the console must write it at once through its byte rules.
  struct DrawnName {
    size_t length = 0;
    int cells = 0;
  };
  static DrawnName DrawnNameOf(const UserRecord& record);

  void NoteNumber(long number, uint64_t order);
  void NoteLevel(int16_t level, uint64_t order);
  void NotePlainName(const UserRecord& record, uint64_t order);
  void NoteName(const UserRecord& record, DrawnName name, uint64_t order);
  // Any name PlainName leaves: noted, or written through the byte rules.
  void OtherName(const UserRecord& record, uint64_t order);
  void WriteNameAtOnce(const UserRecord& record);
  // The skipping status over its 42 blanks.
  void NoteSkipping(int16_t level, uint64_t order);

  // The names of the run SkippedRun looked at last that are not plain, and
  // where they lie in it; a run holding more ends before the next.
  static constexpr size_t kRunIrregularNames = 64;
  struct IrregularName {
    size_t index;
    DrawnName drawn;
  };
  IrregularName irregular_[kRunIrregularNames];
  size_t irregular_count_ = 0;
  // Of that run, the newest user whose level takes each width.
  NewestOfEachLength<kLevelCells> level_widths_;

  Console& c_;
  HeldField* number_;
  HeldField* level_;
  HeldField* name_;
  HeldField* status_;
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
