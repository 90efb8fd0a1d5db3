#include "report/report_output.h"

#include <cstdio>

#include "console/cp437.h"

namespace kelvor {
namespace {

int ScreenColumns(std::string_view utf8) {
  int n = 0;
  for (const char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

bool Output::Flush() {
  if (!pending_.empty() && !failed_ &&
      !sink_(pending_.data(), pending_.size())) {
    failed_ = true;
  }
  pending_.clear();
  return !failed_;
}

std::string ShownText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b < 32 || b == 127) {
      out.push_back('?');
    } else {
      const Utf8Glyph& g = Cp437Glyph(b);
      out.append(g.bytes, g.size);
    }
  }
  return out;
}

std::string ShownName(const UserRecord& r) {
  char name[kMaxNameLength + 1];
  const size_t n = NameText(r, name);
  return ShownText(std::string_view(name, n));
}

std::string StampText(DateStamp stamp) {
  if (!stamp.HasDate()) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", stamp.Year(),
                stamp.Month(), stamp.Day(), stamp.time >> 11,
                (stamp.time >> 5) & 0x3F, (stamp.time & 0x1F) * 2);
  return buf;
}

std::string Decimal(long long value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", value);
  return buf;
}

void TableLine::Gap() {
  if (!text_.empty()) text_.append("  ");
}

TableLine& TableLine::Left(std::string_view text, int width) {
  Gap();
  text_.append(text);
  const int used = ScreenColumns(text);
  if (used < width) text_.append(static_cast<size_t>(width - used), ' ');
  return *this;
}

TableLine& TableLine::Right(std::string_view text, int width) {
  Gap();
  const int used = ScreenColumns(text);
  if (used < width) text_.append(static_cast<size_t>(width - used), ' ');
  text_.append(text);
  return *this;
}

TableLine& TableLine::Right(long long value, int width) {
  return Right(Decimal(value), width);
}

TableLine& TableLine::Last(std::string_view text) {
  Gap();
  text_.append(text);
  return *this;
}

std::string TableLine::Done() {
  while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  text_.push_back('\n');
  return std::move(text_);
}

TsvLine& TsvLine::Field(std::string_view text) {
  if (!first_) text_.push_back('\t');
  first_ = false;
  text_.append(text);
  return *this;
}

TsvLine& TsvLine::Field(long long value) { return Field(Decimal(value)); }

std::string TsvLine::Done() {
  text_.push_back('\n');
  return std::move(text_);
}

}  // namespace kelvor
