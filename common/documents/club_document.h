// The club's own document: its name (and its stadium's), as the scenes that name the club
// show it. One build serves many clubs, so no scene writes a club's name itself.
#pragma once

#include <string>
#include <string_view>

#include "common/documents/json.h"

namespace Terrace {

// On the content host, beside the club's pages.
inline constexpr std::string_view kClubDocumentPath = "/kzq/shared/club/club.json";

struct ClubDocument {
  std::string name;     // "CF Marisma"
  std::string stadium;  // "Estadio Las Salinas"
};
TERRACE_JSON_RECORD(ClubDocument, name, stadium)

}  // namespace Terrace
