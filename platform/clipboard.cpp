#include "platform/clipboard.h"

#include <SDL.h>

namespace Terrace {

std::string BoundClipboardText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Back over continuation bytes (10xxxxxx) to the start of the character that straddles the cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

Status MemoryClipboard::SetText(std::string_view text) {
  text_.assign(text);
  return {};
}

std::string MemoryClipboard::GetText() const { return BoundClipboardText(text_); }

Result<std::shared_ptr<SdlClipboard>> SdlClipboard::Create() {
  // SDL counts the subsystem's users, so the window's own start and stop leave it up.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error{std::string("SDL video: ") + SDL_GetError()};
  return std::shared_ptr<SdlClipboard>(new SdlClipboard());
}

SdlClipboard::~SdlClipboard() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

Status SdlClipboard::SetText(std::string_view text) {
  const std::string copy(text);  // SDL takes a NUL-terminated string
  if (SDL_SetClipboardText(copy.c_str()) != 0) return Error{std::string("clipboard: ") + SDL_GetError()};
  return {};
}

std::string SdlClipboard::GetText() const {
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string bounded = BoundClipboardText(text);
  SDL_free(text);
  return bounded;
}

}  // namespace Terrace
