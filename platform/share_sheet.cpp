#include "platform/share_sheet.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>

namespace Terrace {

namespace fs = std::filesystem;

extern "C" char** environ;

namespace {

// A plain file name: no folders, nothing hidden, never empty.
std::string SafeName(std::string_view fileName) {
  std::string name(fs::path(std::string(fileName)).filename().string());
  if (name.empty() || name == "." || name == "..") name = "picture.png";
  if (name.front() == '.') name.insert(name.begin(), '_');
  return name;
}

fs::path FreePath(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  const std::string stem = fs::path(name).stem().string(), extension = fs::path(name).extension().string();
  for (int n = 2; fs::exists(candidate); ++n) candidate = folder / (stem + "-" + std::to_string(n) + extension);
  return candidate;
}

// Starts the program with the arguments as given (no shell) and reaps it off-thread.
Status Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (int e = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ); e != 0)
    return Error{"cannot start " + argv[0] + ": " + std::strerror(e)};
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return {};
}

}  // namespace

std::string DesktopShareSheet::PicturesFolder() const {
  if (std::string xdg = EnvironmentValue(environment_, "XDG_PICTURES_DIR"); !xdg.empty()) return xdg;
  if (std::string home = EnvironmentValue(environment_, "HOME"); !home.empty()) return (fs::path(home) / "Pictures").string();
  return {};
}

Result<std::string> DesktopShareSheet::SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) {
  const std::string folder = PicturesFolder();
  if (folder.empty()) return Error{"no pictures folder (neither XDG_PICTURES_DIR nor HOME is set)"};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error{"cannot create " + folder + ": " + ec.message()};
  const fs::path path = FreePath(folder, SafeName(fileName));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
  out.close();
  if (!out) return Error{"cannot write " + path.string()};
  return path.string();
}

Result<std::string> DesktopShareSheet::SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                                    std::string_view) {
  auto saved = SaveToGallery(picture, fileName);
  if (!saved) return saved;
  const bool display = !EnvironmentValue(environment_, "DISPLAY").empty() ||
                       !EnvironmentValue(environment_, "WAYLAND_DISPLAY").empty();
  if (display) {
    if (Status opened = Spawn({"xdg-open", saved.Value()}); !opened) return Error{opened.ErrorText()};
  }
  return saved;
}

Result<std::string> RecordingShareSheet::SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                                      std::string_view text) {
  if (!failure_.empty()) return Error{failure_};
  entries_.push_back({Entry::Kind::Share, {picture.begin(), picture.end()}, std::string(fileName), std::string(text)});
  return "shared:" + std::string(fileName);
}

Result<std::string> RecordingShareSheet::SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) {
  if (!failure_.empty()) return Error{failure_};
  entries_.push_back({Entry::Kind::Save, {picture.begin(), picture.end()}, std::string(fileName), {}});
  return "gallery:" + std::string(fileName);
}

}  // namespace Terrace
