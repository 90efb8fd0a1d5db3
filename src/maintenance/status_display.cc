#include "maintenance/status_display.h"

#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/decimal.h"
#include "console/pc_colors.h"
#include "screens/status_screen.h"

namespace kelvor {
namespace {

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

// The name field's least width.
constexpr size_t kNameWidth = kPaddedWidth;
constexpr char kLowered[] = "Security Lowered";
constexpr char kSkipping[] = "Skipping Security Level ";

// "%ld" of `value` as its `length` bytes (DecimalLength) at `out`.
void PutDecimal(long value, int length, uint8_t* out) {
  FormatDecimal(value, reinterpret_cast<char*>(out + length));
}

// The bytes below `n` of a run of 64 as bits.
uint64_t Below(size_t n) {
  return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// A bit for each of the 16 * kChunks bytes at `p` that is 13 or less: a
// zero byte ending a text, or one the console may not simply draw.
template <int kChunks>
uint64_t LowBytes(const uint8_t* p) {
  static_assert(1 <= kChunks && kChunks <= 4);
  uint64_t low = 0;
#if defined(__SSE2__)
  const __m128i thirteen = _mm_set1_epi8(13);
  for (int k = 0; k < kChunks; ++k) {
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(b, thirteen), b);
    low |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hit))} << (16 * k);
  }
#else
  for (int i = 0; i < 16 * kChunks; ++i) low |= uint64_t{p[i] <= 13} << i;
#endif
  return low;
}

// The name's length byte; it is signed, 128-255 being a negative length:
// no name.
size_t DeclaredLength(const UserRecord& record) {
  const int8_t declared = static_cast<int8_t>(record.bytes[kNameLengthOffset]);
  return declared > 0 ? static_cast<size_t>(declared) : 0;
}

// The name text's length (as NameTextLength gives it) and whether the
// console draws each of its bytes as it is.
struct NameScan {
  size_t length;
  bool drawn_as_is;
};

NameScan ScanName(const UserRecord& record) {
  const uint8_t* name = &record.bytes[kNameOffset];
  const size_t limit = DeclaredLength(record);
  // Most names hold no byte of 13 or less, found in a fixed number of steps
  // whatever their length; their text is then all their bytes.
  uint64_t low = LowBytes<4>(name) & Below(limit);
  if (limit > 64) low |= LowBytes<4>(name + 64) & Below(limit - 64);
  if (low == 0) return {limit, true};
  // A zero byte ends the text early; 7, 8, 10 and 13 move the cursor or
  // sound the bell.
  const size_t length = NameTextLength(record);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = name[i];
    if (b == 7 || b == 8 || b == 10 || b == 13) return {length, false};
  }
  return {length, true};
}

}  // namespace

void PaintStatusScreen(Console& c) {
  SetCursorVisible(c, false);
  PutScreenImage(c, StatusScreenImage());
  StdOutNewLine(c);
}

void ShowLevelProcessed(Console& c, int16_t level) {
  MoveCursor(c, 44, 9);
  WriteText(c, "%d", level);
}

void ShowUserCount(Console& c, long users) {
  MoveCursor(c, 38, 10);
  WriteText(c, "%ld", users);
}

void ShowStatusText(Console& c, const char* text) {
  MoveCursor(c, kStatusColumn, kStatusRow);
  WritePadded(c, text, kPaddedWidth);
}

void ShowCountLowered(Console& c, long count) {
  MoveCursor(c, 38, 18);
  WriteText(c, "%ld", count);
}

void ShowLogError(Console& c) {
  SetTextColor(c, kYellow);
  SetTextBackground(c, kBlue);
  MoveCursor(c, 18, 19);
  WriteText(c, "Error Writing Log File!");
}

void ShowFinish(Console& c) {
  MoveCursor(c, 18, 20);
  WriteText(c, "Done Processing!");
  MoveCursor(c, 1, 24);
  SetCursorShape(c, kNormalCursorStart, kNormalCursorEnd);
}

bool RecordShows::ScannedAsIs(const UserRecord& record) {
  return ScanName(record).drawn_as_is;
}

RecordShows::~RecordShows() {
  if (c_.deferred == this) PutInDeferredWritesNow(c_);
}

