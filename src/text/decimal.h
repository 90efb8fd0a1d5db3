// "%ld" without a format string, for the paths that run once per user: the
// digits are made backwards into the caller's buffer.
#ifndef KELVOR_TEXT_DECIMAL_H_
#define KELVOR_TEXT_DECIMAL_H_

#include <charconv>
#include <cstddef>

namespace kelvor {

// The most bytes a long's "%ld" takes: 19 digits and a sign.
constexpr size_t kMaxDecimalLength = 20;

// Writes "%ld" of `value` so that it ends just before `end` and returns its
// first byte; kMaxDecimalLength bytes in front of `end` are enough. Worked on
// the unsigned magnitude, so the most negative value is safe.
inline char* FormatDecimal(long value, char* end) {
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return p;
}

// The cells "%ld" of `value` takes.
inline int DecimalLength(long value) {
  char buf[kMaxDecimalLength];
  return static_cast<int>(std::to_chars(buf, buf + sizeof buf, value).ptr -
                          buf);
}

}  // namespace kelvor

#endif  // KELVOR_TEXT_DECIMAL_H_
