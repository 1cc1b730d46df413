/*
 * Finds or creates the player's font service and loads the default family on first request. Named
 * fonts are looked up apart from it, and an unknown name gives null rather than the default.
 */
#include "engine/ui/ui_fonts.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/player.h"

#ifndef TERRACE_FONT_DIR
#define TERRACE_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace Terrace {

UiFonts& UiFonts::Of(Player& player) {
  if (auto* f = player.services().Find<UiFonts>()) return *f;
  return player.services().Provide(std::make_shared<UiFonts>());
}

std::string UiFonts::FontDirectory() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("TERRACE_FONT_DIR"); dir && *dir) return dir;
  return TERRACE_FONT_DIR;
}

std::shared_ptr<Font> UiFonts::Default() {
  if (!triedDefault_) {
    // Set before loading, so a failure is neither retried nor logged again on later calls.
    triedDefault_ = true;
    const std::string dir = FontDirectory();
    auto font = Font::Load(dir + "/DejaVuSans.ttf", dir + "/DejaVuSans-Bold.ttf");
    if (font) {
      default_ = std::move(font).Value();
    } else {
      Log::Error("Default font not loaded: " + font.ErrorText());
    }
  }
  return default_;
}

std::shared_ptr<Font> UiFonts::Find(const std::string& name) const {
  auto it = named_.find(name);
  return it == named_.end() ? nullptr : it->second;
}

}  // namespace Terrace
