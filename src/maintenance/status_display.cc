#include "maintenance/status_display.h"

#include <climits>
#include <cstring>

#include "text/decimal.h"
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

void RecordShows::NumberLength(long user_number) {
  number_length_ = DecimalLength(user_number);
  if (user_number < 0) {
    number_low_ = number_high_ = user_number;
    return;
  }
  // The numbers of as many digits: from 10^(digits - 1) (or 0) to
  // 10^digits - 1, or to the largest there is.
  long low = 1;
  for (int i = 1; i < number_length_; ++i) low *= 10;
  number_low_ = number_length_ == 1 ? 0 : low;
  number_high_ = low > LONG_MAX / 10 ? LONG_MAX : low * 10 - 1;
}

RecordShows::~RecordShows() {
  if (c_.deferred == this) PutInDeferredWritesNow(c_);
}

RecordShows::DrawnName RecordShows::DrawnNameOf(const UserRecord& record) {
  const uint8_t* name = &record.bytes[kNameOffset];
  const size_t limit = static_cast<size_t>(DeclaredNameLength(record));
  size_t length = limit;
  // Only the bytes of 13 or less need a look, in order: a zero byte ends
  // the text early; 7, 8, 10 and 13 move the cursor or sound the bell.
  for (size_t base = 0; base < limit && length == limit; base += 64) {
    uint64_t low = LowBytes<4>(name + base) & Below(limit - base);
    for (; low != 0; low &= low - 1) {
      const size_t i = base + static_cast<size_t>(__builtin_ctzll(low));
      const uint8_t b = name[i];
      if (b == 0) {
        length = i;
        break;
      }
      if (b == 7 || b == 8 || b == 10 || b == 13) return {};
    }
  }
  return {length, static_cast<int>(length < kNameWidth ? kNameWidth : length)};
}

void RecordShows::NoteName(const UserRecord& record, DrawnName name,
                           uint64_t order) {
  NameBytes& slot = name_.Note(name.cells, order);
  // The bytes past the name are copied too but not shown.
  std::memcpy(slot.bytes, &record.bytes[kNameOffset], sizeof slot.bytes);
  slot.length = static_cast<uint8_t>(name.length);
  // A name past column 80 goes on at column 1 of the next row, as the byte
  // rules wrap it; the longest ends well before the screen would scroll.
  static_assert((kNameRow - 1) * kColumns + kNameColumn - 1 + kMaxNameLength <
                kCells);
}

void RecordShows::OtherName(const UserRecord& record, uint64_t order) {
  const DrawnName drawn = DrawnNameOf(record);
  if (drawn.cells == 0) {
    char text[kMaxNameLength + 1];
    NameText(record, text);
    MoveCursor(c_, kNameColumn, kNameRow);
    WritePadded(c_, text, kPaddedWidth);
    // The console put in what was held back; what follows is held again.
    Defer(c_, this);
    newest_ = Newest::kNone;
    return;
  }
  NoteName(record, drawn, order);
  newest_ = Newest::kName;
  newest_cells_ = drawn.cells;
}

size_t RecordShows::SkippableUsers(const UserRecord* records, size_t count,
                                   int16_t processed) {
  odd_count_ = 0;
  for (size_t& newest : newest_level_) newest = 0;
  for (size_t i = 0; i < count; ++i) {
    const UserRecord& r = records[i];
    const int16_t level = SecurityLevel(r);
    if (level == processed) return i;
    if (!PlainName(r)) {
      if (odd_count_ == kRunOddNames) return i;
      const DrawnName drawn = DrawnNameOf(r);
      if (drawn.cells == 0) return i;
      odd_names_[odd_count_++] = {i, drawn};
    }
    newest_level_[LevelCells(level) - 1] = i + 1;
  }
  return count;
}

void RecordShows::NoteSkippedUsers(long first_number, const UserRecord* records,
                                   size_t n, bool all_found) {
  Defer(c_, this);
  const uint64_t first_order = order_ + 1;
  const uint64_t last = first_order + n - 1;
  order_ = last;
  // The level's length varies: the newest of each length is noted, or,
  // when the run was cut short of what was looked at, every user's.
  if (all_found) {
    for (size_t i : newest_level_) {
      if (i == 0) continue;
      const int16_t level = SecurityLevel(records[i - 1]);
      level_.Note(LevelCells(level), first_order + i - 1) = level;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const int16_t level = SecurityLevel(records[i]);
      level_.Note(LevelCells(level), first_order + i) = level;
    }
  }
  // Of the other names, only those longer than every newer name leave a
  // cell of their own: each takes 40 cells or more, so the newest user's
  // name, when plain, covers the plain ones, and a name is covered by any
  // newer one as long. Taken from the newest back, the names noted grow
  // longer; a run holds about 40 others, of which a few are noted.
  size_t odd_end = odd_count_;
  while (odd_end > 0 && odd_names_[odd_end - 1].index >= n) --odd_end;
  int covered = 0;
  if (odd_end == 0 || odd_names_[odd_end - 1].index != n - 1) {
    NotePlainName(records[n - 1], last);
    covered = kNameCells;
  }
  for (size_t k = odd_end; k-- > 0;) {
    const OddName& odd = odd_names_[k];
    if (odd.drawn.cells <= covered) continue;
    NoteName(records[odd.index], odd.drawn, first_order + odd.index);
    covered = odd.drawn.cells;
  }
  // From 0 on, a later number is never the shorter; below 0 it may be.
  for (size_t k = first_number < 0 ? 0 : n - 1; k < n; ++k) {
    const long number = first_number + static_cast<long>(k);
    if (number < number_low_ || number > number_high_) NumberLength(number);
    number_.Note(number_length_, first_order + k) = number;
  }
  const int16_t level = SecurityLevel(records[n - 1]);
  status_.Note(kSkipBlanks, last) = level;
  newest_ = Newest::kStatus;
  newest_cells_ = kSkippingLength + LevelCells(level);
}

void RecordShows::Lowered() {
  static_assert(sizeof kSkipping - 1 == kSkippingLength);
  static_assert(kNameCells == kPaddedWidth);
  static_assert(decltype(status_)::kShortestWrite == kPaddedWidth);
  static_assert(decltype(status_)::kLongestWrite == kSkipBlanks);
  static_assert(decltype(name_)::kShortestWrite == kPaddedWidth);
  Defer(c_, this);
  status_.Note(kPaddedWidth, ++order_);
  newest_ = Newest::kStatus;
  newest_cells_ = kPaddedWidth;
}

void RecordShows::PutIn(Console& c) {
  Screen& s = c.screen;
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
                  const size_t n = static_cast<size_t>(length);
                  const size_t text = name.length < n ? name.length : n;
                  std::memcpy(out, name.bytes, text);
                  std::memset(out + text, ' ', n - text);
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
