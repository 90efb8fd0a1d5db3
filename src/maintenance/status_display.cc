#include "maintenance/status_display.h"

#include <cstring>

#include "console/pc_colors.h"
#include "screens/status_screen.h"
#include "text/decimal.h"

namespace kelvor {
namespace {

// The name and "Security Lowered" are padded to this many cells.
constexpr int kPaddedWidth = 40;
constexpr char kLowered[] = "Security Lowered";
constexpr char kSkipping[] = "Skipping Security Level ";
constexpr int kSkippingLength = sizeof kSkipping - 1;
// The blanks the skipping status is written over.
constexpr int kSkipBlanks = 42;

// The first n bits of a word of 64, all of them from 64 on.
uint64_t FirstBits(size_t n) {
  return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

}  // namespace

void PaintStatusScreen(Console& c) {
  SetCursorVisible(c, false);
  PutScreenImage(c, StatusScreenImage());
  StdOutNewLine(c);
}

void ShowLevelProcessed(Console& c, int16_t level) {
  MoveCursor(c, kStatusLevelProcessed.column, kStatusLevelProcessed.row);
  WriteText(c, "%d", level);
}

void ShowUserCount(Console& c, long users) {
  MoveCursor(c, kStatusUserCount.column, kStatusUserCount.row);
  WriteText(c, "%ld", users);
}

void ShowStatusText(Console& c, const char* text) {
  MoveCursor(c, kStatusLine.column, kStatusLine.row);
  WritePadded(c, text, kPaddedWidth);
}

void ShowCountLowered(Console& c, long count) {
  MoveCursor(c, kStatusCountLowered.column, kStatusCountLowered.row);
  WriteText(c, "%ld", count);
}

void ShowLogError(Console& c) {
  SetTextColor(c, kYellow);
  SetTextBackground(c, kBlue);
  MoveCursor(c, kStatusLogError.column, kStatusLogError.row);
  WriteText(c, "Error Writing Log File!");
}

void ShowFinish(Console& c) {
  MoveCursor(c, kStatusFinish.column, kStatusFinish.row);
  WriteText(c, "Done Processing!");
  MoveCursor(c, kStatusCursorAtEnd.column, kStatusCursorAtEnd.row);
  SetCursorShape(c, kNormalCursorStart, kNormalCursorEnd);
}

StatusShows::StatusShows(Console& c)
    : c_(c),
      number_(c.held.Declare(kStatusUserNumber.column, kStatusUserNumber.row, 1,
                             static_cast<int>(kMaxDecimalLength))),
      level_(c.held.Declare(kStatusUserLevel.column, kStatusUserLevel.row, 1,
                            kLevelCells)),
      name_(c.held.Declare(kStatusUserName.column, kStatusUserName.row,
                           kNameCells, kMaxNameLength)),
      status_(c.held.Declare(kStatusLine.column, kStatusLine.row, kPaddedWidth,
                             kSkipBlanks)) {
  static_assert(kNameCells == kPaddedWidth);
  // A name past column 80 goes on at column 1 of the next row, as the byte
  // rules wrap it; the longest ends well before the screen would scroll.
  static_assert((kStatusUserName.row - 1) * kColumns + kStatusUserName.column -
                    1 + kMaxNameLength <
                kCells);
}

StatusShows::DrawnName StatusShows::DrawnNameOf(const UserRecord& record) {
  const uint8_t* name = &record.bytes[kNameOffset];
  const size_t limit = static_cast<size_t>(DeclaredNameLength(record));
  static_assert(kNameOffset + kMaxNameLength + 1 <= kUserRecordSize);
  // Nearly every long name holds no low byte at all.
  if (!AnyLowByte<8>(name, static_cast<int>(limit))) {
    return {limit, static_cast<int>(limit < kNameCells ? kNameCells : limit)};
  }
  size_t length = limit;
  // Only the low bytes need a look, in order: a zero byte ends the text
  // early; a ruled byte moves the cursor or sounds the bell.
  for (size_t base = 0; base < limit && length == limit; base += 64) {
    uint64_t low = LowBytes<4>(name + base) & FirstBits(limit - base);
    for (; low != 0; low &= low - 1) {
      const size_t i = base + static_cast<size_t>(__builtin_ctzll(low));
      const uint8_t b = name[i];
      if (b == 0) {
        length = i;
        break;
      }
      if (IsRuledByte(b)) return {};
    }
  }
  return {length, static_cast<int>(length < kNameCells ? kNameCells : length)};
}

void StatusShows::NoteNumber(long number, uint64_t order) {
  c_.held.NoteText(number_, DecimalLength(number), order,
                   {.value = number, .has_value = true});
}

void StatusShows::NoteLevel(int16_t level, uint64_t order) {
  c_.held.NoteText(level_, LevelWidth(level), order,
                   {.value = level, .has_value = true});
}

void StatusShows::NotePlainName(const UserRecord& record, uint64_t order) {
  uint8_t* out =
      c_.held.NoteBytes(name_, kNameCells, order, DeclaredNameLength(record));
  std::memcpy(out, &record.bytes[kNameOffset], kNameCells);
}

void StatusShows::NoteName(const UserRecord& record, DrawnName name,
                           uint64_t order) {
  uint8_t* out = c_.held.NoteBytes(name_, name.cells, order,
                                   static_cast<int>(name.length));
  std::memcpy(out, &record.bytes[kNameOffset], name.length);
}

// Rare: kept out of the shows made for every user, which would otherwise
// all make room for the text and guard it.
[[gnu::cold]] void StatusShows::WriteNameAtOnce(const UserRecord& record) {
  char text[kMaxNameLength + 1];
  NameText(record, text);
  MoveCursor(c_, kStatusUserName.column, kStatusUserName.row);
  WritePadded(c_, text, kPaddedWidth);
}

void StatusShows::OtherName(const UserRecord& record, uint64_t order) {
  const DrawnName drawn = DrawnNameOf(record);
  if (drawn.cells == 0) {
    WriteNameAtOnce(record);
    return;
  }
  NoteName(record, drawn, order);
}

void StatusShows::NoteSkipping(int16_t level, uint64_t order) {
  // "%42s" of nothing, then the status over the blanks: one write of 42
  // cells that leaves the cursor after the status.
  c_.held.NoteText(status_, kSkipBlanks, order,
                   {.prefix = kSkipping, .value = level, .has_value = true},
                   kSkippingLength + LevelWidth(level));
}

void StatusShows::User(long user_number, const UserRecord& record,
                       bool skipping) {
  // The shows of one user share an order; they are noted in the order they
  // are made, so the last places the cursor.
  const uint64_t order = c_.held.TakeOrders(1);
  NoteNumber(user_number, order);
  const int16_t level = SecurityLevel(record);
  NoteLevel(level, order);
  if (PlainName(record)) {
    NotePlainName(record, order);
  } else {
    OtherName(record, order);
  }
  if (skipping) NoteSkipping(level, order);
}

void StatusShows::NoteSkippedRun(long first_number,
                                 std::span<const UserRecord> run) {
  const size_t n = run.size();
  if (n == 0) return;
  // User i's shows take order first + i; the last user's status, noted
  // last, places the cursor.
  const uint64_t first = c_.held.TakeOrders(n);
  const uint64_t last = first + n - 1;
  level_widths_.ForEachShown(
      [&](size_t i) { NoteLevel(SecurityLevel(run[i]), first + i); });
  // Every name takes 40 cells or more: the newest user's, when plain,
  // covers the plain ones, so of the others only a few are asked about.
  Uncovered names;
  if (irregular_count_ == 0 ||
      irregular_[irregular_count_ - 1].index != n - 1) {
    if (names.Shows(kNameCells)) NotePlainName(run[n - 1], last);
  }
  for (size_t k = irregular_count_; k-- > 0;) {
    const IrregularName& name = irregular_[k];
    if (names.Shows(name.drawn.cells)) {
      NoteName(run[name.index], name.drawn, first + name.index);
    }
  }
  // From 0 on, an older number is never the longer; below 0 it may be.
  const size_t oldest_number = first_number < 0 ? 0 : n - 1;
  Uncovered numbers;
  for (size_t k = n; k-- > oldest_number;) {
    const long number = first_number + static_cast<long>(k);
    if (numbers.Shows(DecimalLength(number))) NoteNumber(number, first + k);
  }
  NoteSkipping(SecurityLevel(run[n - 1]), last);
}

void StatusShows::Lowered() {
  c_.held.NoteText(status_, kPaddedWidth, c_.held.TakeOrders(1),
                   {.prefix = kLowered});
}

}  // namespace kelvor
