/*
 * Builds each piece of the log in one string and hands it to the file in a single append. Header,
 * Lowered, StoppedAt and Trailer return early unless writing() holds, then fill piece_ through the
 * Put helpers and end in Write, which empties it. Open has to come first, since until then asked_
 * is false and pieces are dropped with true returned.
 */
#include "maintenance/change_log.h"

#include <cstring>

#include "text/decimal.h"

namespace kelvor {
namespace {

constexpr size_t kRuleLength = 79;

}  // namespace

std::string LogSafeName(const char* name) {
  std::string out(name);
  for (char& ch : out) {
    // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative, pass for
    // control bytes and become "?".
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) ch = '?';
  }
  return out;
}

void ChangeLog::Open(Env& env, const SettingsRecord& settings) {
  const std::string path = LogPathText(settings);
  // asked_ stays false here, so later calls succeed and write nothing.
  if (path.empty()) return;
  asked_ = settings.log_changes != 0;
  IoStatus s = env.Open(path, OpenMode::kAppend, &file_);
  if (!s.ok() && !env.Open(path, OpenMode::kAppendRead, &file_).ok()) {
    file_.reset();
    not_open_ = true;
    // The first way is the one meant; its reason is the one to give.
    failure_ = s;
  }
}

void ChangeLog::Put(const char* text, size_t n) { piece_.append(text, n); }

void ChangeLog::Put(const char* text) { Put(text, std::strlen(text)); }

void ChangeLog::PutDecimal(long value) {
  char buf[kMaxDecimalLength];
  char* end = buf + sizeof buf;
  // The digits end at `end` and p is the first of them, so the length is end - p.
  const char* p = FormatDecimal(value, end);
  Put(p, static_cast<size_t>(end - p));
}

bool ChangeLog::Write() {
  if (writing()) {
    IoStatus s = file_->Append(piece_.data(), piece_.size());
    if (!s.ok()) {
      failed_ = true;
      failure_ = s;
    }
  }
  piece_.clear();
  return !failed();
}

bool ChangeLog::Header(const char* today_text) {
  if (!writing()) return !failed();
  Put("\r\n");
  Put(today_text);
  Put(" Maint Ran\r\n");
  piece_.append(kRuleLength, '-');
  Put("\r\n");
  return Write();
}

bool ChangeLog::Lowered(long user_number, const char* name, int16_t to_level,
                        int16_t from_level, bool replace_stamp,
                        const char* today_text) {
  if (!writing()) return !failed();
  Put("\xFE #");
  PutDecimal(user_number);
  Put(" ");
  const std::string safe = LogSafeName(name);
  Put(safe.data(), safe.size());
  // A 12-byte name gets 23 spaces. A longer one is not cut, and the test keeps the unsigned 35 -
  // size from wrapping round.
  if (safe.size() < 35) piece_.append(35 - safe.size(), ' ');
  Put(" Security Lowered To ");
  PutDecimal(to_level);
  Put(" From ");
  PutDecimal(from_level);
  Put("\r\n");
  if (replace_stamp) {
    Put("\xFE Added ");
    Put(today_text);
    Put(" To The Subscription Date Field\r\n");
  } else {
    Put("\xFE Changed The Subscription Date Field To NON-SUBSCRIBER\r\n");
  }
  return Write();
}

bool ChangeLog::StoppedAt(long user_number) {
  if (!writing()) return !failed();
  Put("--- Error: Run Stopped At User #");
  PutDecimal(user_number);
  Put("\r\n");
  return Write();
}

bool ChangeLog::Trailer(long changed) {
  if (!writing()) return !failed();
  Put("--- ");
  PutDecimal(changed);
  Put(" User(s) Changed\r\n");
  // The last line stays open; the next run's header begins with a line end.
  piece_.append(kRuleLength, '-');
  return Write();
}

bool ChangeLog::Close() {
  if (file_ != nullptr) {
    IoStatus s = file_->Close();
    // An earlier write failure stays in failure_, which holds the first reason.
    if (!s.ok() && !failed_) {
      failed_ = true;
      failure_ = s;
    }
    file_.reset();
  }
  return !failed();
}

}  // namespace kelvor
