// "%ld" without a format string, for the paths that run once per user: the
// digits are made backwards into the caller's buffer.
#ifndef KELVOR_TEXT_DECIMAL_H_
#define KELVOR_TEXT_DECIMAL_H_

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

// The cells "%ld" of `value` takes: the digits counted from the magnitude's
// highest bit and one comparison, as the walking modes count them for users
// they show one at a time.
inline int DecimalLength(long value) {
  static constexpr unsigned long kPowersOfTen[20] = {1UL,
                                                     10UL,
                                                     100UL,
                                                     1000UL,
                                                     10000UL,
                                                     100000UL,
                                                     1000000UL,
                                                     10000000UL,
                                                     100000000UL,
                                                     1000000000UL,
                                                     10000000000UL,
                                                     100000000000UL,
                                                     1000000000000UL,
                                                     10000000000000UL,
                                                     100000000000000UL,
                                                     1000000000000000UL,
                                                     10000000000000000UL,
                                                     100000000000000000UL,
                                                     1000000000000000000UL,
                                                     10000000000000000000UL};
  // The last bit set changes no count of digits, and makes 0 one digit.
  const unsigned long magnitude =
      (value < 0 ? 0UL - static_cast<unsigned long>(value)
                 : static_cast<unsigned long>(value)) |
      1UL;
  const int bits = 64 - __builtin_clzl(magnitude);
  const int guess = (bits * 1233) >> 12;  // 1233 / 4096 is about log10(2)
  return guess + (magnitude >= kPowersOfTen[guess]) + (value < 0);
}

}  // namespace kelvor

#endif  // KELVOR_TEXT_DECIMAL_H_
