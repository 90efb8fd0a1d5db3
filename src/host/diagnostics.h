// The line standard error gets when the program ends with status 1 (or the
// usage box's 2), and the notes of it for the failures that more than one
// mode meets.
#ifndef KELVOR_HOST_DIAGNOSTICS_H_
#define KELVOR_HOST_DIAGNOSTICS_H_

#include <string>
#include <string_view>

namespace kelvor {

// Collects the one line standard error gets when the program ends with
// status 1: what failed, with the file's absolute host path and the
// system's text ("/bbs/SFUSERS.DAT: read failed at user #601: Input/output
// error"), without the program's name or a line end. Noted where the failure is
// known, handed to the modes beside the Env; printed only once the console is
// finished, so that it follows the restored terminal or the final screen. The
// first note is kept: what fails after it is most often its consequence.
class Diagnostics {
 public:
  void Report(std::string_view text) {
    if (reason_.empty()) reason_ = text;
  }
  // The note kept, "" when there is none.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// "stopped by SIGTERM" for the stop signal that arrived; "stopped" when the
// stop was asked for some other way (an Env of the tests).
std::string StopText();

// A walk stopped between two records; `user` is the first one not handled.
void ReportStoppedAt(Diagnostics& diag, long user);

}  // namespace kelvor

#endif  // KELVOR_HOST_DIAGNOSTICS_H_
