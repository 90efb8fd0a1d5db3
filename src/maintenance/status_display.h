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
#include "text/decimal.h"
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

// 0xFF at index 16 alone: read from 16 - k on, 16 bytes with byte k set.
struct OneByteWindow {
  uint8_t bytes[32];
};
constexpr OneByteWindow MakeOneByte() {
  OneByteWindow w{};
  w.bytes[16] = 0xFF;
  return w;
}
inline constexpr OneByteWindow kOneByte = MakeOneByte();

// The shows made for every user, leaving the same cells and cursor as the
// printf forms would ("%ld" at the user number's place, "%d" at the level's,
// "%-40s" at the name's, then on the status line the skipping status over 42
// blanks or "Security Lowered" padded to 40). A night of a million users must
// not be spent putting in cells that nobody sees, nor noting writes that the
// next user's cover: the shows keep, for each field, only the newest write
// of each length that can show, each with its place in the order of shows
// (a few words stored for a user), and note them to the console's held
// writes (HeldWrites) only when the cells are about to be put in, when
// anything else is written or a picture is shown.
//
// A name holding a byte the console does not simply draw (IsRuledByte) may
// go anywhere on the screen, even scroll it: it is written through the
// console's byte rules at once.
class StatusShows final : public HeldSource {
 public:
  explicit StatusShows(Console& c);
  ~StatusShows();
  StatusShows(const StatusShows&) = delete;
  StatusShows& operator=(const StatusShows&) = delete;

  // The user number, the record's level and name (NameText, taken from the
  // record in place) and, when `skipping`, the skipping status with the
  // level, in that order: the shows of a user handled alone.
  void User(long user_number, const UserRecord& record, bool skipping);

  // Shows the leading `records` as User(first_number + i, records[i], true)
  // would, up to the first that `skipped(record)` refuses or whose name the
  // console must write at once, and says how many it showed: a run of
  // skipped users shown at once. The numbers follow one another:
  // first_number + records.size() - 1 must not overflow.
  template <typename Skipped>
  size_t PassBy(long first_number, std::span<const UserRecord> records,
                Skipped&& skipped) {
    const uint64_t first = order_ + 1;
    // Nearly every user of a night goes through this loop: it looks at
    // the level and the name and keeps the level, and nothing more.
    size_t n = 0;
    for (; n < records.size(); ++n) {
      const UserRecord& r = records[n];
      if (!skipped(r)) break;
      if (!PlainName(r) && !KeepOtherName(r, first + n)) break;
      KeepLevel(SecurityLevel(r), first + n);
    }
    if (n == 0) return 0;
    order_ = first + n - 1;
    KeepNumbers(first_number, n, first);
    const UserRecord& newest = records[n - 1];
    // The newest name, when plain, is kept here; any other was kept in
    // the loop.
    if (name_count_ == 0 || names_[name_count_ - 1].order != order_) {
      KeepPlainName(newest, order_);
    }
    if (names_copied_ < name_count_) CopyKeptNames();
    skipping_ = {SecurityLevel(newest), order_};
    c_.held.SourceChanged();
    return n;
  }

  void Lowered();

  // Notes every show kept to the console's held writes.
  void NoteHeld(HeldWrites& held) override;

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
  // With kZeroAt within the chunks, the byte there is looked at as a zero.
  template <int kChunks, int kZeroAt = -1>
  static bool AnyLowByte(const uint8_t* p, int length) {
    static_assert(1 <= kChunks && 16 * kChunks <= kPastNameBytes);
#if defined(__SSE2__)
    // The bytes past `length` are raised to 0xFF, so that the lowest byte
    // of the chunks tells for all of them.
    const uint8_t* past = &kPastName.bytes[kPastNameBytes - length];
    __m128i lowest = _mm_set1_epi8(static_cast<char>(0xFF));
    for (int k = 0; k < kChunks; ++k) {
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      if constexpr (kZeroAt >= 0) {
        if (kZeroAt / 16 == k) {
          b = _mm_andnot_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                   &kOneByte.bytes[16 - kZeroAt % 16])),
                               b);
        }
      }
      b = _mm_or_si128(
          b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + 16 * k)));
      lowest = k == 0 ? b : _mm_min_epu8(lowest, b);
    }
    // A byte at or below the bound is what saturates to 0.
    const __m128i over =
        _mm_subs_epu8(lowest, _mm_set1_epi8(kHighestRuledByte));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) != 0;
