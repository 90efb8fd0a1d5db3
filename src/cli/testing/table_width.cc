/*
 * Measures a table's lines in code points, not bytes, up to the first empty one.
 */
#include "cli/testing/table_width.h"

#include <gtest/gtest.h>

#include "cli/output.h"

namespace kelvor {

void ExpectFits80(const std::string& table, const std::string& what) {
  size_t start = 0;
  int rows = 0;
  for (size_t end;
       (end = table.find('\n', start)) != std::string::npos && end != start;
       start = end + 1) {
    const std::string line = table.substr(start, end - start);
    EXPECT_LE(ScreenColumns(line), 80) << what << ": " << line;
    ++rows;
  }
  // A heading alone counts 1 and fails, as does empty text.
  EXPECT_GT(rows, 1) << what;
}

}  // namespace kelvor
