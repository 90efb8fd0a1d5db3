// A maintenance run over any user file, in memory, with the settings, the
// clock and the three numbers taken from the input too. Input layout:
//   byte 0      flags: 1 restamp, 2 log changes, 4 a log path, 8 the level
//               processed is the first record's, 16 a log already exists
//   bytes 1-6   FromLevel, ToLevel, Days (little-endian, signed 16 bits)
//   bytes 7-10  the clock: year - 1980, month, day, seconds of the hour
//   the rest    the user file
// Checks: the run ends with status 0; the file keeps its size and its
// trailing piece; exactly the records at FromLevel that are Days or more
// days old change, and only in their level and stamp words, to ToLevel and
// today's stamp (or none); the change log, where it is written, holds
// exactly the header, two lines for each lowered user and the trailer, with
// no name's control byte in it, so every line stays one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "control/program.h"
#include "host/clock.h"
#include "host/testing/mem_env.h"
#include "maintenance/lapse_rule.h"
#include "settings/settings.h"
#include "userfile/user_record.h"

namespace {

constexpr size_t kHeader = 11;
constexpr size_t kRecord = kelvor::kUserRecordSize;

uint16_t Word(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// The name as the log must show it: the length byte read as signed, the
// text ending at its first zero byte, control bytes as "?".
std::string LogName(const uint8_t* rec) {
  const int len = static_cast<int8_t>(rec[0]);
  std::string out;
  for (int i = 0; i < len && rec[1 + i] != 0; ++i) {
    const uint8_t b = rec[1 + i];
    out.push_back(b < 32 || b == 127 ? '?' : static_cast<char>(b));
  }
  return out;
}

void Fail(const char* what) {
  std::fprintf(stderr, "walk_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > kHeader + 64 * kRecord) return 0;
  const uint8_t flags = data[0];
  const bool replace = (flags & 1) != 0;
  const bool log_changes = (flags & 2) != 0;
  const bool has_path = (flags & 4) != 0;
  const bool prior_log = (flags & 16) != 0;
  const std::string users(reinterpret_cast<const char*>(data + kHeader),
                          size - kHeader);
  int16_t from = static_cast<int16_t>(Word(data + 1));
  if ((flags & 8) != 0 && users.size() >= kRecord) {
    from = static_cast<int16_t>(
        Word(reinterpret_cast<const uint8_t*>(users.data()) + 114));
  }
  const int16_t to = static_cast<int16_t>(Word(data + 3));
  const int16_t days = static_cast<int16_t>(Word(data + 5));
  kelvor::ClockReading now;
  now.year = 1980 + data[7];
  now.month = 1 + data[8] % 12;
  now.day = 1 + data[9] % 28;
  now.hour = data[10] % 24;
  now.minute = data[10] % 60;
  now.second = data[10] % 60;

  kelvor::MemEnv env;
  env.SetNow(now);
  kelvor::SettingsRecord s;
  s.replace_stamp = replace ? 1 : 0;
  s.log_changes = log_changes ? 1 : 0;
  if (has_path) kelvor::SetLogPath(&s, "C:\\SF\\WORK\\KELVOR.LOG");
  const auto settings = kelvor::EncodeSettings(s);
  env.SetFile("KELVOR.DAT", std::string(settings.begin(), settings.end()));
  const std::string old_log =
      prior_log ? std::string("\r\nold run\r\n---") : "";
  if (prior_log) env.SetFile("C:\\SF\\WORK\\KELVOR.LOG", old_log);
  env.SetFile("SFUSERS.DAT", users);

  kelvor::FakeConsole f;
  kelvor::Program p;
  p.env = &env;
  p.console = &f.console;
  const std::vector<std::string> args = {
      std::to_string(from), std::to_string(to), std::to_string(days)};
  const int status = kelvor::RunProgram(p, args);
  if (status != kelvor::kExitOk) Fail("exit status");

  const std::string* after = env.GetFile("SFUSERS.DAT");
  if (after == nullptr || after->size() != users.size()) Fail("file size");
  const size_t whole = users.size() / kRecord * kRecord;
  if (users.compare(whole, std::string::npos, *after, whole,
                    std::string::npos) != 0) {
    Fail("trailing piece changed");
  }

  char today_text[kelvor::kTodayTextSize];
  kelvor::MakeTodayText(now, today_text);
  const kelvor::LapseRule rule = kelvor::MakeLapseRule(from, days, now);
  const kelvor::DateStamp fresh = kelvor::PackStamp(now);
  std::string lines;
  long lowered = 0;
  for (size_t off = 0; off < whole; off += kRecord) {
    const auto* old_rec = reinterpret_cast<const uint8_t*>(users.data()) + off;
    const auto* new_rec = reinterpret_cast<const uint8_t*>(after->data()) + off;
    // The rule is lapse_rule.h's (its own tests hold it to the night's
    // words); what is checked here is that the walk applies it to every
    // record, and changes nothing else.
    kelvor::UserRecord record;
    std::memcpy(record.bytes.data(), old_rec, kRecord);
    const bool due = kelvor::TestLapse(rule, record).lapsed;
    for (size_t i = 0; i < kRecord; ++i) {
      const bool field = i == 114 || i == 115 || (i >= 152 && i <= 155);
      if ((!due || !field) && old_rec[i] != new_rec[i]) {
        Fail("a byte changed that the run must not change");
      }
    }
    if (!due) continue;
    ++lowered;
    if (static_cast<int16_t>(Word(new_rec + 114)) != to) Fail("new level");
    const uint16_t want_time = replace ? fresh.time : 0;
    const uint16_t want_date = replace ? fresh.date : 0;
    if (Word(new_rec + 152) != want_time || Word(new_rec + 154) != want_date) {
      Fail("new stamp");
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "\xFE #%ld %-35s Security Lowered To %d From %d\r\n",
                  static_cast<long>(off / kRecord + 1),
                  LogName(old_rec).c_str(), to, from);
    lines += line;
    if (replace) {
      std::snprintf(line, sizeof line,
                    "\xFE Added %s To The Subscription Date Field\r\n",
                    today_text);
      lines += line;
    } else {
      lines += "\xFE Changed The Subscription Date Field To NON-SUBSCRIBER\r\n";
    }
  }

  const std::string* log = env.GetFile("C:\\SF\\WORK\\KELVOR.LOG");
  if (!has_path) {
    if (prior_log ? log == nullptr || *log != old_log : log != nullptr) {
      Fail("a log touched without a path");
    }
  } else if (log == nullptr) {
    Fail("the log was not created");
  } else if (!log_changes) {
    if (*log != old_log) Fail("the log changed with logging off");
  } else {
    const std::string rule(79, '-');
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "--- %ld User(s) Changed\r\n",
                  lowered);
    const std::string want = old_log + "\r\n" + today_text + " Maint Ran\r\n" +
                             rule + "\r\n" + lines + trailer + rule;
    if (*log != want) {
      size_t at = 0;
      while (at < log->size() && at < want.size() && (*log)[at] == want[at]) {
        ++at;
      }
      const size_t from_at = at < 40 ? 0 : at - 40;
      std::fprintf(stderr, "log differs at byte %zu:\n got: %s\nwant: %s\n", at,
                   log->substr(from_at, 120).c_str(),
                   want.substr(from_at, 120).c_str());
      Fail("change log text");
    }
    // One line per line: every CR is followed by LF and every LF follows
    // a CR (the expected text is built from names, so check it anyway).
    for (size_t i = old_log.size(); i < log->size(); ++i) {
      const uint8_t b = static_cast<uint8_t>((*log)[i]);
      if (b == '\r' && (i + 1 >= log->size() || (*log)[i + 1] != '\n')) {
        Fail("bare CR in the log");
      }
      if (b == '\n' && (*log)[i - 1] != '\r') Fail("bare LF in the log");
      if ((b < 32 && b != '\r' && b != '\n') || b == 127) {
        Fail("control byte in the log");
      }
    }
  }

  if (kelvor::RowText(f.console.screen, 20, 18, 16) != "Done Processing!") {
    Fail("no closing line");
  }
  return 0;
}
