#include "cli/output.h"

#include <algorithm>
#include <cstring>

#include "text/cp437.h"
#include "text/low_bytes.h"

namespace kelvor {

bool Output::Flush() {
  if (used_ != 0 && !failed_ && !sink_(pending_.data(), used_)) {
    failed_ = true;
  }
  used_ = 0;
  return !failed_;
}

std::string ShownText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 3);
  for (const char ch : cp437) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b >= 32 && b < 127) {
      out.push_back(ch);  // ASCII, as most names are
    } else if (b < 32 || b == 127) {
      out.push_back('?');
    } else {
      const Utf8Glyph& g = Cp437Glyph(b);
      out.append(g.bytes, g.size);
    }
  }
  return out;
}

namespace {

// The length of the UTF-8 sequence at the front of `s` for a character
// that is not a control (U+0080 to U+009F are C1 controls), or 0.
size_t PrintableUtf8Length(std::string_view s) {
  const uint8_t b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  uint32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1Fu, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0Fu, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3Fu);
  }
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (cp < least || cp > 0x10FFFF || surrogate || cp <= 0x9F) return 0;
  return n;
}

}  // namespace

std::string ShownHostText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = PrintableUtf8Length(text.substr(i));
    if (n == 0) return ShownText(text);
    i += n;
  }
  std::string out(text);
  for (char& ch : out) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b < 32 || b == 127) ch = '?';
  }
  return out;
}

std::string Decimal(long long value) {
  char buf[kMaxDecimalLength];
  char* const end = buf + sizeof buf;
  return std::string(FormatDecimal(static_cast<long>(value), end), end);
}

char* PutDecimal(char* at, long long value) {
  char buf[kMaxDecimalLength];
  char* const end = buf + sizeof buf;
  const char* first = FormatDecimal(static_cast<long>(value), end);
  return PutBytes(at,
                  std::string_view(first, static_cast<size_t>(end - first)));
}

char* PutRightAnyWidth(char* at, long long value, int width) {
  char buf[kMaxDecimalLength];
  char* const end = buf + sizeof buf;
  const char* first = FormatDecimal(static_cast<long>(value), end);
  const std::string_view digits(first, static_cast<size_t>(end - first));
  return PutBytes(PutBlanks(at, width - static_cast<int>(digits.size())),
                  digits);
}

char* PutStamp(char* at, DateStamp stamp) {
  if (!stamp.HasDate()) return at;
  // "%04d-%02d-%02d %02d:%02d:%02d" made by hand: a verb may show a
  // million of them. No field can exceed its digits (year at most 2107,
  // the others at most 63).
  const unsigned year = static_cast<unsigned>(stamp.Year());
  PutTwoDigits(at, year / 100);
  PutTwoDigits(at + 2, year % 100);
  at[4] = '-';
  PutTwoDigits(at + 5, static_cast<unsigned>(stamp.Month()));
  at[7] = '-';
  PutTwoDigits(at + 8, static_cast<unsigned>(stamp.Day()));
  at[10] = ' ';
  PutTwoDigits(at + 11, stamp.time >> 11);
  at[13] = ':';
  PutTwoDigits(at + 14, (stamp.time >> 5) & 0x3Fu);
  at[16] = ':';
  PutTwoDigits(at + 17, (stamp.time & 0x1Fu) * 2);
  return at + kStampTextSize;
}

namespace {

constexpr char kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The bytes of a chunk that are not printable ASCII (32 to 126), marked by
// their high bit.
uint64_t NotPrintable(uint64_t chunk) {
  return LowByteMarks(chunk, 31) | HighByteMarks(chunk, 126);
}

// The first k bytes of a chunk (0 to 8) as 0xFF, the others 0: read from
// a row of bytes, not worked out behind a jump.
uint64_t FirstBytes(int k) {
  static constexpr uint8_t kOnesThenZeros[16] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  return LoadChunk(kOnesThenZeros + 8 - k);
}

// Names of up to this many bytes, in columns up to this wide, are shown
// without a jump their length decides.
constexpr int kShortNameBytes = 40;

}  // namespace

char* PutShownName(char* at, const UserRecord& r, int width) {
  const int n = DeclaredNameLength(r);
  const uint8_t* name = &r.bytes[kNameOffset];
  // The record goes on far past the longest name, so every read of eight
  // bytes stays inside it; the bytes written past the name's end are the
  // scratch bytes the room allows for.
  static_assert(kNameOffset + kMaxNameLength + 8 <= kUserRecordSize);
  static_assert(kShortNameBytes <= static_cast<int>(kShownNameRoom));
  if (n <= kShortNameBytes && width <= kShortNameBytes) {
    // Nearly every name: printable ASCII and short. Its five chunks made
    // with the bytes past the name blanked, and tested all at once: no
    // jump that a name's length could make a wrong guess of.
    uint64_t chunks[kShortNameBytes / 8];
    uint64_t bad = 0;
    for (int j = 0; j < kShortNameBytes / 8; ++j) {
      const uint64_t keep = FirstBytes(std::clamp(n - 8 * j, 0, 8));
      chunks[j] = (LoadChunk(name + 8 * j) & keep) | (kEachByte * ' ' & ~keep);
      bad |= NotPrintable(chunks[j]);
    }
    if (bad == 0) {
      for (int j = 0; j < kShortNameBytes / 8; ++j) {
        StoreChunk(reinterpret_cast<uint8_t*>(at + 8 * j), chunks[j]);
      }
      return at + std::max(n, width);
    }
  }
  // A chunk at a time while its bytes are printable ASCII; a last chunk of
  // fewer is tested with the bytes past the name taken as printable.
  int i = 0;
  while (i < n) {
    const int k = std::min(n - i, 8);
    const uint64_t keep = FirstBytes(k);
    if (NotPrintable((LoadChunk(name + i) & keep) |
                     (kEachByte * 'A' & ~keep)) != 0) {
      break;
    }
    std::memcpy(at, name + i, 8);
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
  for (int k = i; k < width; k += 8) std::memcpy(at + (k - i), kEightBlanks, 8);
  return i < width ? at + (width - i) : at;
}

char* CutOrPad(char* at, char* end, int width) {
  static constexpr char kEllipsis[] = "\xE2\x80\xA6";  // "…"
  const int columns =
      ScreenColumns(std::string_view(at, static_cast<size_t>(end - at)));
  if (columns <= width) return PutBlanks(end, width - columns);
  char* p = at;
  for (int k = 0; k < width - 1; ++k) {
    ++p;
    while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
  }
  return PutBytes(p, kEllipsis);
}

char* PutTextCut(char* at, std::string_view utf8, int width) {
  return CutOrPad(at, PutBytes(at, utf8), width);
}

char* PutJsonString(char* at, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  *at++ = '"';
  for (const char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      *at++ = '\\';
      *at++ = ch;
    } else if (b < 0x20) {
      std::memcpy(at, "\\u00", 4);
      at[4] = kHex[b >> 4];
      at[5] = kHex[b & 15];
      at += 6;
    } else {
      *at++ = ch;
    }
  }
  *at++ = '"';
  return at;
}

}  // namespace kelvor
