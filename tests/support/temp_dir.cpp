/*
 * Makes a uniquely named directory with mkdtemp, writes files below it on request, and deletes the
 * tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cassert>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Terrace::Testing {

TempDir::TempDir(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in the string's own buffer, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors from remove_all land in ec, since a destructor must not throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::WriteFile(const std::filesystem::path& relative, std::string_view bytes) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full;
}

}  // namespace Terrace::Testing
