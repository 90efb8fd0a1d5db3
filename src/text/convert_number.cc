#include "text/convert_number.h"

namespace kelvor {

int16_t ConvertNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' ||
         *p == '\r') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Arithmetic modulo 2^16 gives the low 16 bits of the whole value.
  uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value =
        static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

}  // namespace kelvor
