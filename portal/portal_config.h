// The AR portal's remote document as plain records (keys spelled exactly like the
// fields) and its holder `ARPortalSubmodule::Config` (the shared document holder over
// ConfigModel: single instance, ConfigReady after each successful parse). The
// PortalMediator fetches and publishes it; the portal's components read it in their
// ConfigReady handlers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/config_holder.h"
#include "common/documents/global_section.h"
#include "common/documents/json.h"
#include "common/documents/multiple_screen_assets.h"

namespace ARPortalSubmodule {

using Terrace::Global;
using Terrace::MultipleScreenAssets;

// A logo or control: shown or not, its picture and the page it opens.
struct button {
  bool isActive = false;
  std::string url;
  std::string cta;
};
TERRACE_JSON_RECORD(button, isActive, url, cta)

// What a hotspot opens, read once from the document's "contentType" text ("image",
// "video", "website"); any other text, or none, is None: the hotspot opens nothing.
enum class HotspotKind { None, Image, Video, Website };
TERRACE_JSON_ENUM(HotspotKind, {HotspotKind::Image, "image"}, {HotspotKind::Video, "video"},
                  {HotspotKind::Website, "website"})

// A hotspot on the 360 picture: a square of half-width hotspotTreshold around (u, v).
struct hotspotComponent {
  float u = 0;
  float v = 0;
  HotspotKind contentType = HotspotKind::None;
  std::string imageURL;
  std::string websiteURL;
  std::string videoURL;
  std::string scale;        // vector text "x,y,z"; "" keeps the panel's own scale
  bool operator==(const hotspotComponent&) const = default;
};
TERRACE_JSON_RECORD(hotspotComponent, u, v, contentType, imageURL, websiteURL, videoURL, scale)

// What the shared photo carries: the club's crest and a banner with its name over the
// photo's foot, and the text that goes with it. Not waited for by the loading screen.
struct share {
  std::string text;
  std::string crest;   // URL of the crest picture (with transparency)
  std::string banner;  // URL of the banner picture, as wide as the photo
};
TERRACE_JSON_RECORD(share, text, crest, banner)

struct portal {
  int totalNumberOfImages = 0;
  float portalOffset = 0;             // carried, never read
  float hexParentScale = 0;           // carried, never read
  std::string hexParentScaleVector;   // carried, never read
  std::string hexParentRotationVector;
  std::string hexParentPosition;
  float hexParentAnimTime = 0;
  std::string skydomeScale;           // vector text
  std::string skydomeRotation;        // vector text, Euler degrees
  std::string mediaSavedText;
  std::string skydomeImage;
  std::string skydomeVideo;
  bool isSkydomeVideo = false;
  std::string headline;
  std::string hintScreenVideo;
  std::string generate;
  std::string capture;
  std::string walkThroughText;
  std::string portalAnim;
  std::string portalDoorTex;
  button sponsor;
  button bookATour;
  MultipleScreenAssets splash;
  MultipleScreenAssets instructions;
  bool isHotSpots = false;
  float hotspotTreshold = 0;
  std::vector<hotspotComponent> hotspots;
  ARPortalSubmodule::share share;
};
TERRACE_JSON_RECORD(portal, totalNumberOfImages, portalOffset, hexParentScale, hexParentScaleVector,
                    hexParentRotationVector, hexParentPosition, hexParentAnimTime, skydomeScale, skydomeRotation,
                    mediaSavedText, skydomeImage, skydomeVideo, isSkydomeVideo, headline, hintScreenVideo, generate,
                    capture, walkThroughText, portalAnim, portalDoorTex, sponsor, bookATour, splash, instructions,
                    isHotSpots, hotspotTreshold, hotspots, share)

struct ConfigModel {
  Global global;
  ARPortalSubmodule::portal portal;
};
TERRACE_JSON_RECORD(ConfigModel, global, portal)

// `ARPortalSubmodule.Config`: the scene's document holder (first one created is Instance()).
using Config = Terrace::ConfigHolder<ConfigModel>;

}  // namespace ARPortalSubmodule
