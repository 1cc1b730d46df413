/*
 * Downloads a JSON document, turns its palette text into colours and keeps both in one ClubLook
 * per player. ReadClubDocument hands what it parsed to UseClubDocument, which gets the style from
 * StyleFromPalette and stores the two together. Both set the read flag, so a document given
 * through UseClubDocument first makes a later ReadClubDocument return without a request.
 */
#include "common/ui_kit/club_look.h"

#include <utility>

#include "common/ui_kit/html_color.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/player_state.h"
#include "platform/http/http_client.h"
#include "platform/settings.h"

namespace Terrace {

namespace {
// Declared but never defined: it serves only as a type that picks out the registry entry, so Of
// and Current must both use it to reach the same ClubLook.
struct ClubLookKey;

// Long enough for a slow phone network, short enough that a dead host only delays the start.
constexpr double kReadTimeoutSeconds = 4;
constexpr double kConnectTimeoutSeconds = 2;
}  // namespace

ClubLook& ClubLook::Of(Player& player) { return player.state().Get<ClubLookKey, ClubLook>(); }
ClubLook& ClubLook::Current() { return PlayerLocal<ClubLookKey, ClubLook>(); }

std::optional<UiStyle> StyleFromPalette(const ClubPalette& palette, std::string* why) {
  UiStyle style;
  // Paired by index with kNames below: entry 5 is textOnSurface in both. A new colour goes at the
  // same position in each, or the reported name is wrong.
  const std::pair<const std::string*, Vector4*> colours[] = {
      {&palette.primary, &style.primary},       {&palette.secondary, &style.secondary},
      {&palette.background, &style.background}, {&palette.surface, &style.surface},
      {&palette.text, &style.text},             {&palette.textOnSurface, &style.textOnSurface},
      {&palette.muted, &style.muted}};
  constexpr const char* kNames[] = {"primary", "secondary", "background", "surface", "text", "textOnSurface", "muted"};
  for (std::size_t i = 0; i < std::size(colours); ++i) {
    const std::string& text = *colours[i].first;
    if (text.empty()) continue;  // left out: the neutral look's
    const std::optional<Vector4> colour = ParseHtmlColor(text);
    if (!colour) {
      if (why) *why = std::string(kNames[i]) + " \"" + text + "\"";
      // One bad colour drops the whole style, including colours already read, so a caller never
      // gets a half-applied palette.
      return std::nullopt;
    }
    *colours[i].second = *colour;
  }
  return style;
}

void UseClubDocument(Player& player, ClubDocument document) {
  ClubLook& look = ClubLook::Of(player);
  look.read = true;
  std::string why;
  if (std::optional<UiStyle> style = StyleFromPalette(document.palette, &why)) {
    look.style = *style;
  } else {
    Log::Info("Club palette unreadable, the neutral look instead: " + why);
    look.style = UiStyle{};
  }
  // Moved last, because the palette is read from the document above.
  look.document = std::move(document);
}

void ReadClubDocument(Player& player) {
  ClubLook& look = ClubLook::Of(player);
  if (look.read) return;
  // Set before the checks and the request, so a missing service or a failed download also uses up
  // the single try.
  look.read = true;
  auto* http = player.services().Find<HttpClient>();
  const auto* settings = player.services().Find<Settings>();
  // Where nothing may wait (a browser page) the page fetched the document before the start.
  if (!http || !settings || !http->CanBlock()) return;
  const std::string url = settings->contentHost + std::string(kClubDocumentPath);
  HttpRequest request = HttpRequest::Get(url).Timeout(kReadTimeoutSeconds);
  request.connectTimeoutSeconds = kConnectTimeoutSeconds;
  const Result<HttpResponse> response = http->SendBlocking(std::move(request));
  std::optional<ClubDocument> club;
  if (!HttpFailed(response)) club = Json::Parse<ClubDocument>(response.Value().body);
  if (!club || club->name.empty()) {
    Log::Info("Club document unreadable: " + (HttpFailed(response) ? HttpFailureText(response) : std::string("no name")) +
              " - " + url);
    // A palette is still the club's even when the name is missing.
    if (club) UseClubDocument(player, std::move(*club));
    return;
  }
  UseClubDocument(player, std::move(*club));
}

const UiStyle& ClubStyle() { return ClubLook::Current().style; }

}  // namespace Terrace
