/*
 * Carries host calls and notices between C++ and a JavaScript object on the page, as text lines
 * copied through the wasm heap. Attached() looks the object up and stores it on Module; Exchange()
 * and Poll() read only that stored reference, so until Attached() has found a host, calls fail and
 * no notices arrive. Lines returned by JavaScript are malloc'ed there and freed here through
 * Owned().
 */
#include "platform/host_bridge/web_host_bridge.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host_bridge/host_wire.h"

namespace Terrace {

namespace {

// clang-format off
EM_JS(int, TerraceHostPresent, (), {
  const host = window.terraceHost || (window.parent !== window && (() => {
    try { return window.parent.terraceHost; } catch (e) { return undefined; }
  })());
  Module.terraceHostObject = host;
  return host && typeof host.exchange === "function" ? 1 : 0;
});

// The answer line, malloc'ed (the caller frees it), or null when no host answers.
EM_JS(char*, TerraceHostExchange, (const char* line), {
  const host = Module.terraceHostObject;
  if (!host) return 0;
  let answer;
  try { answer = host.exchange(UTF8ToString(line)); } catch (e) { return 0; }
  if (typeof answer !== "string") return 0;
  const size = lengthBytesUTF8(answer) + 1;
  const out = _malloc(size);
  stringToUTF8(answer, out, size);
  return out;
});

// Takes the oldest notice off the page's own array, so each is delivered once; null means none is
// left.
EM_JS(char*, TerraceHostNextNotice, (), {
  const host = Module.terraceHostObject;
  if (!host || !Array.isArray(host.notices) || host.notices.length === 0) return 0;
  const line = String(host.notices.shift());
  const size = lengthBytesUTF8(line) + 1;
  const out = _malloc(size);
  stringToUTF8(line, out, size);
  return out;
});
// clang-format on

std::unique_ptr<char, decltype(&std::free)> Owned(char* text) { return {text, &std::free}; }

}  // namespace

bool WebHostBridge::Attached() const { return TerraceHostPresent() != 0; }

Result<HostValue> WebHostBridge::Exchange(const HostRequest& request) {
  const int64_t id = nextId_++;
  auto answer = Owned(TerraceHostExchange(EncodeHostRequest(id, request).c_str()));
  // Null also covers an exchange() that threw or returned something other than a string.
  if (!answer) return Error{"java.lang.ClassNotFoundException: " + request.className + " (no host app answers)"};
  auto message = DecodeHostMessage(answer.get());
  // The id must match this request: if the first call sends 1, an answer carrying 2 is refused.
  if (!message || message.Value().kind != HostMessageKind::Response || message.Value().id != id)
    return Error{"java.lang.IllegalStateException: the host app answered out of turn"};
  if (!message.Value().value) return Error{message.Value().error};
  return *message.Value().value;
}

std::vector<HostNotice> WebHostBridge::Poll() {
  std::vector<HostNotice> notices;
  // Drains the list until null; a line that doesn't decode as a notice is dropped, and the loop
  // goes on.
  while (auto line = Owned(TerraceHostNextNotice())) {
    auto message = DecodeHostMessage(line.get());
    if (message && message.Value().kind == HostMessageKind::Notice)
      notices.push_back(HostNoticeFromName(message.Value().notice));
  }
  return notices;
}

}  // namespace Terrace
