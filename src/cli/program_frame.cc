#include "cli/program_frame.h"

#include <memory>

#include "host/file_names.h"
#include "host/process_start.h"

namespace kelvor {

int AnswerWithoutVerb(const char* program, StandardOutput& stdout_fd,
                      ArgsOutcome outcome, const std::string& message) {
  if (outcome == ArgsOutcome::kBad) {
    // One line, as every failure of the program gets: what was wrong and
    // what is expected.
    WriteDiagnosticLine(program, message);
    return kVerbBadUsage;
  }
  if (stdout_fd.Write(message.data(), message.size())) return kVerbOk;
  WriteDiagnosticLine(program, stdout_fd.Failure());
  return kVerbFailed;
}

int RunVerbInFolder(
    const char* program, StandardOutput& stdout_fd, const std::string& dir,
    const std::function<int(VerbContext&)>& verb,
    const std::function<std::string(const std::string&)>& lost_line) {
  const std::string folder = dir.empty() ? std::string(".") : dir;
  std::unique_ptr<Env> env = NewPosixEnv(folder);
  Output out(
      [&](const char* bytes, size_t n) { return stdout_fd.Write(bytes, n); });
  Diagnostics diag;
  VerbContext ctx;
  ctx.env = env.get();
  ctx.diag = &diag;
  ctx.out = &out;
  ctx.host_path = [&folder](const std::string& dos_name) {
    return AbsoluteHostPath(ResolveDosName(dos_name, folder, "/"));
  };
  // A folder that is not there holds no journal and no users: saying so
  // ("No journal", status 0) would read as a folder checked and found
  // empty, which a sysop's typo is not.
  PathFacts here;
  if (!dir.empty() && (!env->Inspect(".", &here).ok() || !here.folder)) {
    ctx.diag->Report(AbsoluteHostPath(folder) + ": no such folder");
    WriteDiagnosticLine(program, diag.reason());
    return kVerbFailed;
  }
  int status = verb(ctx);
  const bool written = out.Flush() && stdout_fd.ok();
  if (!written && status == kVerbOk) {
    const std::string failure = stdout_fd.Failure();
    ctx.diag->Report(lost_line ? lost_line(failure) : failure);
    status = kVerbFailed;
  }
  if (status != kVerbOk) {
    WriteDiagnosticLine(program, diag.reason());
  } else if (!ctx.notice.empty()) {
    WriteDiagnosticLine(program, ctx.notice);
  }
  return status;
}

}  // namespace kelvor
