// The three forms a verb's rows are written in, each from the verb's
// columns (columns.h): a table, TSV and a JSON document. A verb
// hands its columns, its rows and its summary to a FormatWriter, which
// passes them to the writer of the format asked for.
//
// Every row is written in place (Output::Room), its columns unrolled at
// compile time: a preview may list a million users.
#ifndef KELVOR_CLI_FORMAT_WRITER_H_
#define KELVOR_CLI_FORMAT_WRITER_H_

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/columns.h"
#include "cli/output.h"

namespace kelvor {

// A member of the JSON document beside its rows: what the output is about
// (the night, the log) or its summary (the counts). A number or a text.
struct Member {
  Member(const char* key, long long number) : key(key), number(number) {}
  Member(const char* key, std::string_view utf8)
      : key(key), is_text(true), text(utf8) {}
  // A text member that may be missing: null where `utf8` is empty.
  static Member TextOrNull(const char* key, std::string_view utf8) {
    Member m(key, utf8);
    m.is_null = utf8.empty();
    return m;
  }
  const char* key;
  bool is_text = false;
  bool is_null = false;
  long long number = 0;
  std::string_view text;
};
using Members = std::initializer_list<Member>;

// A verb's summary, each of its facts said once: as a member of JSON's
// summary and in the table's words, in the order they are added (TSV has
// none). The texts its members view outlive it.
class Summary {
 public:
  // In JSON `key`: n; in the table n, then `after`.
  Summary& Count(const char* key, long long n, std::string_view after) {
    members_.emplace_back(key, n);
    words_ += Decimal(n);
    words_ += after;
    return *this;
  }
  // A member with the table's words for it (none when `words` is empty).
  Summary& Fact(const Member& m, std::string_view words) {
    members_.push_back(m);
    words_ += words;
    return *this;
  }
  // The same, its words standing before all the others in the table.
  Summary& FactFirst(const Member& m, std::string_view words) {
    members_.push_back(m);
    words_.insert(0, words);
    return *this;
  }
  // Words the table alone says.
  Summary& Words(std::string_view words) {
    words_ += words;
    return *this;
  }

  std::span<const Member> members() const { return members_; }
  // Each line with its line end.
  std::string_view words() const { return words_; }

 private:
  std::vector<Member> members_;
  std::string words_;
};

// Aligned columns under a heading line, then a blank line and the verb's
// summary in words; a table without a line has no heading, only the
// summary. Trailing blanks are taken off every line.
class TableWriter {
 public:
  explicit TableWriter(Output& out) : out_(out) {}

  // `columns` outlive the writer (they are constants).
  template <typename Row, typename... Gets>
  void Begin(const ColumnsOf<Row, Gets...>& columns) {
    put_heading_ = [this, &columns] { PutHeading(columns); };
  }

  template <typename Row, typename... Gets>
  void WriteRow(const ColumnsOf<Row, Gets...>& columns, const Row& row) {
    if (put_heading_) PutHeadingNow();
    PutLine(
        columns, [&](const auto& c) { return Room(c.value(row), c); },
        [&](char* at, const auto& c) { return Cell(at, c.value(row), c); });
  }

  // A line that is not a row, shown as it stands (code page 437).
  void PassLine(std::string_view cp437_line);
  // A blank line after the table's lines, then the summary's lines.
  void End(std::string_view summary_lines);

 private:
  void PutHeadingNow();
  template <typename Row, typename... Gets>
  void PutHeading(const ColumnsOf<Row, Gets...>& columns) {
    PutLine(
        columns, [](const auto& c) { return std::strlen(c.heading) + c.width; },
        [](char* at, const auto& c) {
          // Over the column as its values are: numbers to the right.
          const std::string_view heading = c.heading;
          using Kind = KindOf<Row, decltype(c.value)>;
          if constexpr (std::is_same_v<Kind, Number> ||
                        std::is_same_v<Kind, MaybeNumber>) {
            return PutBytes(
                PutBlanks(at, c.width - static_cast<int>(heading.size())),
                heading);
          } else {
            return PutText(at, heading, c.width);
          }
        });
  }

