#include "host/testing/fault_env.h"

#include "host/ascii.h"

namespace kelvor {
namespace {

std::string Key(const std::string& dos_name) {
  return AsciiUpperCase(dos_name);
}

class FaultFile : public File {
 public:
  FaultFile(FaultEnv* env, std::string key, std::unique_ptr<File> base)
      : env_(env), key_(std::move(key)), base_(std::move(base)) {}

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kRead); !s.ok()) {
      *got = 0;
      return s;
    }
    return base_->ReadAt(offset, buf, n, got);
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kWrite); !s.ok()) return s;
    return base_->WriteAt(offset, buf, n);
  }
  IoStatus Append(const void* buf, size_t n) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kAppend); !s.ok()) return s;
    return base_->Append(buf, n);
  }
  IoStatus Size(uint64_t* size) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kSize); !s.ok()) return s;
    return base_->Size(size);
  }
  IoStatus Close() override {
    IoStatus real = base_->Close();
    if (IoStatus s = env_->Hit(key_, FileOp::kClose); !s.ok()) return s;
    return real;
  }

 private:
  FaultEnv* env_;
  std::string key_;
  std::unique_ptr<File> base_;
};

}  // namespace

void FaultEnv::FailNth(const std::string& dos_name, FileOp op, int n,
                       int error) {
  armed_[{Key(dos_name), op}][n] = error;
}

int FaultEnv::Count(const std::string& dos_name, FileOp op) const {
  auto it = counts_.find({Key(dos_name), op});
  return it == counts_.end() ? 0 : it->second;
}

IoStatus FaultEnv::Hit(const std::string& key, FileOp op) {
  const int n = ++counts_[{key, op}];
  auto it = armed_.find({key, op});
  if (it != armed_.end()) {
    auto hit = it->second.find(n);
    if (hit != it->second.end()) return IoStatus::Error(hit->second);
  }
  return IoStatus::Ok();
}

IoStatus FaultEnv::Open(const std::string& dos_name, OpenMode mode,
                        std::unique_ptr<File>* file) {
  const std::string key = Key(dos_name);
  if (IoStatus s = Hit(key, FileOp::kOpen); !s.ok()) return s;
  std::unique_ptr<File> base;
  IoStatus s = base_->Open(dos_name, mode, &base);
  if (!s.ok()) return s;
  *file = std::make_unique<FaultFile>(this, key, std::move(base));
  return s;
}

bool FaultEnv::StopRequested() {
  ++checks_;
  return stop_at_check_ > 0 && checks_ >= stop_at_check_;
}

}  // namespace kelvor
