/*
 * Turns an op into a fixed lower-case word; the switch has no default, so a compiler that checks
 * enum switches can report an op without a case.
 */
#include "host/testing/file_op_name.h"

namespace kelvor {

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen:
      return "open";
    case FileOp::kRead:
      return "read";
    case FileOp::kWrite:
      return "write";
    case FileOp::kAppend:
      return "append";
    case FileOp::kSize:
      return "size";
    case FileOp::kTruncate:
      return "truncate";
    case FileOp::kClose:
      return "close";
    case FileOp::kLock:
      return "lock";
    case FileOp::kRename:
      return "rename";
    case FileOp::kSync:
      return "sync";
    case FileOp::kRemove:
      return "remove";
  }
  // Reached only by a value that matches no case above.
  return "?";
}

}  // namespace kelvor
