// SceneDispatcher::GetLocaleCode: the device locale through the host's java.util.Locale.
#include <string>

#include "engine/core/log.h"
#include "host/host_bridge_access.h"
#include "host/scene_dispatcher.h"

namespace Terrace {

namespace {

// Each step that fails ends in "en_US", so the caller gets a usable code even when no host is
// attached.
std::string AskLocale(HostBridge& bridge) {
  auto locale = bridge.CallStatic(kLocaleClass, "getDefault");
  if (!locale) {
    if (locale.ErrorText().find("ClassNotFoundException") != std::string::npos) Log::Info("cls null");
    return "en_US";
  }
  const HostObjectRef* object = locale.Value().AsObject();
  if (!object || object->IsNull()) {
    Log::Info("locale null");
    return "en_US";
  }
  auto language = bridge.Call(*object, "getLanguage");
  auto country = bridge.Call(*object, "getCountry");
  if (!language || !country || !language.Value().AsString() || !country.Value().AsString()) return "en_US";
  // Language "fr" and country "CA" give "fr_CA"; an empty country gives "fr_", which still yields
  // "fr" when cut at the underscore.
  std::string code = *language.Value().AsString() + "_" + *country.Value().AsString();
  Log::Info("Android lang: " + code);
  return code;
}

}  // namespace

// BridgeOf supplies a detached bridge if the player has none, and its failed call leads to the
// fallback code.
std::string SceneDispatcher::GetLocaleCode(Player& player) {
  std::string code = AskLocale(BridgeOf(player));
  Log::Info("Locale: " + code);
  return code;
}

}  // namespace Terrace