  // A line of the table's columns, two blanks apart: `room(c)` bounds what
  // `put(at, c)` writes for a column.
  template <typename Row, typename... Gets, typename RoomOf, typename Put>
  void PutLine(const ColumnsOf<Row, Gets...>& columns, RoomOf&& room_of,
               Put&& put) {
    size_t room = 1;
    columns.ForEach([&](const auto& c) {
      if (c.heading != nullptr) room += 2 + room_of(c);
    });
    char* const start = out_.Room(room);
    char* at = start;
    bool first = true;
    columns.ForEach([&](const auto& c) {
      if (c.heading == nullptr) return;
      if (!first) at = PutGap(at);
      first = false;
      at = put(at, c);
    });
    out_.Commit(EndTableRow(start, at));
  }
  template <typename C>
  static size_t Room(Number, const C& c) {
    return kMaxDecimalLength + c.width;
  }
  template <typename C>
  static size_t Room(MaybeNumber, const C& c) {
    return kMaxDecimalLength + std::strlen(c.none) + c.width;
  }
  template <typename C>
  static size_t Room(Text v, const C& c) {
    return v.utf8.size() + c.width;
  }
  template <typename C>
  static size_t Room(MaybeText v, const C& c) {
    return v.utf8.size() + std::strlen(c.none) + c.width;
  }
  template <typename C>
  static size_t Room(Stamp, const C& c) {
    return kStampTextSize + std::strlen(c.none) + c.width;
  }
  template <typename C>
  static size_t Room(RecordName, const C&) {
    return kShownNameRoom;
  }
  template <typename C>
  static size_t Room(Flag, const C& c) {
    return std::strlen(c.field) + c.width;
  }

  template <typename C>
  static char* Cell(char* at, Number v, const C& c) {
    return PutRight(at, v.value, c.width);
  }
  template <typename C>
  static char* Cell(char* at, MaybeNumber v, const C& c) {
    if (v.has) return PutRight(at, v.value, c.width);
    const int none = static_cast<int>(std::strlen(c.none));
    return PutBytes(PutBlanks(at, c.width - none), c.none);
  }
  template <typename C>
  static char* Cell(char* at, Text v, const C& c) {
    // A padded column cuts what is wider; the last one holds it all.
    return c.width == kLastColumn ? PutText(at, v.utf8, 0)
                                  : PutTextCut(at, v.utf8, c.width);
  }
  template <typename C>
  static char* Cell(char* at, MaybeText v, const C& c) {
    return PutText(at, v.utf8.empty() ? c.none : v.utf8, c.width);
  }
  template <typename C>
  static char* Cell(char* at, Stamp v, const C& c) {
    if (!v.stamp.HasDate()) return PutText(at, c.none, c.width);
    char* const end = PutStampMinutes(at, v.stamp);
    return PutBlanks(end, c.width - static_cast<int>(kStampMinutesSize));
  }
  template <typename C>
  static char* Cell(char* at, RecordName v, const C& c) {
    return PutShownNameCut(at, *v.record, c.width);
  }
  template <typename C>
  static char* Cell(char* at, Flag v, const C& c) {
    return PutText(at, v.yes ? c.field : "", c.width);
  }

  Output& out_;
  // Writes the heading; empty once it was written.
  std::function<void()> put_heading_;
  bool any_line_ = false;  // the heading, so the summary needs a blank line
};

// A line of field names, then a line for each row, its fields separated by
// tabs: a text never holds a tab or a line end (ShownText sees to it).
class TsvWriter {
 public:
  explicit TsvWriter(Output& out) : out_(out) {}

  template <typename Row, typename... Gets>
  void Begin(const ColumnsOf<Row, Gets...>& columns) {
    std::string line;
    columns.ForEach([&](const auto& c) {
      if (c.field == nullptr) return;
      if (!line.empty()) line.push_back('\t');
      line.append(c.field);
    });
    line.push_back('\n');
    out_.Put(line);
  }

  template <typename Row, typename... Gets>
  void WriteRow(const ColumnsOf<Row, Gets...>& columns, const Row& row) {
    size_t room = 1;
    columns.ForEach([&](const auto& c) {
      if (c.field != nullptr) room += 1 + Room(c.value(row));
    });
    char* at = out_.Room(room);
    bool first = true;
    columns.ForEach([&](const auto& c) {
      if (c.field == nullptr) return;
      if (!first) *at++ = '\t';
      first = false;
      at = Cell(at, c.value(row));
    });
    *at++ = '\n';
    out_.Commit(at);
  }

 private:
  static size_t Room(Number) { return kMaxDecimalLength; }
  static size_t Room(MaybeNumber) { return kMaxDecimalLength; }
  static size_t Room(Text v) { return v.utf8.size(); }
  static size_t Room(MaybeText v) { return v.utf8.size(); }
  static size_t Room(Stamp) { return kStampTextSize; }
  static size_t Room(RecordName) { return kShownNameRoom; }
  static size_t Room(Flag) { return 5; }

  static char* Cell(char* at, Number v) { return PutDecimal(at, v.value); }
  static char* Cell(char* at, MaybeNumber v) {
    return v.has ? PutDecimal(at, v.value) : at;
  }
  static char* Cell(char* at, Text v) { return PutBytes(at, v.utf8); }
  static char* Cell(char* at, MaybeText v) { return PutBytes(at, v.utf8); }
  static char* Cell(char* at, Stamp v) { return PutStamp(at, v.stamp); }
  static char* Cell(char* at, RecordName v) {
    return PutShownName(at, *v.record, 0);
  }
  static char* Cell(char* at, Flag v) {
    return PutBytes(at, v.yes ? "true" : "false");
  }

