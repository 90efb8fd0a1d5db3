// Small user files for tests: records built from the known fields, every
// other byte a pattern that shows whether it was carried through.
#ifndef KELVOR_USERFILE_TESTING_USER_FIXTURE_H_
#define KELVOR_USERFILE_TESTING_USER_FIXTURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "userfile/user_record.h"

namespace kelvor {

inline uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) & 0x7F) * 512 + month * 32 + day);
}

// Bytes not named take `fill` + their offset, so that no two records and no
// two offsets look alike.
inline UserRecord MakeUser(const std::string& name, int16_t level,
                           uint16_t date, uint16_t time = 0x1234,
                           uint8_t fill = 0) {
  UserRecord r;
  for (int i = 0; i < kUserRecordSize; ++i) {
    r.bytes[i] = static_cast<uint8_t>(fill + i * 7);
  }
  r.bytes[kNameLengthOffset] = static_cast<uint8_t>(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    r.bytes[kNameOffset + i] = static_cast<uint8_t>(name[i]);
  }
  SetSecurityLevel(&r, level);
  SetStamp(&r, DateStamp{time, date});
  return r;
}

inline std::string Bytes(const UserRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()),
                     r.bytes.size());
}

inline std::string Bytes(const std::vector<UserRecord>& users) {
  std::string out;
  for (const UserRecord& r : users) out += Bytes(r);
  return out;
}

inline UserRecord FromBytes(const std::string& file, size_t index) {
  UserRecord r;
  for (int i = 0; i < kUserRecordSize; ++i) {
    r.bytes[i] = static_cast<uint8_t>(file[index * kUserRecordSize + i]);
  }
  return r;
}

}  // namespace kelvor

#endif  // KELVOR_USERFILE_TESTING_USER_FIXTURE_H_
