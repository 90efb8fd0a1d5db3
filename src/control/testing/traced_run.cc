#include "control/testing/traced_run.h"

#include "control/dispatch.h"
#include "control/program.h"
#include "host/ascii.h"

namespace kelvor {
namespace {

class TracedFile : public File {
 public:
  TracedFile(std::string name, std::unique_ptr<File> base,
             std::vector<TracedCall>* calls)
      : name_(std::move(name)), base_(std::move(base)), calls_(calls) {}

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    calls_->push_back({name_, FileOp::kRead, offset, n});
    return base_->ReadAt(offset, buf, n, got);
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    calls_->push_back({name_, FileOp::kWrite, offset, n});
    return base_->WriteAt(offset, buf, n);
  }
  IoStatus Append(const void* buf, size_t n) override {
    calls_->push_back({name_, FileOp::kAppend, 0, n});
    return base_->Append(buf, n);
  }
  IoStatus Size(uint64_t* size) override {
    calls_->push_back({name_, FileOp::kSize, 0, 0});
    return base_->Size(size);
  }
  IoStatus Close() override {
    calls_->push_back({name_, FileOp::kClose, 0, 0});
    return base_->Close();
  }

 private:
  std::string name_;
  std::unique_ptr<File> base_;
  std::vector<TracedCall>* calls_;
};

}  // namespace

IoStatus TraceEnv::Open(const std::string& dos_name, OpenMode mode,
                        std::unique_ptr<File>* file) {
  const std::string name = AsciiUpperCase(dos_name);
  calls_->push_back({name, FileOp::kOpen, 0, 0});
  std::unique_ptr<File> base;
  IoStatus s = base_->Open(dos_name, mode, &base);
  if (s.ok()) {
    *file = std::make_unique<TracedFile>(name, std::move(base), calls_);
  }
  return s;
}

const TracedCall* NthCall(const std::vector<TracedCall>& calls,
                          const std::string& file, FileOp op, int n) {
  const std::string name = AsciiUpperCase(file);
  for (const TracedCall& call : calls) {
    if (call.file == name && call.op == op && --n == 0) return &call;
  }
  return nullptr;
}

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
    case FileOp::kClose:
      return "close";
  }
  return "?";
}

RunOutcome RunOver(const FileSet& files, const std::vector<std::string>& args,
                   const std::string& keys,
                   const std::function<void(FaultEnv&)>& arm,
                   const std::vector<std::string>& also_watch,
                   std::vector<TracedCall>* calls) {
  MemEnv mem;
  for (const auto& [name, bytes] : files) mem.SetFile(name, bytes);
  std::vector<TracedCall> ignored;
  TraceEnv trace(&mem, calls != nullptr ? calls : &ignored);
  FaultEnv faults(&trace);
  if (arm) arm(faults);

  FakeConsole fake;
  fake.keys = ScriptedKeys::FromText(keys);
  Program p;
  p.env = &faults;
  p.console = &fake.console;
  RunOutcome out;
  out.status = RunProgram(p, args);
  out.screen = fake.console.screen;
  out.reason = faults.ReportedError();

  std::vector<std::string> watched;
  for (const auto& entry : files) watched.push_back(entry.first);
  watched.insert(watched.end(), also_watch.begin(), also_watch.end());
  for (const std::string& name : watched) {
    if (const std::string* bytes = mem.GetFile(name)) {
      out.files[AsciiUpperCase(name)] = *bytes;
    }
    for (FileOp op : kAllFileOps) {
      out.counts[{AsciiUpperCase(name), op}] = faults.Count(name, op);
    }
  }
  return out;
}

}  // namespace kelvor
