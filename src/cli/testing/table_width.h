// The width tests of the programs' tables share.
#ifndef KELVOR_CLI_TESTING_TABLE_WIDTH_H_
#define KELVOR_CLI_TESTING_TABLE_WIDTH_H_

#include <string>

namespace kelvor {

// The heading and the rows of a table (what stands before its first blank
// line), each at most 80 columns: the terminal the night needs. `what`
// names the table in a failure.
void ExpectFits80(const std::string& table, const std::string& what);

}  // namespace kelvor

#endif  // KELVOR_CLI_TESTING_TABLE_WIDTH_H_
