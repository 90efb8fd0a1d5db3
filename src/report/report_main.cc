// kelvor-report: shows who tonight's run would lower, the security levels
// in the user file, and the change log, changing nothing. See
// kelvor-report(1).
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "host/fd_write.h"
#include "host/file_names.h"
#include "report/report.h"

namespace {

// One line on standard error: a byte below 32 or 127 (from a path or a
// word of the command line) as "?", so that it stays one line.
void Say(const std::string& text) {
  std::string line = "kelvor-report: ";
  for (const char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    line.push_back(b < 32 || b == 127 ? '?' : ch);
  }
  line.push_back('\n');
  kelvor::WriteAll(2, line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard stream would be taken by the next file opened, and
  // the report written into it: hold its place.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0)
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kelvor::ParsedArgs parsed = kelvor::ParseReportArgs(args);
  switch (parsed.outcome) {
    case kelvor::ArgsOutcome::kHelp:
    case kelvor::ArgsOutcome::kVersion:
      return kelvor::WriteAll(1, parsed.message.data(),
                              parsed.message.size()) == 0
                 ? kelvor::kReportOk
                 : kelvor::kReportFailed;
    case kelvor::ArgsOutcome::kBad:
      Say(parsed.message);
      kelvor::WriteAll(2, kelvor::kReportUsage,
                       std::strlen(kelvor::kReportUsage));
      return kelvor::kReportBadUsage;
    case kelvor::ArgsOutcome::kRun:
      break;
  }

  const std::string dir =
      parsed.request.dir.empty() ? std::string(".") : parsed.request.dir;
  std::unique_ptr<kelvor::Env> env = kelvor::NewPosixEnv(dir);
  int write_error = 0;
  kelvor::Output out([&](const char* bytes, size_t n) {
    write_error = kelvor::WriteAll(1, bytes, n);
    return write_error == 0;
  });
  kelvor::ReportContext ctx;
  ctx.env = env.get();
  ctx.out = &out;
  ctx.host_path = [&](const std::string& dos_name) {
    return kelvor::ResolveDosName(dos_name, dir, "/");
  };
  int status = kelvor::RunReport(parsed.request, ctx);
  if (!out.Flush() && status == kelvor::kReportOk) {
    env->ReportError("standard output: " +
                     kelvor::IoStatus::Error(write_error).reason());
    status = kelvor::kReportFailed;
  }
  if (status != kelvor::kReportOk) {
    Say(env->ReportedError());
  } else if (!ctx.notice.empty()) {
    Say(ctx.notice);
  }
  return status;
}
