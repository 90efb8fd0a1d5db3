#include "maintenance/change_log.h"

#include <cstring>

#include "console/decimal.h"

namespace kelvor {
namespace {

// Pending output is written once it reaches this size.
constexpr size_t kFlushBytes = 64 * 1024;
constexpr size_t kRuleLength = 79;

}  // namespace

std::string LogSafeName(const char* name) {
  std::string out(name);
  for (char& ch : out) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) ch = '?';
  }
  return out;
}

void ChangeLog::Open(Env& env, const SettingsRecord& settings) {
  const std::string path = LogPathText(settings);
  if (path.empty()) return;
  logging_ = settings.log_changes != 0;
  if (!env.Open(path, OpenMode::kAppend, &file_).ok() &&
      !env.Open(path, OpenMode::kAppendRead, &file_).ok()) {
    file_.reset();
    failed_ = true;
  }
}

void ChangeLog::Put(const char* text, size_t n) { pending_.append(text, n); }

void ChangeLog::Put(const char* text) { Put(text, std::strlen(text)); }

void ChangeLog::PutDecimal(long value) {
  char buf[kMaxDecimalLength];
  char* end = buf + sizeof buf;
  const char* p = FormatDecimal(value, end);
  Put(p, static_cast<size_t>(end - p));
}

void ChangeLog::Flush() {
  if (pending_.empty()) return;
  // After a failed write nothing more is written: a log with a hole in it
  // would read as complete.
  if (file_ != nullptr && !failed_ &&
      !file_->Append(pending_.data(), pending_.size()).ok()) {
    failed_ = true;
  }
  pending_.clear();
}

void ChangeLog::Header(const char* today_text) {
  if (!writing()) return;
  Put("\r\n");
  Put(today_text);
  Put(" Maint Ran\r\n");
  pending_.append(kRuleLength, '-');
  Put("\r\n");
}

void ChangeLog::Lowered(long user_number, const char* name, int16_t to_level,
                        int16_t from_level, bool replace_stamp,
                        const char* today_text) {
  if (!writing()) return;
  Put("\xFE #");
  PutDecimal(user_number);
  Put(" ");
  const std::string safe = LogSafeName(name);
  Put(safe.data(), safe.size());
  if (safe.size() < 35) pending_.append(35 - safe.size(), ' ');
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
  if (pending_.size() >= kFlushBytes) Flush();
}

void ChangeLog::StoppedAt(long user_number) {
  if (!writing()) return;
  Put("--- Error: Run Stopped At User #");
  PutDecimal(user_number);
  Put("\r\n");
}

void ChangeLog::Trailer(long changed) {
  if (!writing()) return;
  Put("--- ");
  PutDecimal(changed);
  Put(" User(s) Changed\r\n");
  // The last line stays open; the next run's header begins with a line end.
  pending_.append(kRuleLength, '-');
}

bool ChangeLog::Close() {
  Flush();
  if (file_ != nullptr) {
    if (!file_->Close().ok()) failed_ = true;
    file_.reset();
  }
  return !(logging_ && failed_);
}

}  // namespace kelvor
