// The AR portal as its own parts see each other: weak handles to one scene's document
// holder, image downloader, portal controller, skydome and hotspot controller. The scene
// builder fills one when it builds the portal and hands it to each part (`parts`); a
// handle reads as empty when that part is missing or gone. It owns nothing.
//
// The parts form a ladder and calls only go down it: the document and the pictures, then
// the screens, then placement (PortalController, Skydome), then the hotspots, then the
// mediator, which drives them all. News goes up through the lower part's events (the
// document's ConfigReady, the controller's PlaneFound, the hotspots' HotspotClicked, a
// screen's Next), never by a lower part calling a higher one.
#pragma once

#include "engine/core/handle.h"
#include "portal/portal_config.h"

namespace ARPortalSubmodule {

class HotspotController;
class ImageDownloader;
class PortalController;
class Skydome;

struct PortalParts {
  Terrace::Weak<Config> config;
  Terrace::Weak<ImageDownloader> images;
  Terrace::Weak<PortalController> controller;
  Terrace::Weak<Skydome> skydome;
  Terrace::Weak<HotspotController> hotspots;

  // The scene's document (a default one before it arrived), or nullptr without a holder.
  const ConfigModel* Document() const {
    const Config* holder = config.Get();
    return holder ? &holder->Model() : nullptr;
  }
};

}  // namespace ARPortalSubmodule
