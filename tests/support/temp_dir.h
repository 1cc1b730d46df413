// A fresh directory under the system's temporary folder for one test, removed with all
// its contents when the TempDir goes. Tests that touch files each make their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Terrace::Testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "terrace-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }
  // Writes bytes to a file under the directory (making its folders); returns its path.
  std::filesystem::path WriteFile(const std::filesystem::path& relative, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace Terrace::Testing
