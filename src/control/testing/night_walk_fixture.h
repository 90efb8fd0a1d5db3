// The files the failure and interruption walks start from, and what a run
// stopped at some user must have left of a clean run's results.
#ifndef KELVOR_CONTROL_TESTING_NIGHT_WALK_FIXTURE_H_
#define KELVOR_CONTROL_TESTING_NIGHT_WALK_FIXTURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "control/testing/traced_run.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"
#include "userfile/user_file.h"

namespace kelvor {

inline const std::string kUsers = "SFUSERS.DAT";
inline const std::string kLog = "KELVOR.LOG";
inline const std::string kSettings = "KELVOR.DAT";
inline const std::string kOldLog =
    "\r\nLast night's lines\r\n" + std::string(79, '-');

inline std::string SettingsBytes(bool restamp, bool log,
                                 const std::string& path) {
  SettingsRecord s;
  s.replace_stamp = restamp;
  s.log_changes = log;
  SetLogPath(&s, path);
  const auto b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

// Two whole blocks and part of a third, so that the walk crosses block
// boundaries and ends on a short read, whatever the block's size.
inline constexpr int kNightUsers = 2 * static_cast<int>(kRecordsPerBlock) + 36;
// The block reads of a walk over them: the last one is short.
inline constexpr int kNightBlockReads =
    kNightUsers / static_cast<int>(kRecordsPerBlock) + 1;
// Users 1, 4, 7, ... and the bad name (user 2) are lowered by "20 10 30".
inline constexpr long kNightLowered = (kNightUsers + 2) / 3 + 1;
// All but users 3, 6, 9, ... are at level 20.
inline constexpr long kNightAtLevel20 = kNightUsers - kNightUsers / 3;

// kNightUsers users and a trailing piece. Every third user is at level 20
// and lapsed; the others are kept at 20 or hold other levels.
inline FileSet NightFiles() {
  std::vector<UserRecord> users;
  for (int i = 0; i < kNightUsers; ++i) {
    const std::string name = "USER " + std::to_string(i + 1);
    const uint8_t fill = static_cast<uint8_t>(i);
    if (i % 3 == 0) {
      users.push_back(
          MakeUser(name, 20, PackDate(1992, 1 + i % 12, 1), 1, fill));
    } else if (i % 3 == 1) {
      users.push_back(MakeUser(name, 20, PackDate(1993, 3, 30), 2, fill));
    } else {
      users.push_back(MakeUser(name, 100, PackDate(1980, 1, 1), 3, fill));
    }
  }
  users[1] = MakeUser("BAD\nNAME\x07", 20, PackDate(1990, 1, 1), 4, 9);
  return {{kUsers, Bytes(users) + "TAIL"},
          {kLog, kOldLog},
          {kSettings, SettingsBytes(true, true, kLog)}};
}

// Records [0, done) as `clean` has them, the rest as `original`.
inline std::string Prefix(const std::string& clean, const std::string& original,
                          int64_t done) {
  const size_t cut = static_cast<size_t>(done) * kUserRecordSize;
  return clean.substr(0, cut) + original.substr(cut);
}

// The clean run's log lines for the users before `user` (numbered from 1)
// and how many there are. A lowered user's two lines start with "\xFE #".
inline std::string LogLinesBefore(const std::string& clean_log, long user,
                                  long* count) {
  *count = 0;
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t line = clean_log.find("\xFE #", at);
    if (line == std::string::npos) break;
    const long number = std::stol(clean_log.substr(line + 3));
    if (number >= user) break;
    const size_t second = clean_log.find("\r\n", line) + 2;
    const size_t end = clean_log.find("\r\n", second) + 2;
    out += clean_log.substr(line, end - line);
    at = end;
    ++*count;
  }
  return out;
}

// The user numbers of the lowered users `clean_log` reports, in order.
inline std::vector<long> LoggedUsers(const std::string& clean_log) {
  std::vector<long> users;
  for (size_t at = clean_log.find("\xFE #"); at != std::string::npos;
       at = clean_log.find("\xFE #", at + 3)) {
    users.push_back(std::stol(clean_log.substr(at + 3)));
  }
  return users;
}

inline std::string Header() {
  return "\r\n03-31-93 Maint Ran\r\n" + std::string(79, '-') + "\r\n";
}

inline std::string Trailer(long changed) {
  return "--- " + std::to_string(changed) + " User(s) Changed\r\n" +
         std::string(79, '-');
}

inline const std::string& Contents(const RunOutcome& r,
                                   const std::string& name) {
  static const std::string kMissing = "<missing>";
  auto it = r.files.find(name);
  return it == r.files.end() ? kMissing : it->second;
}

}  // namespace kelvor

#endif  // KELVOR_CONTROL_TESTING_NIGHT_WALK_FIXTURE_H_
