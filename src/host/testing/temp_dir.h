// A scratch directory for one test, removed with everything in it.
#ifndef KELVOR_HOST_TESTING_TEMP_DIR_H_
#define KELVOR_HOST_TESTING_TEMP_DIR_H_

#include <string>
#include <vector>

namespace kelvor {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; `exists` false (and "") when it is missing.
  std::string Read(const std::string& name, bool* exists = nullptr) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_TEMP_DIR_H_
