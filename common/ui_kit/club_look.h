// The club's look and name for one player: the club's document (club_document.h), read
// once per player before its first scene is built, and the style its palette gives. Every
// scene builder draws in ClubStyle(); a club without a palette, or with a colour that does
// not read, gets the neutral look (UiStyle's defaults). Lives in the player's registry.
#pragma once

#include <optional>
#include <string>

#include "common/documents/club_document.h"
#include "common/ui_kit/ui_builder.h"

namespace Terrace {

class Player;

struct ClubLook {
  ClubDocument document;  // as read; empty when the document could not be had
  UiStyle style;          // from the palette, or the neutral look
  bool read = false;      // the document was asked for (once per player)

  // The player's; ClubLook::Current() is the one of the player running the code.
  static ClubLook& Of(Player& player);
  static ClubLook& Current();
};

// The style a palette gives over the neutral look (colours left out stay neutral), or
// nothing with the first colour that does not read in `why` ("primary \"#12\"").
std::optional<UiStyle> StyleFromPalette(const ClubPalette& palette, std::string* why = nullptr);

// Takes the document as the player's club (its style from the palette, the neutral look
// with a log line when a colour does not read).
void UseClubDocument(Player& player, ClubDocument document);

// Reads the club's document from the content host (Settings::contentHost +
// kClubDocumentPath) into the player's ClubLook the first time it is called for the
// player; later calls do nothing. Blocking, a few seconds at most: the player calls it
// at start-up, before its first frame. A document that cannot be had leaves the name
// empty and the neutral look, with the line "Club document unreadable: ...".
void ReadClubDocument(Player& player);

// The current player's club style: what scene builders draw in.
const UiStyle& ClubStyle();

}  // namespace Terrace
