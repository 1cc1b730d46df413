/*
 * Copies text to the player's clipboard service and reads it back, looking the service up on each
 * call; without one, writing logs a warning and reading gives an empty string.
 */
#include "voting/screens/editor_board.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "platform/clipboard.h"

using namespace Terrace;

void EditorBoard::SetText(std::string_view str) {
  auto* clipboard = player().services().Find<Clipboard>();
  if (!clipboard) {
    Log::Warning("no clipboard: the text is not copied");
    return;
  }
  if (auto set = clipboard->SetText(str); !set) Log::Warning("the text is not copied: " + set.ErrorText());
}

std::string EditorBoard::GetText() const {
  const auto* clipboard = player().services().Find<Clipboard>();
  return clipboard ? clipboard->GetText() : std::string();
}
