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
      number_field_(c.held.Declare(kStatusUserNumber.column,
                                   kStatusUserNumber.row, 1,
                                   static_cast<int>(kMaxDecimalLength))),
      level_field_(c.held.Declare(kStatusUserLevel.column, kStatusUserLevel.row,
                                  1, kLevelCells)),
      name_field_(c.held.Declare(kStatusUserName.column, kStatusUserName.row,
                                 kNameCells, kMaxNameLength)),
      status_field_(c.held.Declare(kStatusLine.column, kStatusLine.row,
                                   kPaddedWidth, kSkipBlanks)) {
  static_assert(kNameCells == kPaddedWidth);
  // A name past column 80 goes on at column 1 of the next row, as the byte
  // rules wrap it; the longest ends well before the screen would scroll.
  static_assert((kStatusUserName.row - 1) * kColumns + kStatusUserName.column -
                    1 + kMaxNameLength <
                kCells);
  c_.held.SetSource(this);
}

StatusShows::~StatusShows() {
  // What is kept goes to the held writes, which outlive the shows.
  c_.held.NoteSource();
  c_.held.SetSource(nullptr);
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

void StatusShows::KeepNumbers(long first_number, size_t n,
                              uint64_t first_order) {
  const long newest = first_number + static_cast<long>(n) - 1;
  // From 0 on, an older number is never the longer: the newest covers
  // them. Below 0 one may be, and each that shows is kept.
  if (first_number >= 0) {
    KeepNumber(newest, first_order + n - 1);
    return;
  }
  Uncovered numbers;
  for (size_t k = n; k-- > 0;) {
    const long number = first_number + static_cast<long>(k);
    if (numbers.Shows(DecimalLength(number))) {
      KeepNumber(number, first_order + k);
    }
  }
}

bool StatusShows::KeepOtherName(const UserRecord& record, uint64_t order) {
  const DrawnName drawn = DrawnNameOf(record);
  if (drawn.cells == 0) return false;
  while (name_count_ > 0 &&
         names_[name_count_ - 1].drawn.cells <= drawn.cells) {
    --name_count_;
  }
  if (names_copied_ > name_count_) names_copied_ = name_count_;
  KeptName& k = names_[name_count_++];
  k.in_record = &record.bytes[kNameOffset];
  k.drawn = drawn;
  k.order = order;
  return true;
}

void StatusShows::CopyKeptNames() {
  // All the bytes a name may have: a copy of one size is a few moves.
  static_assert(kNameOffset + kMaxNameLength <= kUserRecordSize);
  for (; names_copied_ < name_count_; ++names_copied_) {
    KeptName& k = names_[names_copied_];
    if (k.in_record == nullptr) continue;
    std::memcpy(k.bytes, k.in_record, kMaxNameLength);
    k.in_record = nullptr;
  }
}

void StatusShows::NoteHeld(HeldWrites& held) {
  if (order_ == noted_) return;
  // The kept orders after noted_ become the held writes' own, in turn.
  const uint64_t base = held.TakeOrders(order_ - noted_) - noted_ - 1;
  const auto fresh = [this](uint64_t order) { return order > noted_; };
  // Noted in the order a user's shows are made, so that of the newest
  // user's the last places the cursor.
  for (int length = 1; length <= static_cast<int>(kMaxDecimalLength);
       ++length) {
    const KeptNumber& k = numbers_[length];
    if (fresh(k.order)) NoteNumber(k.value, base + k.order);
  }
  for (int width = 1; width <= kLevelCells; ++width) {
    if (fresh(level_orders_[width])) {
      NoteLevel(level_values_[width], base + level_orders_[width]);
    }
  }
  for (size_t i = 0; i < name_count_; ++i) {
    const KeptName& k = names_[i];
    uint8_t* out = held.NoteBytes(name_field_, k.drawn.cells, base + k.order,
                                  static_cast<int>(k.drawn.length));
    std::memcpy(out, k.bytes, k.drawn.length);
  }
  name_count_ = 0;
  names_copied_ = 0;
  if (fresh(skipping_.order)) {
    NoteSkipping(skipping_.value, base + skipping_.order);
  }
  if (fresh(lowered_order_)) {
    held.NoteText(status_field_, kPaddedWidth, base + lowered_order_,
                  {.prefix = kLowered});
  }
  noted_ = order_;
}

void StatusShows::NoteNumber(long number, uint64_t order) {
  c_.held.NoteText(number_field_, DecimalLength(number), order,
                   {.value = number, .has_value = true});
}

void StatusShows::NoteLevel(int16_t level, uint64_t order) {
  c_.held.NoteText(level_field_, LevelWidth(level), order,
                   {.value = level, .has_value = true});
}

// Rare: kept out of the shows made for every user, which would otherwise
// all make room for the text and guard it.
[[gnu::cold]] void StatusShows::WriteNameAtOnce(const UserRecord& record) {
  char text[kMaxNameLength + 1];
  NameText(record, text);
  MoveCursor(c_, kStatusUserName.column, kStatusUserName.row);
  WritePadded(c_, text, kPaddedWidth);
}

void StatusShows::NoteSkipping(int16_t level, uint64_t order) {
  // "%42s" of nothing, then the status over the blanks: one write of 42
  // cells that leaves the cursor after the status.
  c_.held.NoteText(status_field_, kSkipBlanks, order,
                   {.prefix = kSkipping, .value = level, .has_value = true},
                   kSkippingLength + LevelWidth(level));
}

void StatusShows::User(long user_number, const UserRecord& record,
                       bool skipping) {
  const int16_t level = SecurityLevel(record);
  // The shows of one user share an order.
  const uint64_t order = order_ + 1;
  if (PlainName(record)) {
    KeepPlainName(record, order);
  } else if (!KeepOtherName(record, order)) {
    // A name written at once: what is kept goes before it.
    c_.held.NoteSource();
    const uint64_t at_once = c_.held.TakeOrders(1);
    NoteNumber(user_number, at_once);
    NoteLevel(level, at_once);
    WriteNameAtOnce(record);
    if (skipping) NoteSkipping(level, at_once);
    return;
  }
  CopyKeptNames();
  order_ = order;
  KeepNumber(user_number, order);
  KeepLevel(level, order);
  if (skipping) skipping_ = {level, order};
  c_.held.SourceChanged();
}

void StatusShows::Lowered() {
  lowered_order_ = ++order_;
  c_.held.SourceChanged();
}

}  // namespace kelvor