void RecordShows::StartRun(long user_number, const UserRecord& record) {
  Keep();
  // Keep may have put the shows in; they are held again from here.
  Defer(c_, this);
  run_begin_ = &record;
  run_end_ = &record + 1;
  run_begin_number_ = user_number;
  run_next_number_ = static_cast<unsigned long>(user_number) + 1;
  run_has_control_ = false;
}

void RecordShows::Keep() {
  // A name that must go through the byte rules is written with everything
  // before it put in.
  if (!NoteRun()) PutInDeferredWritesNow(c_);
  run_begin_ = run_end_ = nullptr;
}

void RecordShows::Lowered() {
  static_assert(sizeof kSkipping - 1 == kSkippingLength);
  static_assert(kNameCells == kPaddedWidth);
  static_assert(decltype(status_)::kShortestWrite == kPaddedWidth);
  static_assert(decltype(status_)::kLongestWrite == kSkipBlanks);
  static_assert(decltype(name_)::kShortestWrite == kPaddedWidth);
  Defer(c_, this);
  if (!NoteRun()) PutInDeferredWritesNow(c_);
  Defer(c_, this);
  status_.Note(kPaddedWidth, ++order_);
  newest_ = Newest::kStatus;
  newest_cells_ = kPaddedWidth;
}

bool RecordShows::NoteRun() {
  const UserRecord* stop = run_begin_;
  if (!run_has_control_) {
    stop = run_end_;
  } else {
    while (stop != run_end_ && DrawnAsIs(*stop)) ++stop;
  }
  if (stop != run_begin_) {
    NoteUsers(run_begin_, stop, run_begin_number_);
    run_begin_number_ =
        static_cast<long>(static_cast<unsigned long>(run_begin_number_) +
                          static_cast<unsigned long>(stop - run_begin_));
    run_begin_ = stop;
  }
  return stop == run_end_;
}

void RecordShows::NoteNumber(long number, uint64_t order) {
  number_.Note(DecimalLength(number), order) = number;
}

void RecordShows::NoteLevel(int16_t level, uint64_t order) {
  level_.Note(DecimalLength(level), order) = level;
}

void RecordShows::NoteUsers(const UserRecord* first, const UserRecord* last,
                            long first_number) {
  // The users get the orders after order_, one each, the newest the
  // highest. Worked from the newest back: an older write shows only where
  // it is longer than every newer one.
  const long count = last - first;
  const uint64_t newest_order = order_ + static_cast<uint64_t>(count);
  order_ = newest_order;
  const UserRecord& newest = last[-1];
  // Worked as the walk counts: past the largest number comes the smallest.
  auto number_at = [first_number](long k) {
    return static_cast<long>(static_cast<unsigned long>(first_number) +
                             static_cast<unsigned long>(k));
  };
  const long newest_number = number_at(count - 1);
  // One user number follows another: from 0 on none is longer than the
  // newest (past the largest, the smallest is the longest of all).
  if (first_number >= 0) {
    NoteNumber(newest_number, newest_order);
  } else {
    for (long k = 0; k < count; ++k) {
      NoteNumber(number_at(k),
                 newest_order - static_cast<uint64_t>(count - 1 - k));
    }
  }

  // The newest user's writes, and where they leave the cursor.
  const int16_t newest_level = SecurityLevel(newest);
  NoteLevel(newest_level, newest_order);
  int level_cells = DecimalLength(newest_level);
  const NameScan newest_name = ScanName(newest);
  int name_cells = static_cast<int>(
      newest_name.length < kNameWidth ? kNameWidth : newest_name.length);
  {
    NameBytes& slot = name_.Note(name_cells, newest_order);
    std::memcpy(slot.bytes, &newest.bytes[kNameOffset], sizeof slot.bytes);
    slot.length = static_cast<uint8_t>(newest_name.length);
  }
  bool skip_seen = newest_level != processed_level_;
  if (skip_seen) {
    status_.Note(kSkipBlanks, newest_order) = newest_level;
    newest_ = Newest::kStatus;
    newest_cells_ = kSkippingLength + level_cells;
  } else {
    newest_ = Newest::kName;
    newest_cells_ = name_cells;
  }

  // The older ones. A level shows only when it takes more cells than the
  // newer ones: from `above` up or from `below` down.
  auto bounds = [](int cells, int* above, int* below) {
    static constexpr int kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    *above = kTens[cells];
    *below = cells <= 1 ? -1 : -kTens[cells - 1];
  };
  int above, below;
  bounds(level_cells, &above, &below);
  uint64_t order = newest_order;
  for (const UserRecord* r = last - 1; r != first;) {
    --r;
    --order;
    const int16_t level = SecurityLevel(*r);
    if (level >= above || level <= below) {
      NoteLevel(level, order);
      level_cells = DecimalLength(level);
      bounds(level_cells, &above, &below);
    }
    if (!skip_seen && level != processed_level_) {
      status_.Note(kSkipBlanks, order) = level;
      skip_seen = true;
    }
    // A name shows only past the cells of the newer ones: a long one.
    if (static_cast<int8_t>(r->bytes[kNameLengthOffset]) > name_cells) {
      const size_t length = NameTextLength(*r);
      if (static_cast<int>(length) > name_cells) {
        name_cells = static_cast<int>(length);
        NameBytes& slot = name_.Note(name_cells, order);
        std::memcpy(slot.bytes, &r->bytes[kNameOffset], sizeof slot.bytes);
        slot.length = static_cast<uint8_t>(length);
      }
    }
  }
}

