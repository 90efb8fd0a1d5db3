#include "maintenance/status_display.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screens/status_screen.h"

namespace kelvor {
namespace {

constexpr int kStatusColumn = 25;
constexpr int kStatusRow = 17;
constexpr int kStatusWidth = 40;
constexpr int kSkipBlanks = 42;
constexpr char kSkipping[] = "Skipping Security Level ";
constexpr size_t kSkippingLength = sizeof kSkipping - 1;
constexpr int kNameColumn = 28;
constexpr int kNameRow = 12;
constexpr size_t kNameWidth = 40;

static_assert(sizeof(Cell) == 2, "a cell is its character and attribute");

uint8_t* CellBytes(Screen& s, int column, int row) {
  return reinterpret_cast<uint8_t*>(&s.At(column, row));
}

// Decimal digits of `value` written backwards from `end`; returns the first.
char* FormatDecimal(long value, char* end) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  char* p = end;
  unsigned long m = value < 0 ? 0UL - static_cast<unsigned long>(value)
                              : static_cast<unsigned long>(value);
  while (m >= 100) {
    const unsigned long pair = m % 100;
    m /= 100;
    p -= 2;
    p[0] = kPairs[2 * pair];
    p[1] = kPairs[2 * pair + 1];
  }
  if (m >= 10) {
    p -= 2;
    p[0] = kPairs[2 * m];
    p[1] = kPairs[2 * m + 1];
  } else {
    *--p = static_cast<char>('0' + m);
  }
  if (value < 0) *--p = '-';
  return p;
}

// Text written at a place where it always fits on its row.
void PutDigits(Screen& s, int column, int row, const char* p, size_t n) {
  const uint8_t attr = s.Attribute();
  uint8_t* out = CellBytes(s, column, row);
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = static_cast<uint8_t>(p[i]);
    out[2 * i + 1] = attr;
  }
  s.column = column + static_cast<int>(n);
  s.row = row;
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

void ShowUserNumber(Console& c, long user_number) {
  MoveCursor(c, 30, 10);
  WriteDecimal(c, user_number);
}

void ShowUserLevel(Console& c, int16_t level) {
  MoveCursor(c, 33, 11);
  WriteDecimal(c, level);
}

void ShowUserName(Console& c, const char* name) {
  MoveCursor(c, kNameColumn, kNameRow);
  WritePadded(c, name, static_cast<int>(kNameWidth));
}

void ShowStatusLowered(Console& c) { ShowStatusText(c, "Security Lowered"); }

void ShowStatusSkipping(Console& c, int16_t level) {
  MoveCursor(c, kStatusColumn, kStatusRow);
  for (int i = 0; i < kSkipBlanks; ++i) WriteChar(c, ' ');
  MoveCursor(c, kStatusColumn, kStatusRow);
  WriteText(c, "Skipping Security Level %d", level);
}

void ShowStatusText(Console& c, const char* text) {
  MoveCursor(c, kStatusColumn, kStatusRow);
  WritePadded(c, text, kStatusWidth);
}

void ShowCountLowered(Console& c, long count) {
  MoveCursor(c, 38, 18);
  WriteText(c, "%ld", count);
}

void ShowLogError(Console& c) {
  SetTextColor(c, 14);
  SetTextBackground(c, 1);
  MoveCursor(c, 18, 19);
  WriteText(c, "Error Writing Log File!");
}

void ShowFinish(Console& c) {
  MoveCursor(c, 18, 20);
  WriteText(c, "Done Processing!");
  MoveCursor(c, 1, 24);
  SetCursorShape(c, kNormalCursorStart, kNormalCursorEnd);
}

const RecordShows::LevelCells& RecordShows::Level(uint8_t attr, int16_t level) {
  if (attr != attr_ || skipping_[1] != attr) {
    for (LevelCells& e : levels_) e.level = INT32_MIN;
    attr_ = attr;
    for (int i = 0; i < kSkipBlanks; ++i) {
      skipping_[2 * i] = i < static_cast<int>(kSkippingLength)
                             ? static_cast<uint8_t>(kSkipping[i])
                             : ' ';
      skipping_[2 * i + 1] = attr;
    }
  }
  // Folded so that the usual levels (0, 255, -1, 32767 ...) fall apart.
  const unsigned u = static_cast<uint16_t>(level);
  LevelCells& e = levels_[(u ^ (u >> 7) ^ (u >> 13)) % 64];
  if (e.level == level) return e;
  e.level = level;
  char buf[8];
  char* end = buf + sizeof buf;
  const char* p = FormatDecimal(level, end);
  e.count = static_cast<uint8_t>(end - p);
  std::memcpy(e.skipping, skipping_, sizeof skipping_);
  for (int i = 0; i < 8; ++i) {
    const bool digit = i < e.count;
    e.number[2 * i] = digit ? static_cast<uint8_t>(p[i]) : ' ';
    e.number[2 * i + 1] = attr;
    e.keep[2 * i] = e.keep[2 * i + 1] = digit ? 0x00 : 0xFF;
    if (digit)
      e.skipping[2 * (kSkippingLength + i)] = static_cast<uint8_t>(p[i]);
  }
  return e;
}

void RecordShows::UserNumber(Console& c, long user_number) {
  Screen& s = c.screen;
  const uint8_t attr = s.Attribute();
  bool rebuild = attr != number_attr_;
  if (number_ >= 0 && user_number == number_ + 1) {
    // Count the text up: trailing nines become zeros, and a text of nines
    // only grows by a digit in front.
    size_t i = digit_count_;
    while (i > 0 && digits_[i - 1] == '9') {
      digits_[--i] = '0';
      if (i < 8) number_cells_[2 * i] = '0';
    }
    if (i > 0) {
      ++digits_[i - 1];
      if (i - 1 < 8)
        number_cells_[2 * (i - 1)] = static_cast<uint8_t>(digits_[i - 1]);
    } else {
      std::memmove(digits_ + 1, digits_, digit_count_);
      digits_[0] = '1';
      ++digit_count_;
      rebuild = true;
    }
  } else {
    char buf[24];
    char* end = buf + sizeof buf;
    const char* p = FormatDecimal(user_number, end);
    digit_count_ = static_cast<size_t>(end - p);
    std::memcpy(digits_, p, digit_count_);
    rebuild = true;
  }
  number_ = user_number < 0 ? -1 : user_number;
  if (digit_count_ > 8) {
    PutDigits(s, 30, 10, digits_, digit_count_);
    return;
  }
  if (rebuild) {
    number_attr_ = attr;
    for (size_t i = 0; i < 8; ++i) {
      const bool digit = i < digit_count_;
      number_cells_[2 * i] = digit ? static_cast<uint8_t>(digits_[i]) : ' ';
      number_cells_[2 * i + 1] = attr;
      number_keep_[2 * i] = number_keep_[2 * i + 1] = digit ? 0x00 : 0xFF;
    }
  }
  // Written without clearing: the cells behind the number keep their text.
  uint8_t* out = CellBytes(s, 30, 10);
  for (int half = 0; half < 2; ++half) {
    uint64_t old_cells, cells, keep;
    std::memcpy(&old_cells, out + 8 * half, 8);
    std::memcpy(&cells, number_cells_ + 8 * half, 8);
    std::memcpy(&keep, number_keep_ + 8 * half, 8);
    const uint64_t mixed = (old_cells & keep) | (cells & ~keep);
    std::memcpy(out + 8 * half, &mixed, 8);
  }
  s.column = 30 + static_cast<int>(digit_count_);
  s.row = 10;
}

void RecordShows::UserLevel(Console& c, int16_t level) {
  Screen& s = c.screen;
  const LevelCells& e = Level(s.Attribute(), level);
  last_ = &e;
  // Written without clearing: the cells behind the number keep what they
  // held (a level of 20 after one of 100 leaves 200).
  uint8_t* out = CellBytes(s, 33, 11);
  for (int half = 0; half < 2; ++half) {
    uint64_t old_cells, number, keep;
    std::memcpy(&old_cells, out + 8 * half, 8);
    std::memcpy(&number, e.number + 8 * half, 8);
    std::memcpy(&keep, e.keep + 8 * half, 8);
    const uint64_t cells = (old_cells & keep) | (number & ~keep);
    std::memcpy(out + 8 * half, &cells, 8);
  }
  s.column = 33 + e.count;
  s.row = 11;
}

void RecordShows::Skipping(Console& c, int16_t level) {
  Screen& s = c.screen;
  const LevelCells& e =
      last_ != nullptr && last_->level == level && attr_ == s.Attribute()
          ? *last_
          : Level(s.Attribute(), level);
  std::memcpy(CellBytes(s, kStatusColumn, kStatusRow), e.skipping,
              sizeof e.skipping);
  s.column = kStatusColumn + static_cast<int>(kSkippingLength) + e.count;
  s.row = kStatusRow;
}

#if defined(__SSE2__)
namespace {

// The bytes of a chunk that are part of the text (index below `length`),
// as 0xFF.
inline __m128i Inside(__m128i index, __m128i length) {
  return _mm_cmplt_epi8(index, length);
}

inline __m128i Special(__m128i t) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(t, _mm_set1_epi8(7)),
                                   _mm_cmpeq_epi8(t, _mm_set1_epi8(8))),
                      _mm_or_si128(_mm_cmpeq_epi8(t, _mm_set1_epi8(10)),
                                   _mm_cmpeq_epi8(t, _mm_set1_epi8(13))));
}

