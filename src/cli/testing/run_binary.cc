#include "cli/testing/run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

constexpr unsigned kBinarySeconds = 60;

}  // namespace

BinaryRun RunBinary(const std::vector<std::string>& argv,
                    const std::string& cwd) {
  TempDir catch_dir;
  const std::string out_path = catch_dir.File("out");
  const std::string err_path = catch_dir.File("err");
  BinaryRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out =
        ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err =
        ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    // A program that never ends is ended by SIGALRM (the alarm outlives the
    // exec) and the run reads as not exited, instead of holding the suite
    // until its timeout. No run here needs more than a second.
    ::alarm(kBinarySeconds);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  run.out = catch_dir.Read("out");
  run.err = catch_dir.Read("err");
  return run;
}

}  // namespace kelvor
