/*
 * Puts out the parts of a verb's output that do not depend on its row type: the table's delayed
 * heading, passed lines and ending, and the JSON document's opening and closing. Begin comes
 * first, then the rows, then End, since JSON's End closes what its Begin left open.
 */
#include "cli/format_writer.h"

namespace kelvor {

// Emptied before the call, as a moved-from function may still test as set and the heading would
// come twice.
void TableWriter::PutHeadingNow() {
  const std::function<void()> put = std::move(put_heading_);
  put_heading_ = nullptr;
  put();
  any_line_ = true;
}

// A passed line brings out the heading too, so it never stands above it.
void TableWriter::PassLine(std::string_view cp437_line) {
  if (put_heading_) PutHeadingNow();
  out_.Put(ShownText(cp437_line));
  out_.Put("\n");
}

void TableWriter::End(std::string_view summary_lines) {
  if (any_line_) out_.Put("\n");
  out_.Put(summary_lines);
}

char* JsonWriter::PutKey(char* at, const char* key, bool first) {
  if (!first) *at++ = ',';
  *at++ = '"';
  at = PutBytes(at, key);
  *at++ = '"';
  *at++ = ':';
  return at;
}

void JsonWriter::PutMembers(std::span<const Member> members) {
  out_.Put("{");
  bool first = true;
  for (const Member& m : members) {
    // The 4 is the key's two quotes, its colon and a comma.
    const size_t room =
        4 + std::strlen(m.key) +
        (m.is_text ? JsonStringRoom(m.text.size()) : kMaxDecimalLength);
    char* at = PutKey(out_.Room(room), m.key, first);
    first = false;
    out_.Commit(m.is_null   ? PutBytes(at, "null")
                : m.is_text ? PutJsonString(at, m.text)
                            : PutDecimal(at, m.number));
  }
}

void JsonWriter::Begin(Members about) {
  // The object stays open: the rows and the summary follow.
  PutMembers({about.begin(), about.size()});
  out_.Put(about.size() == 0 ? "\"rows\":[" : ",\"rows\":[");
}

void JsonWriter::End(std::span<const Member> summary) {
  // Each row brings the line end before it, so without rows this gives "rows":[].
  out_.Put(rows_ == 0 ? "]" : "\n]");
  out_.Put(",\"summary\":");
  PutMembers(summary);
  // PutMembers leaves its object open: one brace closes the summary, the other the document.
  out_.Put("}}\n");
}

char* JsonWriter::Cell(char* at, Stamp v) {
  if (!v.stamp.HasDate()) return PutBytes(at, "null");
  *at++ = '"';
  at = PutStamp(at, v.stamp);
  *at++ = '"';
  return at;
}

// Built apart first, since escaping may lengthen it; width 0 means no padding.
char* JsonWriter::Cell(char* at, RecordName v) {
  char name[kShownNameRoom];
  const char* end = PutShownName(name, *v.record, 0);
  return PutJsonString(at,
                       std::string_view(name, static_cast<size_t>(end - name)));
}

void FormatWriter::PassLine(std::string_view cp437_line) {
  switch (format_) {
    case Format::kTable:
      table_.PassLine(cp437_line);
      return;
    case Format::kTsv:
    case Format::kJson:
      return;
  }
}

void FormatWriter::End(const Summary& summary) {
  switch (format_) {
    case Format::kTable:
      table_.End(summary.words());
      return;
    case Format::kTsv:
      return;
    case Format::kJson:
      json_.End(summary.members());
      return;
  }
}

}  // namespace kelvor
