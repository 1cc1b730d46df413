// The system clipboard's text: put a text on it and read it back. An interface with an
// SDL form (the desktop's clipboard; it starts SDL's video subsystem and holds it while
// it lives) and an in-memory form for tests and headless runs. The player provides one
// as a service; EditorBoard reaches it there.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace Terrace {

class Clipboard {
 public:
  // What another program may have left on the clipboard is read no further than this
  // (64 KiB): a pasted name or address is a few dozen bytes.
  static constexpr std::size_t kMaxTextBytes = 64 * 1024;

  virtual ~Clipboard() = default;
  virtual Status SetText(std::string_view text) = 0;
  // The clipboard's text ("" when it holds none), at most kMaxTextBytes, cut at a
  // character boundary.
  virtual std::string GetText() const = 0;
};

// `text` cut to at most `maxBytes`, never inside a UTF-8 character.
std::string BoundClipboardText(std::string_view text, std::size_t maxBytes = Clipboard::kMaxTextBytes);

// Tests and headless runs: a clipboard of the player's own.
class MemoryClipboard final : public Clipboard {
 public:
  Status SetText(std::string_view text) override;
  std::string GetText() const override;

 private:
  std::string text_;
};

// The desktop's clipboard through SDL (SDL_SetClipboardText / SDL_GetClipboardText).
class SdlClipboard final : public Clipboard {
 public:
  // An error when SDL's video subsystem cannot start (no display and no driver for one).
  static Result<std::shared_ptr<SdlClipboard>> Create();
  ~SdlClipboard() override;
  SdlClipboard(const SdlClipboard&) = delete;
  SdlClipboard& operator=(const SdlClipboard&) = delete;

  Status SetText(std::string_view text) override;
  std::string GetText() const override;

 private:
  SdlClipboard() = default;
};

}  // namespace Terrace
