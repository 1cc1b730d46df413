// The player's fonts: the default family (DejaVu Sans regular and bold, from Debian's
// fonts-dejavu-core) loaded on first use, and any others a scene registers by name.
// A player service created by UiFonts::Of. When the default cannot be loaded it logs
// once and labels draw nothing.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/ui/font.h"

namespace Terrace {

class Player;

class UiFonts {
 public:
  static UiFonts& Of(Player& player);

  // DejaVu Sans from the font directory: $TERRACE_FONT_DIR, else the directory the build
  // was configured with (Debian's /usr/share/fonts/truetype/dejavu).
  std::shared_ptr<Font> Default();
  void SetDefault(std::shared_ptr<Font> font) { default_ = std::move(font), triedDefault_ = true; }

  void Register(const std::string& name, std::shared_ptr<Font> font) { named_[name] = std::move(font); }
  std::shared_ptr<Font> Find(const std::string& name) const;

  static std::string FontDirectory();

 private:
  std::shared_ptr<Font> default_;
  bool triedDefault_ = false;
  std::map<std::string, std::shared_ptr<Font>> named_;
};

}  // namespace Terrace