#else
    if (kZeroAt >= 0 && kZeroAt < length) return true;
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
#if defined(__SSE2__)
    // One test, no jump on the length: the byte after the 40th is looked
    // at as a zero, and so makes a longer name one with a low byte; for a
    // name of 40 or fewer it lies past the end and is raised like the rest.
    return !AnyLowByte<3, kNameCells>(&record.bytes[kNameOffset], length);
#else
    if (length > kNameCells) return false;
    return !AnyLowByte<3>(&record.bytes[kNameOffset], length);
#endif
  }

  // Any other name: its text's length and the cells its write takes, or 0
  // cells when the console must write it at once through its byte rules.
  struct DrawnName {
    size_t length = 0;
    int cells = 0;
  };
  static DrawnName DrawnNameOf(const UserRecord& record);

  // The newest write of one kind kept, and its place in the order of
  // shows; order 0 where none is kept.
  struct KeptNumber {
    long value = 0;
    uint64_t order = 0;
  };
  struct KeptLevel {
    int16_t value = 0;
    uint64_t order = 0;
  };

  void KeepNumber(long number, uint64_t order) {
    numbers_[DecimalLength(number)] = {number, order};
  }
  // The numbers of n users that follow one another, from first_number,
  // the first of them at `first_order`.
  void KeepNumbers(long first_number, size_t n, uint64_t first_order);
  // Kept for every skipped user: two stores, the level as it was read.
  void KeepLevel(int16_t level, uint64_t order) {
    const int width = LevelWidth(level);
    level_values_[width] = level;
    level_orders_[width] = order;
  }
  void KeepPlainName(const UserRecord& record, uint64_t order) {
    // It covers the newest name kept when that took 40 cells too.
    KeptName& k =
        name_count_ > 0 && names_[name_count_ - 1].drawn.cells == kNameCells
            ? names_[name_count_ - 1]
            : names_[name_count_++];
    std::memcpy(k.bytes, &record.bytes[kNameOffset], kNameCells);
    k.in_record = nullptr;
    k.drawn = {static_cast<size_t>(DeclaredNameLength(record)), kNameCells};
    k.order = order;
  }
  // Any name PlainName leaves, kept; false (nothing kept) for one the
  // console must write at once. The record must stay in hand until
  // CopyKeptNames.
  bool KeepOtherName(const UserRecord& record, uint64_t order);
  // Copies the bytes of the names kept from records still in hand.
  void CopyKeptNames();

  void NoteNumber(long number, uint64_t order);
  void NoteLevel(int16_t level, uint64_t order);
  void WriteNameAtOnce(const UserRecord& record);
  // The skipping status over its 42 blanks.
  void NoteSkipping(int16_t level, uint64_t order);

  Console& c_;
  HeldField* number_field_;
  HeldField* level_field_;
  HeldField* name_field_;
  HeldField* status_field_;

  // The shows kept, in an order of their own: the newest has order_, and
  // those up to noted_ are noted already. For each field and length, the
  // newest write.
  uint64_t order_ = 0;
  uint64_t noted_ = 0;
  KeptNumber numbers_[kMaxDecimalLength + 1];  // by length
  // By width, apart, so that keeping one is two plain stores.
  int16_t level_values_[kLevelCells + 1] = {};
  uint64_t level_orders_[kLevelCells + 1] = {};
  // The names that show: a name covers every older one of as many cells
  // or fewer, so from the oldest on each takes fewer cells than the one
  // before it, from kMaxNameLength down to kNameCells.
  struct KeptName {
    uint8_t bytes[kMaxNameLength];
    // While the record it is kept from is in hand, the name's bytes are
    // still there, copied when the call that keeps it returns: in a run,
    // most names kept are covered before it ends.
    const uint8_t* in_record = nullptr;
    DrawnName drawn;  // the first drawn.length of the bytes hold
    uint64_t order = 0;
  };
  KeptName names_[kMaxNameLength - kNameCells + 1];
  size_t name_count_ = 0;
  size_t names_copied_ = 0;     // those below it hold their bytes
  KeptLevel skipping_;          // the skipping status, 42 cells
  uint64_t lowered_order_ = 0;  // "Security Lowered", 40 cells
};

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_STATUS_DISPLAY_H_
