// `EditorBoard`: puts a text on the system clipboard and reads the clipboard's text, for
// the entry screen's fields. It holds nothing: the clipboard is the player's Clipboard
// service (platform/clipboard.h). A scene component.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"

class EditorBoard final : public Terrace::Component {
 public:
  // Puts `str` on the clipboard; a clipboard that refuses it is logged.
  void SetText(std::string_view str);
  // The clipboard's text; "" when it holds none or the player has no clipboard.
  std::string GetText() const;
};
