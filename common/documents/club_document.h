// The club's own document: its name (and its stadium's), as the scenes that name the club
// show it, and its colours, which every scene is drawn in. One build serves many clubs, so
// no scene writes a club's name or colours itself. The player reads it once (ClubLook).
#pragma once

#include <string>
#include <string_view>

#include "common/documents/json.h"

namespace Terrace {

// On the content host, beside the club's pages.
inline constexpr std::string_view kClubDocumentPath = "/kzq/shared/club/club.json";

// The club's colours as HTML colours ("#0B4F57"); a colour left out keeps the neutral
// look's, and a colour that does not read makes the whole palette fall back to it.
struct ClubPalette {
  std::string primary;        // the club's main colour: headers, gradients' tops
  std::string secondary;      // its accent: titles, filled buttons, highlights
  std::string background;     // behind everything, gradients' feet
  std::string surface;        // cards and fields
  std::string text;           // text on the background
  std::string textOnSurface;  // text on surface and accent
  std::string muted;          // captions, hints
};
TERRACE_JSON_RECORD(ClubPalette, primary, secondary, background, surface, text, textOnSurface, muted)

struct ClubDocument {
  std::string name;     // as the club calls itself, e.g. "Racing Albufera"
  std::string stadium;  // "Estadio Las Salinas"
  ClubPalette palette;
};
TERRACE_JSON_RECORD(ClubDocument, name, stadium, palette)

}  // namespace Terrace
