#include "report/report_output.h"

#include <algorithm>
#include <cstring>

#include "text/cp437.h"
#include "text/decimal.h"

namespace kelvor {
namespace {

int ScreenColumns(std::string_view utf8) {
  int n = 0;
  for (const char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

bool Output::Flush() {
  if (used_ != 0 && !failed_ && !sink_(pending_.data(), used_)) {
    failed_ = true;
  }
  used_ = 0;
  return !failed_;
}

void AppendShownText(std::string_view cp437, std::string* out) {
  out->reserve(out->size() + cp437.size() * 3);
  for (const char ch : cp437) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b >= 32 && b < 127) {
      out->push_back(ch);  // ASCII, as most names are
    } else if (b < 32 || b == 127) {
      out->push_back('?');
    } else {
      const Utf8Glyph& g = Cp437Glyph(b);
      out->append(g.bytes, g.size);
    }
  }
}

std::string ShownText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendShownText(cp437, &out);
  return out;
}

void ShownName(const UserRecord& r, std::string* out) {
  char name[kMaxNameLength + 1];
  const size_t n = NameText(r, name);
  out->clear();
  AppendShownText(std::string_view(name, n), out);
}

std::string ShownName(const UserRecord& r) {
  std::string out;
  ShownName(r, &out);
  return out;
}

char* PutStamp(char* at, DateStamp stamp) {
  if (!stamp.HasDate()) return at;
  // "%04d-%02d-%02d %02d:%02d:%02d" made by hand: a report may show a
  // million of them. No field can exceed its digits (year at most 2107,
  // the others at most 63).
  auto two = [&](int i, int v) { std::memcpy(at + i, kTwoDigits + 2 * v, 2); };
  const int year = stamp.Year();
  two(0, year / 100);
  two(2, year % 100);
  at[4] = '-';
  two(5, stamp.Month());
  at[7] = '-';
  two(8, stamp.Day());
  at[10] = ' ';
  two(11, stamp.time >> 11);
  at[13] = ':';
  two(14, (stamp.time >> 5) & 0x3F);
  at[16] = ':';
  two(17, (stamp.time & 0x1F) * 2);
  return at + kStampTextSize;
}

std::string_view StampText(DateStamp stamp, char (&buf)[kStampTextSize]) {
  const char* end = PutStamp(buf, stamp);
  return std::string_view(buf, static_cast<size_t>(end - buf));
}

std::string StampText(DateStamp stamp) {
  char buf[kStampTextSize];
  return std::string(StampText(stamp, buf));
}

std::string_view Decimal(long long value, char (&buf)[kMaxDecimalLength]) {
  char* end = buf + kMaxDecimalLength;
  const char* p = FormatDecimal(static_cast<long>(value), end);
  return std::string_view(p, static_cast<size_t>(end - p));
}

std::string Decimal(long long value) {
  char buf[kMaxDecimalLength];
  return std::string(Decimal(value, buf));
}

void TableLine::Gap() {
  if (!text_.empty()) text_.append("  ");
}

TableLine& TableLine::Left(std::string_view text, int width) {
  Gap();
  text_.append(text);
  const int used = ScreenColumns(text);
  if (used < width) text_.append(static_cast<size_t>(width - used), ' ');
  return *this;
}

TableLine& TableLine::Right(std::string_view text, int width) {
  Gap();
  const int used = ScreenColumns(text);
  if (used < width) text_.append(static_cast<size_t>(width - used), ' ');
  text_.append(text);
  return *this;
}

TableLine& TableLine::Right(long long value, int width) {
  char buf[kMaxDecimalLength];
  return Right(Decimal(value, buf), width);
}

TableLine& TableLine::Last(std::string_view text) {
  Gap();
  text_.append(text);
  return *this;
}

std::string_view TableLine::Finish() {
  while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  text_.push_back('\n');
  return text_;
}

std::string TableLine::Done() {
  while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  text_.push_back('\n');
  return std::move(text_);
}

const char kTwoDigits[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

char* PutRightWide(char* at, long long value, int width) {
  char digits[kMaxDecimalLength];
  char* const end = digits + kMaxDecimalLength;
  const char* first = FormatDecimal(static_cast<long>(value), end);
  const int n = static_cast<int>(end - first);
  if (n < width) {
    std::memset(at, ' ', static_cast<size_t>(width - n));
    at += width - n;
  }
  std::memcpy(at, first, static_cast<size_t>(n));
  return at + n;
}

char* PutLeft(char* at, std::string_view ascii, int width) {
  std::memcpy(at, ascii.data(), ascii.size());
  at += ascii.size();
  const int n = static_cast<int>(ascii.size());
  if (n < width) {
    std::memset(at, ' ', static_cast<size_t>(width - n));
    at += width - n;
  }
  return at;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr uint64_t kHighs = kOnes * 0x80;

// The bytes of `x` that are not printable ASCII (32 to 126), marked by
// their high bit: one with its own high bit; one below 32, which
// (x | kHighs) - 32s shows as a high bit lost, as no byte then borrows from
// the next; 127, which x + 1s shows as a high bit gained.
uint64_t NotPrintable(uint64_t x) {
  return (x & kHighs) | (~((x | kHighs) - kOnes * 0x20) & kHighs) |
         ((x + kOnes) & kHighs);
}

// k bytes of 0xFF, then zero bytes, as eight bytes in memory order.
uint64_t FirstBytes(int k) {
  static const uint8_t kKeep[16] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  uint64_t keep;
  std::memcpy(&keep, kKeep + 8 - k, 8);
  return keep;
}

// Names of up to this many bytes, in columns up to this wide, take the way
// without jumps.
constexpr int kShortName = 40;

}  // namespace

char* PutShownName(char* at, const UserRecord& r, int width) {
  // As NameText reads it: a signed length byte, the text ending at its
  // first zero byte.
  const int n = DeclaredNameLength(r);
  const uint8_t* name = &r.bytes[kNameOffset];
  // The record goes on far past the longest name, so every read of eight
  // bytes stays inside it; the bytes written past the name's end are the
  // scratch bytes the room allows for.
  static_assert(kNameOffset + kMaxNameLength + 8 <= kUserRecordSize);
  static_assert(kShortName <= static_cast<int>(kShownNameRoom));
  if (n <= kShortName && width <= kShortName) {
    // Nearly every name: printable ASCII and short. Its five pieces of
    // eight bytes made with the bytes past the name blanked, and tested all
    // at once: no jump that a name's length could make a wrong guess of.
    uint64_t piece[kShortName / 8];
    uint64_t bad = 0;
    for (int j = 0; j < kShortName / 8; ++j) {
      uint64_t x;
      std::memcpy(&x, name + 8 * j, 8);
      const int k = std::clamp(n - 8 * j, 0, 8);
      const uint64_t keep = FirstBytes(k);
      piece[j] = (x & keep) | (kOnes * ' ' & ~keep);
      bad |= NotPrintable(piece[j]);
    }
    if (bad == 0) {
      std::memcpy(at, piece, sizeof piece);
      return at + std::max(n, width);
    }
  }
  // Eight bytes at a time while they are printable ASCII; a last piece of
  // fewer is tested with the bytes past the name taken as printable.
  int i = 0;
  while (i < n) {
    uint64_t x;
    std::memcpy(&x, name + i, 8);
    const int k = n - i < 8 ? n - i : 8;
    const uint64_t keep = FirstBytes(k);
    if (NotPrintable((x & keep) | (kOnes * 'A' & ~keep)) != 0) break;
    std::memcpy(at, &x, 8);
    at += k;
    i += k;
  }
  for (; i < n; ++i) {
    const uint8_t b = name[i];
    if (b == 0) break;
    if (b >= 32 && b < 127) {
      *at++ = static_cast<char>(b);
    } else if (b < 32 || b == 127) {
      *at++ = '?';
    } else {
      const Utf8Glyph& g = Cp437Glyph(b);
      std::memcpy(at, g.bytes, 3);  // the room holds three for every byte
      at += g.size;
    }
  }
  // One character for every byte shown. Blanked eight at a time, into
  // the scratch bytes (width at most kMaxNameLength, and a byte shown as
  // three for each taken for one).
  for (int k = i; k < width; k += 8) std::memcpy(at + (k - i), kBlanks, 8);
  return i < width ? at + (width - i) : at;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (b < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

void JsonRow::Key(const char* key) {
  if (text_.size() > 1) text_.push_back(',');
  text_.push_back('"');
  text_.append(key);
  text_.append("\":");
}

JsonRow& JsonRow::Number(const char* key, long long value) {
  Key(key);
  char buf[kMaxDecimalLength];
  text_.append(Decimal(value, buf));
  return *this;
}

JsonRow& JsonRow::Text(const char* key, std::string_view utf8) {
  Key(key);
  text_.append(JsonString(utf8));
  return *this;
}

JsonRow& JsonRow::TextOrNull(const char* key, std::string_view utf8) {
  if (utf8.empty()) {
    Key(key);
    text_.append("null");
    return *this;
  }
  return Text(key, utf8);
}

JsonRow& JsonRow::Bool(const char* key, bool value) {
  Key(key);
  text_.append(value ? "true" : "false");
  return *this;
}

std::string JsonRow::Done() {
  text_.push_back('}');
  return std::move(text_);
}

TsvLine& TsvLine::Field(std::string_view text) {
  if (!first_) text_.push_back('\t');
  first_ = false;
  text_.append(text);
  return *this;
}

TsvLine& TsvLine::Field(long long value) {
  char buf[kMaxDecimalLength];
  return Field(Decimal(value, buf));
}

std::string_view TsvLine::Finish() {
  text_.push_back('\n');
  return text_;
}

std::string TsvLine::Done() {
  text_.push_back('\n');
  return std::move(text_);
}

}  // namespace kelvor
