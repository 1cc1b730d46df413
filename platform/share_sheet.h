// The device's gallery and native share sheet: save a picture among the user's photos,
// or offer it to other apps with a text. An interface with a desktop form (the user's
// pictures folder, opened through the desktop when a display exists) and a test form
// that records what it was given. The player provides one as a service.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "platform/environment.h"

namespace Terrace {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Offers an encoded picture (PNG or JPEG bytes) with a text; `fileName` names it
  // ("penalty-score.png"). Returns where the picture went.
  virtual Result<std::string> SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                           std::string_view text = {}) = 0;
  // Saves an encoded picture in the gallery; returns where it went.
  virtual Result<std::string> SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) = 0;
};

// The desktop: pictures go to $XDG_PICTURES_DIR, else ~/Pictures (a name already taken
// gets "-2", "-3" ... before its extension); sharing also asks the desktop to open the
// picture with xdg-open when a display ($DISPLAY or $WAYLAND_DISPLAY) exists.
class DesktopShareSheet final : public ShareSheet {
 public:
  explicit DesktopShareSheet(Environment environment) : environment_(std::move(environment)) {}

  Result<std::string> SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                   std::string_view text = {}) override;
  Result<std::string> SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) override;

  // The folder pictures are written to ("" when neither variable gives one).
  std::string PicturesFolder() const;

 private:
  Environment environment_;
};

// Tests: records every picture; nothing leaves the process.
class RecordingShareSheet final : public ShareSheet {
 public:
  struct Entry {
    enum class Kind { Share, Save };
    Kind kind = Kind::Share;
    std::vector<uint8_t> picture;
    std::string fileName;
    std::string text;
  };

  Result<std::string> SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                   std::string_view text = {}) override;
  Result<std::string> SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) override;

  const std::vector<Entry>& Entries() const { return entries_; }
  // The next calls fail with this text ("" succeeds again).
  void FailWith(std::string error) { failure_ = std::move(error); }

 private:
  std::vector<Entry> entries_;
  std::string failure_;
};

}  // namespace Terrace
