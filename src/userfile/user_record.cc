#include "userfile/user_record.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvor {

DateStamp PackStamp(const ClockReading& now) {
  // The year field has seven bits: 2108 comes round to 1980 again, as it
  // did for the DOS file dates this format is borrowed from.
  const unsigned year = static_cast<unsigned>(now.year - 1980) & 0x7F;
  DateStamp s;
  s.date = static_cast<uint16_t>(year * 512 + now.month * 32 + now.day);
  s.time =
      static_cast<uint16_t>(now.hour * 2048 + now.minute * 32 + now.second / 2);
  return s;
}

void StampToday(UserRecord* r, const ClockReading& now) {
  SetStamp(r, PackStamp(now));
}

void StampClear(UserRecord* r) { SetStamp(r, DateStamp{}); }

size_t NameTextLength(const UserRecord& r) {
  // The length byte is signed: 128-255 are a negative length, no name.
  const int8_t length = static_cast<int8_t>(r.bytes[kNameLengthOffset]);
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  const uint8_t* name = &r.bytes[kNameOffset];
  size_t text = 0;
#if defined(__SSE2__)
  // Chunks of 16 reach at most byte 128 of the record.
  static_assert(kNameOffset + kMaxNameLength + 1 <= kUserRecordSize);
  for (; text < n; text += 16) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + text));
    const unsigned zeros = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
    if (zeros != 0) {
      text += static_cast<size_t>(__builtin_ctz(zeros));
      break;
    }
  }
  return text < n ? text : n;
#else
  while (text < n && name[text] != 0) ++text;
  return text;
#endif
}

size_t NameText(const UserRecord& r, char out[kMaxNameLength + 1]) {
  const int8_t length = static_cast<int8_t>(r.bytes[kNameLengthOffset]);
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  std::memcpy(out, &r.bytes[kNameOffset], n);
  out[n] = '\0';
  return NameTextLength(r);
}

}  // namespace kelvor
