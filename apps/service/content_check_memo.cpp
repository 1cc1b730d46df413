/*
 * Reduces a folder to one digest of its files' paths, sizes and times, and compares it with, or
 * saves it to, a one-line note. An empty fingerprint means failure, and it neither matches nor
 * gets written.
 */
#include "apps/service/content_check_memo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/digests.h"

namespace Terrace::Service {

namespace fs = std::filesystem;

std::string ContentFingerprint(const std::string& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return {};
  std::vector<std::string> lines;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const auto size = it->file_size(ec);
    const auto when = it->last_write_time(ec);
    if (ec) return {};
    lines.push_back(fs::relative(it->path(), root, ec).generic_string() + '\t' + std::to_string(size) + '\t' +
                    std::to_string(when.time_since_epoch().count()));
  }
  // A failed step of the walk ends the loop early, so the error is tested here, before a partial
  // list could be digested.
  if (ec) return {};
  // Directory order is unspecified; without sorting, the same files could give different digests.
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const auto& line : lines) all.append(line).append("\n");
  return Sha512Hex(all);
}

bool ContentCheckedBefore(const std::string& memoPath, const std::string& fingerprint) {
  if (fingerprint.empty()) return false;
  std::ifstream in(memoPath);
  std::string noted;
  return in && std::getline(in, noted) && noted == fingerprint;
}

void RememberContentChecked(const std::string& memoPath, const std::string& fingerprint) {
  if (fingerprint.empty()) return;
  const std::string part = memoPath + ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    out << fingerprint << "\n";
    if (!out) return;
  }
  std::error_code ec;
  fs::rename(part, memoPath, ec);
}

}  // namespace Terrace::Service
