#include "report/report_output.h"

#include "console/cp437.h"
#include "console/decimal.h"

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

void AppendShownText(std::string_view cp437, std::string* out) {
  out->reserve(out->size() + cp437.size() * 3);
  for (const char ch : cp437) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b >= 32 && b < 127) {
      out->push_back(ch);  // ASCII, as most names are
    } else if (b < 32 || b == 127) {
      out->push_back('?');
    } else {
      const Utf8Glyph& g = Cp437Glyph(b);
      out->append(g.bytes, g.size);
    }
  }
}

std::string ShownText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendShownText(cp437, &out);
  return out;
}

void ShownName(const UserRecord& r, std::string* out) {
  char name[kMaxNameLength + 1];
  const size_t n = NameText(r, name);
  out->clear();
  AppendShownText(std::string_view(name, n), out);
}

std::string ShownName(const UserRecord& r) {
  std::string out;
  ShownName(r, &out);
  return out;
}

std::string_view StampText(DateStamp stamp, char (&buf)[kStampTextSize]) {
  if (!stamp.HasDate()) return {};
  // "%04d-%02d-%02d %02d:%02d:%02d" made by hand: a report may show a
  // million of them. No field can exceed its digits (year at most 2107,
  // the others at most 63).
  auto two = [&](int at, int v) {
    buf[at] = static_cast<char>('0' + v / 10);
    buf[at + 1] = static_cast<char>('0' + v % 10);
  };
  const int year = stamp.Year();
  two(0, year / 100);
  two(2, year % 100);
  buf[4] = '-';
  two(5, stamp.Month());
  buf[7] = '-';
  two(8, stamp.Day());
  buf[10] = ' ';
  two(11, stamp.time >> 11);
  buf[13] = ':';
  two(14, (stamp.time >> 5) & 0x3F);
  buf[16] = ':';
  two(17, (stamp.time & 0x1F) * 2);
  return std::string_view(buf, kStampTextSize);
}

std::string StampText(DateStamp stamp) {
  char buf[kStampTextSize];
  return std::string(StampText(stamp, buf));
}

std::string_view Decimal(long long value, char (&buf)[kMaxDecimalLength]) {
  char* end = buf + kMaxDecimalLength;
  const char* p = FormatDecimal(static_cast<long>(value), end);
  return std::string_view(p, static_cast<size_t>(end - p));
}

std::string Decimal(long long value) {
  char buf[kMaxDecimalLength];
  return std::string(Decimal(value, buf));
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
  char buf[kMaxDecimalLength];
  return Right(Decimal(value, buf), width);
}

TableLine& TableLine::Last(std::string_view text) {
  Gap();
  text_.append(text);
  return *this;
}

std::string_view TableLine::Finish() {
  while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  text_.push_back('\n');
  return text_;
}

std::string TableLine::Done() {
  while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  text_.push_back('\n');
  return std::move(text_);
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (b < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

void JsonRow::Key(const char* key) {
  if (text_.size() > 1) text_.push_back(',');
  text_.push_back('"');
  text_.append(key);
  text_.append("\":");
}

JsonRow& JsonRow::Number(const char* key, long long value) {
  Key(key);
  char buf[kMaxDecimalLength];
  text_.append(Decimal(value, buf));
  return *this;
}

JsonRow& JsonRow::Text(const char* key, std::string_view utf8) {
  Key(key);
  text_.append(JsonString(utf8));
  return *this;
}

JsonRow& JsonRow::TextOrNull(const char* key, std::string_view utf8) {
  if (utf8.empty()) {
    Key(key);
    text_.append("null");
    return *this;
  }
  return Text(key, utf8);
}

JsonRow& JsonRow::Bool(const char* key, bool value) {
  Key(key);
  text_.append(value ? "true" : "false");
  return *this;
}

std::string JsonRow::Done() {
  text_.push_back('}');
  return std::move(text_);
}

TsvLine& TsvLine::Field(std::string_view text) {
  if (!first_) text_.push_back('\t');
  first_ = false;
  text_.append(text);
  return *this;
}

TsvLine& TsvLine::Field(long long value) {
  char buf[kMaxDecimalLength];
  return Field(Decimal(value, buf));
}

std::string_view TsvLine::Finish() {
  text_.push_back('\n');
  return text_;
}

std::string TsvLine::Done() {
  text_.push_back('\n');
  return std::move(text_);
}

}  // namespace kelvor
