/*
 * Writes the same two sample rows through FormatWriter as a table, TSV and JSON and compares the
 * whole output byte for byte. The first row has all its values and the second lacks those that may
 * be missing, so each format's way of showing a gap is seen next to a full row. Write runs the
 * sequence the writers need, Begin, rows, End and Flush, and the tests differ only in format, rows
 * and passed lines.
 */
#include "cli/format_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

// A row of every kind of value, with a column only the table has and one
// only TSV and JSON have.
struct Sample {
  long long number;
  std::string text;
  std::string maybe;
  DateStamp stamp;
  UserRecord record;
  bool flag;
};

// A null heading keeps a column out of the table, a null field out of TSV and JSON.
constexpr auto kSampleColumns = MakeColumns<Sample>(
    Column{"N", "number", 5, [](const Sample& s) { return Number{s.number}; }},
    Column{"TEXT", "text", 6, [](const Sample& s) { return Text{s.text}; }},
    Column{"MAYBE", "maybe", 5,
           [](const Sample& s) { return MaybeText{s.maybe}; }, "?"},
    Column{"WHEN", "when", 20, [](const Sample& s) { return Stamp{s.stamp}; },
           "none"},
    Column{"NAME", "name", 8,
           [](const Sample& s) { return RecordName{&s.record}; }},
    Column{"TABLE", nullptr, 5,
           [](const Sample& s) { return Text{s.flag ? "t" : ""}; }},
    Column{nullptr, "data", 0, [](const Sample&) { return Number{-1}; }},
    Column{"F", "flagged", kLastColumn,
           [](const Sample& s) { return Flag{s.flag}; }});

// The seconds are even because a stamp keeps them halved: 42 is held as 21 and shown as 42 again,
// where an odd number would not come back.
const DateStamp kStamp = PackStamp(ClockReading{1993, 3, 31, 22, 15, 42});

std::vector<Sample> SampleRows() {
  return {
      {-42, "\u00e9t\u00e9", "x", kStamp, MakeUser("ANN \x82", 20, 0), true},
      {7, "a\"b\\", "", DateStamp{}, MakeUser("", 20, 0), false},
  };
}

// With `pass_a_line`, a line that is not a row follows each row; its bytes 0xFE and 0x07 show a
// code page 437 glyph and a control turned into "?".
std::string Write(Format format, const std::vector<Sample>& rows,
                  bool pass_a_line = false) {
  std::string text;
  Output out([&](const char* bytes, size_t n) {
    text.append(bytes, n);
    return true;
  });
  FormatWriter writer(format, out);
  writer.Begin(kSampleColumns, {{"about", "it\t"}, {"count", 3}});
  for (const Sample& row : rows) {
    writer.WriteRow(kSampleColumns, row);
    if (pass_a_line) writer.PassLine("as \xFE it was\x07");
  }
  writer.End(
      Summary().Fact({"rows", static_cast<long long>(rows.size())}, "Done.\n"));
  // Output may still hold bytes it has not given to the sink, so `text` is complete only after
  // this.
  out.Flush();
  return text;
}

TEST(FormatWriterTest, TableAlignsByKindAndFillsInWhatIsMissing) {
  // Padding counts characters, not bytes: "été" is 5 bytes but fills 3 of its 6 columns, so 3
  // blanks and the gap of 2 follow. The second row ends at "none" because the columns after it are
  // empty and trailing blanks are cut.
  EXPECT_EQ(Write(Format::kTable, SampleRows(), true),
            "    N  TEXT    MAYBE  WHEN                  NAME      TABLE  F\n"
            "  -42  \u00e9t\u00e9     x      1993-03-31 22:15      ANN "
            "\u00e9     t      flagged\n"
            "as \u25a0 it was?\n"
            "    7  a\"b\\    ?      none\n"
            "as \u25a0 it was?\n"
            "\n"
            "Done.\n");
  // No heading over no rows.
  EXPECT_EQ(Write(Format::kTable, {}), "Done.\n");
}

TEST(FormatWriterTest, TsvHasTheFieldsOnlyAndNoSummary) {
  // A missing value keeps its tabs: the four in a row hold the empty maybe, when and name.
  EXPECT_EQ(Write(Format::kTsv, SampleRows(), true),
            "number\ttext\tmaybe\twhen\tname\tdata\tflagged\n"
            "-42\t\u00e9t\u00e9\tx\t1993-03-31 22:15:42\tANN \u00e9\t-1\ttrue\n"
            "7\ta\"b\\\t\t\t\t-1\tfalse\n");
}

TEST(FormatWriterTest, JsonIsOneDocumentWithNullsForWhatIsMissing) {
  const std::string text = Write(Format::kJson, SampleRows(), true);
  // The empty maybe is null but the empty name is "", since a record's name has no missing form.
  EXPECT_EQ(text,
            "{\"about\":\"it\\u0009\",\"count\":3,\"rows\":[\n"
            "{\"number\":-42,\"text\":\"\u00e9t\u00e9\",\"maybe\":\"x\","
            "\"when\":\"1993-03-31 22:15:42\",\"name\":\"ANN \u00e9\","
            "\"data\":-1,\"flagged\":true},\n"
            "{\"number\":7,\"text\":\"a\\\"b\\\\\",\"maybe\":null,"
            "\"when\":null,\"name\":\"\",\"data\":-1,\"flagged\":false}\n"
            "],\"summary\":{\"rows\":2}}\n");
  // Parsed back, the escaped quote and backslash must give the row's own text.
  EXPECT_EQ(nlohmann::json::parse(text)["rows"][1]["text"], "a\"b\\");
  EXPECT_EQ(Write(Format::kJson, {}),
            "{\"about\":\"it\\u0009\",\"count\":3,\"rows\":[],"
            "\"summary\":{\"rows\":0}}\n");
}

}  // namespace
}  // namespace kelvor