// Bytes past the text's end become blanks.
inline __m128i Blanked(__m128i t, __m128i inside) {
  return _mm_or_si128(_mm_and_si128(inside, t),
                      _mm_andnot_si128(inside, _mm_set1_epi8(' ')));
}

}  // namespace
#endif

bool RecordShows::NameFast(Screen& s, const UserRecord& record) {
#if defined(__SSE2__)
  // Names up to the field's 40 columns, the common case, in a fixed number
  // of steps: bytes 1-48 of the record looked at in three chunks, each
  // byte past the name's end replaced by a blank.
  const int8_t length = static_cast<int8_t>(record.bytes[kNameLengthOffset]);
  if (length > static_cast<int>(kNameWidth)) return false;
  const __m128i* src =
      reinterpret_cast<const __m128i*>(&record.bytes[kNameOffset]);
  const __m128i c0 = _mm_loadu_si128(src);
  const __m128i c1 = _mm_loadu_si128(src + 1);
  const __m128i c2 = _mm_loadu_si128(src + 2);
  const __m128i i0 =
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i i1 = _mm_add_epi8(i0, _mm_set1_epi8(16));
  const __m128i i2 = _mm_add_epi8(i0, _mm_set1_epi8(32));
  __m128i n = _mm_set1_epi8(static_cast<char>(length > 0 ? length : 0));
  // The text ends at its first zero byte within the length.
  const __m128i zero = _mm_setzero_si128();
  const uint64_t zeros =
      static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(c0, zero), Inside(i0, n))))) |
      static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(c1, zero), Inside(i1, n)))))
          << 16 |
      static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(c2, zero), Inside(i2, n)))))
          << 32;
  if (zeros != 0) {
    n = _mm_set1_epi8(static_cast<char>(__builtin_ctzll(zeros)));
  }
  const __m128i in0 = Inside(i0, n);
  const __m128i in1 = Inside(i1, n);
  const __m128i in2 = Inside(i2, n);
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(Special(c0), in0),
                                _mm_and_si128(Special(c1), in1)),
                   _mm_and_si128(Special(c2), in2));
  if (_mm_movemask_epi8(special) != 0) return false;
  const __m128i t0 = Blanked(c0, in0);
  const __m128i t1 = Blanked(c1, in1);
  const __m128i t2 = Blanked(c2, in2);
  const __m128i a = _mm_set1_epi8(static_cast<char>(s.Attribute()));
  __m128i* out =
      reinterpret_cast<__m128i*>(CellBytes(s, kNameColumn, kNameRow));
  _mm_storeu_si128(out + 0, _mm_unpacklo_epi8(t0, a));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(t0, a));
  _mm_storeu_si128(out + 2, _mm_unpacklo_epi8(t1, a));
  _mm_storeu_si128(out + 3, _mm_unpackhi_epi8(t1, a));
  _mm_storeu_si128(out + 4, _mm_unpacklo_epi8(t2, a));
  s.column = kNameColumn + static_cast<int>(kNameWidth);
  s.row = kNameRow;
  return true;
