// A feature's document holder: the single scene component (first one created is
// Instance()) that keeps the feature's parsed document and raises ConfigReady after each
// successful parse. It does not fetch anything; the feature's fetcher hands it the text.
// Readers subscribe at start and read Model() in their handler. Owned by the scene.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "common/documents/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"

namespace Terrace {

template <class Document>
class ConfigHolder final : public Component, public SingleInstance<ConfigHolder<Document>> {
 public:
  // The parsed document; empty until the first successful parse, replaced wholesale by
  // each later one.
  std::optional<Document> ConfigModel;
  // Raised after each successful parse, with ConfigModel set.
  Event<> ConfigReady;

  // The document, or a default one before it arrived (readers never see a null).
  const Document& Model() const {
    static const Document empty{};
    return ConfigModel ? *ConfigModel : empty;
  }

  // The whole document, or nothing when the text is not a JSON object.
  static std::optional<Document> Parse(std::string_view text) { return Json::Parse<Document>(text); }

  // Keeps the document, lets `beforeReady` see it (the feature's device-cache check runs
  // there, before any reader starts a download), then raises ConfigReady.
  template <class BeforeReady>
  void Publish(Document document, BeforeReady&& beforeReady) {
    ConfigModel = std::move(document);
    std::forward<BeforeReady>(beforeReady)(*ConfigModel);
    ConfigReady.Raise();
  }
  void Publish(Document document) {
    Publish(std::move(document), [](const Document&) {});
  }

  // Parse, then Publish; false (and the held document unchanged, nothing raised) when
  // the text gives no document.
  template <class BeforeReady>
  bool PublishText(std::string_view text, BeforeReady&& beforeReady) {
    auto document = Parse(text);
    if (!document) return false;
    Publish(std::move(*document), std::forward<BeforeReady>(beforeReady));
    return true;
  }
  bool PublishText(std::string_view text) {
    return PublishText(text, [](const Document&) {});
  }
};

}  // namespace Terrace
