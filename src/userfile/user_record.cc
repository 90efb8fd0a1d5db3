#include "userfile/user_record.h"

#include <cstring>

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
  const size_t n = static_cast<size_t>(DeclaredNameLength(r));
  const void* zero = std::memchr(&r.bytes[kNameOffset], 0, n);
  return zero != nullptr
             ? static_cast<size_t>(static_cast<const uint8_t*>(zero) -
                                   &r.bytes[kNameOffset])
             : n;
}

size_t NameText(const UserRecord& r, char out[kMaxNameLength + 1]) {
  const size_t n = static_cast<size_t>(DeclaredNameLength(r));
  // Every byte a name may have, whatever its length: a copy of a known
  // size is a few moves, one of the name's length a guess at its end.
  static_assert(kNameOffset + kMaxNameLength <= kUserRecordSize);
  std::memcpy(out, &r.bytes[kNameOffset], kMaxNameLength);
  out[n] = '\0';
  return NameTextLength(r);
}

}  // namespace kelvor