  Output& out_;
};

// One document: {<about members>,"rows":[<a row object a line>],
// "summary":{<members>}}. Every object's members stand in the columns'
// order; a missing value is null.
class JsonWriter {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}

  void Begin(Members about);

  template <typename Row, typename... Gets>
  void WriteRow(const ColumnsOf<Row, Gets...>& columns, const Row& row) {
    size_t room = 4;
    columns.ForEach([&](const auto& c) {
      if (c.field != nullptr)
        room += 4 + std::strlen(c.field) + Room(c.value(row));
    });
    char* at = out_.Room(room);
    at = PutBytes(at, rows_ == 0 ? "\n{" : ",\n{");
    bool first = true;
    columns.ForEach([&](const auto& c) {
      if (c.field == nullptr) return;
      at = PutKey(at, c.field, first);
      first = false;
      at = Cell(at, c.value(row));
    });
    *at++ = '}';
    out_.Commit(at);
    ++rows_;
  }

  void End(std::span<const Member> summary);

 private:
  // `"key":`, behind a comma unless it is the object's first.
  static char* PutKey(char* at, const char* key, bool first);
  void PutMembers(std::span<const Member> members);

  static size_t Room(Number) { return kMaxDecimalLength; }
  static size_t Room(MaybeNumber) { return kMaxDecimalLength; }
  static size_t Room(Text v) { return JsonStringRoom(v.utf8.size()); }
  static size_t Room(MaybeText v) {
    return std::max<size_t>(4, JsonStringRoom(v.utf8.size()));
  }
  static size_t Room(Stamp) { return kStampTextSize + 2; }
  static size_t Room(RecordName) { return JsonStringRoom(kShownNameRoom); }
  static size_t Room(Flag) { return 5; }

  static char* Cell(char* at, Number v) { return PutDecimal(at, v.value); }
  static char* Cell(char* at, MaybeNumber v) {
    return v.has ? PutDecimal(at, v.value) : PutBytes(at, "null");
  }
  static char* Cell(char* at, Text v) { return PutJsonString(at, v.utf8); }
  static char* Cell(char* at, MaybeText v) {
    return v.utf8.empty() ? PutBytes(at, "null") : PutJsonString(at, v.utf8);
  }
  static char* Cell(char* at, Stamp v);
  static char* Cell(char* at, RecordName v);
  static char* Cell(char* at, Flag v) {
    return PutBytes(at, v.yes ? "true" : "false");
  }

  Output& out_;
  long long rows_ = 0;
};

// The writer of the format asked for, the one place a verb's output asks
// which format it is in.
class FormatWriter {
 public:
  FormatWriter(Format format, Output& out)
      : format_(format), table_(out), tsv_(out), json_(out) {}

  // The heading (table, TSV) or the document's start with what the output
  // is about (JSON; the table says it in its summary lines, TSV not at all).
  template <typename Row, typename... Gets>
  void Begin(const ColumnsOf<Row, Gets...>& columns, Members about = {}) {
    switch (format_) {
      case Format::kTable:
        table_.Begin(columns);
        return;
      case Format::kTsv:
        tsv_.Begin(columns);
        return;
      case Format::kJson:
        json_.Begin(about);
        return;
    }
  }

  template <typename Row, typename... Gets>
  void WriteRow(const ColumnsOf<Row, Gets...>& columns, const Row& row) {
    switch (format_) {
      case Format::kTable:
        table_.WriteRow(columns, row);
        return;
      case Format::kTsv:
        tsv_.WriteRow(columns, row);
        return;
      case Format::kJson:
        json_.WriteRow(columns, row);
        return;
    }
  }

  // A line of the input that is not a row: shown as it stands in the
  // table, left out of TSV and JSON.
  void PassLine(std::string_view cp437_line);

  // The summary: in words for the table, as members for JSON; TSV has
  // none.
  void End(const Summary& summary);

  // Whether the output has a summary (not TSV's): what it would say goes
  // to standard error instead.
  bool HasSummary() const { return format_ != Format::kTsv; }
  // Whether the rows are columns a person reads on the terminal (the
  // table's), where a long text is better broken over rows of its own.
  bool ForTheTerminal() const { return format_ == Format::kTable; }

 private:
  Format format_;
  TableWriter table_;
  TsvWriter tsv_;
  JsonWriter json_;
};

}  // namespace kelvor

#endif  // KELVOR_CLI_FORMAT_WRITER_H_
