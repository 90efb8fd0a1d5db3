// The result of a file operation, with what the diagnostics need to name
// the failure where it is known: the operation, the host path as the DOS
// name rules resolved it, and the errno. A success carries nothing and
// costs nothing to make or copy; only a failure allocates.
#ifndef KELVOR_HOST_IO_STATUS_H_
#define KELVOR_HOST_IO_STATUS_H_

#include <memory>
#include <string>
#include <string_view>

namespace kelvor {

enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kAppend,
  kSize,
  kTruncate,
  kClose,
  kLock,
  kRename,
  kSync,
  kRemove
};

class IoStatus {
 public:
  IoStatus() = default;
  static IoStatus Ok() { return {}; }
  // A failure with errno `error` (0 is taken as an unknown error) of `op`
  // on the file at host path `path` ("" when the failing code knows none).
  static IoStatus Error(int error, FileOp op = FileOp::kOpen,
                        std::string_view path = {});
  // The same with a text of its own in place of the errno's, for a refusal
  // the system did not make ("not a regular file"). `reason` must outlive
  // the status (a literal).
  static IoStatus Refused(int error, const char* reason, std::string_view path);
  // The same with a text made for this refusal ("a link owned by uid 1001,
  // not followed").
  static IoStatus RefusedBecause(int error, std::string reason,
                                 std::string_view path);

  bool ok() const { return error_ == 0; }
  // The errno, 0 for a success.
  int error() const { return error_; }
  FileOp op() const;
  // The host path, for showing: a leading "./" left out and every byte
  // below 32, or 127, written as "?", so that a line naming it stays one
  // line. "" when the status has no path.
  std::string shown_path() const;
  // The system's text for the errno ("Input/output error"), or the
  // refusal's own text.
  std::string reason() const;
  // "<shown path>: <reason>", or the reason alone without a path; "OK" for
  // a success.
  std::string ToString() const;
  // The same with what failed between the two: "<shown path>: <what>:
  // <reason>" ("SFUSERS.DAT: read failed at user #601: Input/output
  // error").
  std::string ToString(std::string_view what) const;

 private:
  struct Detail {
    FileOp op;
    std::string path;
    const char* reason;  // nullptr: the errno's text (or made_reason's)
    std::string made_reason;
  };
  int error_ = 0;
  std::shared_ptr<const Detail> detail_;
};

// `path` as IoStatus::shown_path shows it.
std::string ShownPath(std::string_view path);

}  // namespace kelvor

#endif  // KELVOR_HOST_IO_STATUS_H_
