// An op's name, for a test's trace of the call it failed: the product
// never names an op, its lines say what failed in its own words.
#ifndef KELVOR_HOST_TESTING_FILE_OP_NAME_H_
#define KELVOR_HOST_TESTING_FILE_OP_NAME_H_

#include "host/io_status.h"

namespace kelvor {

const char* FileOpName(FileOp op);

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_FILE_OP_NAME_H_
