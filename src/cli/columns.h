// A verb's rows, declared once for every format: a column is its
// table heading and width, its TSV and JSON field name, and the value it
// takes from a row, as one of the kinds of value below. The kind says how
// each format writes the value (format_writer.h).
#ifndef KELVOR_CLI_COLUMNS_H_
#define KELVOR_CLI_COLUMNS_H_

#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "userfile/user_record.h"

namespace kelvor {

// The kinds of value a column holds.

// A number: set to the right in the table, a JSON number.
struct Number {
  long long value;
};
// A number that may be missing: the table shows the column's `none` in
// its place, TSV an empty field, JSON null.
struct MaybeNumber {
  bool has;
  long long value;
};
// Text to show as it is, UTF-8 without a control byte (see ShownText):
// set to the left and padded by characters in the table, a JSON string.
struct Text {
  std::string_view utf8;
};
// Text that may be missing, as an empty one: the table shows the column's
// `none` in its place, TSV an empty field, JSON null.
struct MaybeText {
  std::string_view utf8;
};
// A subscription stamp (see PutStamp); one without a date is missing, as
// a MaybeText's.
struct Stamp {
  DateStamp stamp;
};
// The name in a user record, shown as a Text is (see PutShownName), made
// straight from the record.
struct RecordName {
  const UserRecord* record;
};
// Yes or no: true or false in TSV and JSON; in the table the column's
// field name for yes, nothing for no (so a Flag column has a field name).
struct Flag {
  bool yes;
};

// The table's width of a column that is last on its line: not padded.
constexpr int kLastColumn = 0;

// `Get` takes a verb's row and gives one of the kinds above. It is asked
// once for the row's room and once to write it: a look-up, not work.
template <typename Get>
struct Column {
  const char* heading;  // in the table; nullptr: not in the table
  const char* field;    // in TSV and JSON; nullptr: only in the table
  int width;            // the table's columns for it, at least
  Get value;
  const char* none = "";  // the table's text for a missing value
};
// Said outright: the fuzzers' clang deduces no aggregate's arguments.
template <typename Get>
Column(const char*, const char*, int, Get) -> Column<Get>;
template <typename Get>
Column(const char*, const char*, int, Get, const char*) -> Column<Get>;

// The columns of a `Row`, in their order on a line.
template <typename Row, typename... Gets>
struct ColumnsOf {
  std::tuple<Column<Gets>...> all;

  // Calls `each(column)` for every column in order. Unrolled, so that each
  // column's kind, width and names are constants where a row is made.
  template <typename Each>
  [[gnu::always_inline]] constexpr void ForEach(Each&& each) const {
    std::apply([&](const auto&... column) { (each(column), ...); }, all);
  }
};

// Columns{...} for the rows of `Row`, as in
//   constexpr auto kColumns = MakeColumns<LevelRow>(
//       Column{"LEVEL", "level", 6,
//              [](const LevelRow& r) { return Number{r.level}; }}, ...);
template <typename Row, typename... Gets>
constexpr ColumnsOf<Row, Gets...> MakeColumns(Column<Gets>... columns) {
  static_assert((std::is_invocable_v<Gets, const Row&> && ...),
                "every column takes a value from the verb's row");
  return {{columns...}};
}

// The kind of value a column gives for the rows of `Row`.
template <typename Row, typename Get>
using KindOf = std::invoke_result_t<Get, const Row&>;

}  // namespace kelvor

#endif  // KELVOR_CLI_COLUMNS_H_
