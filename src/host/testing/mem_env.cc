#include "host/testing/mem_env.h"

#include <cerrno>
#include <cstring>

#include "host/ascii.h"

namespace kelvor {
namespace {

std::string Key(const std::string& dos_name) {
  std::string k;
  for (unsigned char ch : dos_name) {
    k.push_back(ch == '/' ? '\\' : static_cast<char>(AsciiUpper(ch)));
  }
  return k;
}

class MemFile : public File {
 public:
  MemFile(std::shared_ptr<std::string> data, bool readable, bool writable)
      : data_(std::move(data)), readable_(readable), writable_(writable) {}

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (!readable_) return IoStatus::Error(EBADF);
    if (offset >= data_->size()) return IoStatus::Ok();
    *got = std::min<size_t>(n, data_->size() - offset);
    std::memcpy(buf, data_->data() + offset, *got);
    return IoStatus::Ok();
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return IoStatus::Error(EBADF);
    if (data_->size() < offset + n) data_->resize(offset + n, '\0');
    std::memcpy(data_->data() + offset, buf, n);
    return IoStatus::Ok();
  }
  IoStatus Append(const void* buf, size_t n) override {
    if (!writable_) return IoStatus::Error(EBADF);
    data_->append(static_cast<const char*>(buf), n);
    return IoStatus::Ok();
  }
  IoStatus Size(uint64_t* size) override {
    *size = data_->size();
    return IoStatus::Ok();
  }
  IoStatus Close() override { return IoStatus::Ok(); }

 private:
  std::shared_ptr<std::string> data_;
  bool readable_;
  bool writable_;
};

}  // namespace

void MemEnv::SetFile(const std::string& dos_name, std::string bytes) {
  files_[Key(dos_name)] = std::make_shared<std::string>(std::move(bytes));
}

const std::string* MemEnv::GetFile(const std::string& dos_name) const {
  auto it = files_.find(Key(dos_name));
  return it == files_.end() ? nullptr : it->second.get();
}

IoStatus MemEnv::Open(const std::string& dos_name, OpenMode mode,
                      std::unique_ptr<File>* file) {
  const std::string key = Key(dos_name);
  auto it = files_.find(key);
  const bool creates = mode == OpenMode::kCreateTruncate ||
                       mode == OpenMode::kAppend ||
                       mode == OpenMode::kAppendRead;
  if (it == files_.end()) {
    if (!creates) return IoStatus::Error(ENOENT);
    it = files_.emplace(key, std::make_shared<std::string>()).first;
  }
  if (mode == OpenMode::kCreateTruncate) it->second->clear();
  const bool readable = mode == OpenMode::kRead ||
                        mode == OpenMode::kReadWriteExisting ||
                        mode == OpenMode::kAppendRead;
  const bool writable = mode != OpenMode::kRead;
  *file = std::make_unique<MemFile>(it->second, readable, writable);
  return IoStatus::Ok();
}

}  // namespace kelvor
