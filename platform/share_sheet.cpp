/*
 * Writes pictures to a folder on the desktop, or keeps them in memory for tests. On the desktop,
 * sharing is a save followed by an open: SharePicture goes through SaveToGallery, which finds the
 * folder, creates it if needed, picks a free name and writes the bytes.
 */
#include "platform/share_sheet.h"

#include "platform/desktop_launch.h"

#include <filesystem>
#include <fstream>

namespace Terrace {

namespace fs = std::filesystem;

namespace {

// A plain file name: no folders, nothing hidden, never empty.
std::string SafeName(std::string_view fileName) {
  // Keeps the last path part only: "a/b.png" becomes "b.png", and "a/" has none, so it becomes
  // "picture.png".
  std::string name(fs::path(std::string(fileName)).filename().string());
  if (name.empty() || name == "." || name == "..") name = "picture.png";
  if (name.front() == '.') name.insert(name.begin(), '_');
  return name;
}

fs::path FreePath(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  const std::string stem = fs::path(name).stem().string(), extension = fs::path(name).extension().string();
  // With "a.png" and "a-2.png" taken, the loop ends at "a-3.png".
  for (int n = 2; fs::exists(candidate); ++n) candidate = folder / (stem + "-" + std::to_string(n) + extension);
  return candidate;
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
  // Closing flushes the buffered bytes, so the stream is tested afterwards to catch a write that
  // fails only then.
  out.close();
  if (!out) return Error{"cannot write " + path.string()};
  return path.string();
}

Result<std::string> DesktopShareSheet::SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                                    std::string_view) {
  auto saved = SaveToGallery(picture, fileName);
  if (!saved) return saved;
  // Without a display the saved file alone counts as success. If opening fails, the caller gets an
  // Error although the picture stays in the folder.
  if (HasDesktopDisplay(environment_)) {
    if (Status opened = OpenOnDesktop(saved.Value()); !opened) return Error{opened.ErrorText()};
  }
  return saved;
}

Result<std::string> RecordingShareSheet::SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                                      std::string_view text) {
  // A failing call records nothing, so Entries() holds successful calls only.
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
