// "%ld" without a format string, for the paths that run once per user: the
// digits are made backwards into the caller's buffer.
#ifndef KELVOR_CONSOLE_DECIMAL_H_
#define KELVOR_CONSOLE_DECIMAL_H_

#include <array>
#include <bit>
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

// The cells "%ld" of `value` takes, counted without dividing: the number
// of bits gives the number of digits but for one, which a power of ten
// decides. (The powers of ten from 10 on are even, so m | 1 has the digits
// of m.)
inline int DecimalLength(long value) {
  static_assert(sizeof value == 8);
  static constexpr auto kPowersOfTen = [] {
    // Up to the largest below 2^64.
    std::array<unsigned long, 20> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  const unsigned long m = (value < 0 ? 0UL - static_cast<unsigned long>(value)
                                     : static_cast<unsigned long>(value)) |
                          1;
  const int bits = std::bit_width(m);
  const int guess = bits * 1233 >> 12;  // 1233 / 4096 is about log10(2)
  const int digits = guess + (m >= kPowersOfTen[guess] ? 1 : 0);
  return digits + (value < 0 ? 1 : 0);
}

// The same for an int ("%d"), worked in 32 bits: the walking modes count
// a level's cells for every user.
inline int DecimalLength(int value) {
  static constexpr unsigned kPowersOfTen[] = {
      1,      10,      100,      1000,      10000,
      100000, 1000000, 10000000, 100000000, 1000000000};
  const unsigned m = (value < 0 ? 0U - static_cast<unsigned>(value)
                                : static_cast<unsigned>(value)) |
                     1;
  const int guess = std::bit_width(m) * 1233 >> 12;
  const int digits = guess + (m >= kPowersOfTen[guess] ? 1 : 0);
  return digits + (value < 0 ? 1 : 0);
}

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_DECIMAL_H_
