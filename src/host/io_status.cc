/*
 * Builds failure statuses and turns them into one-line messages. The factories put the operation,
 * path and any refusal text in one immutable block that copies of a status share. The accessors
 * read it, with defaults when it is null, as in a success, and both ToString forms join
 * shown_path() and reason().
 */
#include "host/io_status.h"

#include <cstring>

namespace kelvor {

IoStatus IoStatus::Error(int error, FileOp op, std::string_view path) {
  IoStatus s;
  // Stored as 0, a failure would pass ok().
  s.error_ = error == 0 ? -1 : error;
  s.detail_ = std::make_shared<const Detail>(
      Detail{op, std::string(path), nullptr, {}});
  return s;
}

IoStatus IoStatus::Refused(int error, const char* reason,
                           std::string_view path) {
  IoStatus s;
  s.error_ = error == 0 ? -1 : error;
  s.detail_ = std::make_shared<const Detail>(
      Detail{FileOp::kOpen, std::string(path), reason, {}});
  return s;
}

IoStatus IoStatus::RefusedBecause(int error, std::string reason,
                                  std::string_view path) {
  IoStatus s;
  s.error_ = error == 0 ? -1 : error;
  s.detail_ = std::make_shared<const Detail>(
      Detail{FileOp::kOpen, std::string(path), nullptr, std::move(reason)});
  return s;
}

FileOp IoStatus::op() const {
  return detail_ != nullptr ? detail_->op : FileOp::kOpen;
}

std::string IoStatus::shown_path() const {
  return detail_ != nullptr ? ShownPath(detail_->path) : std::string();
}

std::string IoStatus::reason() const {
  if (ok()) return "OK";
  if (detail_ != nullptr && detail_->reason != nullptr) return detail_->reason;
  // An empty made text falls through to the errno's.
  if (detail_ != nullptr && !detail_->made_reason.empty()) {
    return detail_->made_reason;
  }
  return std::strerror(error_);
}

std::string IoStatus::ToString() const {
  const std::string path = shown_path();
  return path.empty() ? reason() : path + ": " + reason();
}

std::string IoStatus::ToString(std::string_view what) const {
  std::string text = shown_path();
  if (!text.empty()) text += ": ";
  text += what;
  text += ": ";
  text += reason();
  return text;
}

std::string ShownPath(std::string_view path) {
  // A bare "./" stays, so it never shows as no path.
  if (path.size() > 2 && path.substr(0, 2) == "./") path.remove_prefix(2);
  std::string out(path);
  for (char& ch : out) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, count as below 32 and
    // turn into "?".
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) ch = '?';
  }
  return out;
}

}  // namespace kelvor