#else
  (void)s;
  (void)record;
  return false;
#endif
}

void RecordShows::UserName(Console& c, const UserRecord& record) {
  Screen& s = c.screen;
  if (NameFast(s, record)) return;
  const size_t n = NameTextLength(record);
  const char* name = reinterpret_cast<const char*>(&record.bytes[kNameOffset]);
  const size_t total = n < kNameWidth ? kNameWidth : n;
  // Chunks of 16 bytes may be read up to byte 128 of the record.
  unsigned special = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i bell = _mm_set1_epi8(7);
  const __m128i back = _mm_set1_epi8(8);
  const __m128i feed = _mm_set1_epi8(10);
  const __m128i ret = _mm_set1_epi8(13);
  for (; i < n; i += 16) {
    const __m128i t =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(t, bell), _mm_cmpeq_epi8(t, back)),
        _mm_or_si128(_mm_cmpeq_epi8(t, feed), _mm_cmpeq_epi8(t, ret)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (n - i < 16) mask &= (1u << (n - i)) - 1;
    special |= mask;
  }
#else
  for (; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(name[i]);
    special |= (b == 7) | (b == 8) | (b == 10) | (b == 13);
  }
#endif
  if (special != 0) {
    char text[kMaxNameLength + 1];
    NameText(record, text);
    ShowUserName(c, text);
    return;
  }
  // Row by row the cells lie one after another, so a name running past
  // column 80 goes on at column 1 of the next row, as the byte rules wrap
  // it; the longest name ends well before the screen would scroll.
  const uint8_t attr = s.Attribute();
  uint8_t* out = CellBytes(s, kNameColumn, kNameRow);
  i = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
  // Whole chunks as long as they stay inside the field: cells behind the
  // name are blanked below.
  for (; i < n && i + 16 <= total; i += 16) {
    const __m128i t =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                     _mm_unpacklo_epi8(t, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                     _mm_unpackhi_epi8(t, a));
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = static_cast<uint8_t>(name[i]);
    out[2 * i + 1] = attr;
  }
  i = n;
#if defined(__SSE2__)
  const __m128i blanks = _mm_unpacklo_epi8(_mm_set1_epi8(' '), a);
  for (; i + 8 <= total; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), blanks);
  }
#endif
  for (; i < total; ++i) {
    out[2 * i] = ' ';
    out[2 * i + 1] = attr;
  }
  const size_t end = static_cast<size_t>(kNameRow - 1) * kColumns +
                     static_cast<size_t>(kNameColumn - 1) + total;
  s.column = static_cast<int>(end % kColumns) + 1;
  s.row = static_cast<int>(end / kColumns) + 1;
}

}  // namespace kelvor
