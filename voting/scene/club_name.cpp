/*
 * Copies the club's name into a Text at Start, changing case byte by byte.
 */
#include "voting/scene/club_name.h"

#include <cctype>
#include <string>

#include "common/ui_kit/club_look.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/text.h"

namespace MotmSubmodule {

using namespace Terrace;

void ClubNameLabel::Start() {
  std::string name = ClubLook::Of(player()).document.name;
  if (name.empty()) return;
  // The cast matters because std::toupper needs a value an unsigned char can hold.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (Text* text = GetComponent<Text>()) text->text = name;
}

}  // namespace MotmSubmodule