void RecordShows::PutIn(Console& c) {
  // Users up to one whose name goes through the byte rules are noted; that
  // one's number and level are noted too, everything noted goes in, and
  // its name is written at once; then on with the rest.
  while (!NoteRun()) {
    const UserRecord& r = *run_begin_;
    const uint64_t order = ++order_;
    const int16_t level = SecurityLevel(r);
    NoteNumber(run_begin_number_, order);
    NoteLevel(level, order);
    newest_ = Newest::kNone;
    PutNotes(c.screen);
    char text[kMaxNameLength + 1];
    NameText(r, text);
    MoveCursor(c, kNameColumn, kNameRow);
    WritePadded(c, text, kPaddedWidth);
    if (level != processed_level_) {
      status_.Note(kSkipBlanks, order) = level;
      newest_ = Newest::kStatus;
      newest_cells_ = kSkippingLength + DecimalLength(level);
    }
    ++run_begin_;
    run_begin_number_ =
        static_cast<long>(static_cast<unsigned long>(run_begin_number_) + 1);
  }
  PutNotes(c.screen);
  // Nothing is held now; the next user starts a run, held again.
  run_begin_ = run_end_ = nullptr;
}

void RecordShows::PutNotes(Screen& s) {
  const uint8_t attr = s.Attribute();
  number_.PutInto(&s.At(kNumberColumn, kNumberRow), attr,
                  [](long value, int length, uint8_t* out) {
                    PutDecimal(value, length, out);
                  });
  level_.PutInto(&s.At(kLevelColumn, kLevelRow), attr,
                 [](int16_t value, int length, uint8_t* out) {
                   PutDecimal(value, length, out);
                 });
  name_.PutInto(&s.At(kNameColumn, kNameRow), attr,
                [](const NameBytes& name, int length, uint8_t* out) {
                  for (int i = 0; i < length; ++i) {
                    out[i] = i < name.length ? name.bytes[i] : ' ';
                  }
                });
  status_.PutInto(&s.At(kStatusColumn, kStatusRow), attr,
                  [](int16_t level, int length, uint8_t* out) {
                    std::memset(out, ' ', static_cast<size_t>(length));
                    if (length == kPaddedWidth) {
                      std::memcpy(out, kLowered, sizeof kLowered - 1);
                    } else {
                      std::memcpy(out, kSkipping, kSkippingLength);
                      PutDecimal(level, DecimalLength(level),
                                 out + kSkippingLength);
                    }
                  });
  // A name past column 80 goes on at column 1 of the next row, as the byte
  // rules wrap it; the longest ends well before the screen would scroll.
  static_assert((kNameRow - 1) * kColumns + kNameColumn - 1 + kMaxNameLength <
                kCells);
  switch (newest_) {
    case Newest::kNone:
      return;
    case Newest::kName:
      MoveCursor(&s, kNameColumn, kNameRow);
      break;
    case Newest::kStatus:
      MoveCursor(&s, kStatusColumn, kStatusRow);
      break;
  }
  AdvanceCursor(&s, newest_cells_);
  newest_ = Newest::kNone;
}

}  // namespace kelvor
