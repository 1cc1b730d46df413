/*
 * Runs the top bar from three inputs: the controller's events set the front screen and the score,
 * the stored locale picks the title, and the voting document supplies the sponsor pictures and the
 * bar's height. Awake subscribes to the controller's events, and Start then draws the first state
 * and waits for ConfigReady. The icons are redrawn from currentScreen each time, so that field is
 * the one piece of state behind the menu's look.
 */
#include "voting/screens/headline_area.h"

#include <cmath>

#include <fmt/format.h>

#include "common/documents/languages.h"
#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "voting/screens/language_manager.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

// Round half to even, as the ratio's reference rounding does.
double RoundEven(double value) { return std::nearbyint(value); }

// Far beyond any real screen: the ratio is exact once i reaches the reduced height.
constexpr int kMostHeight = 100000;

// An icon the scene did not bind is skipped, so a bar with fewer menu entries still works.
void Look(const Weak<Image>& icon, const std::shared_ptr<Sprite>& sprite) {
  if (Image* image = icon.Get()) image->sprite = sprite;
}

}  // namespace

ScreenRatio HeadlineArea::AspectRatio(int width, int height) {
  // The 0 : 0 result is what the caller's ratio.height > 0 test catches before it divides.
  if (width <= 0 || height <= 0) return {};
  const float r = static_cast<float>(width) / static_cast<float>(height);
  for (int i = 1; i <= kMostHeight; ++i) {
    // Two decimals give a tolerance of about 0.005. 1080 x 1920 has r = 0.5625, and i = 16 is the
    // first to give a whole number, 9. 1125 x 2436 is not exact, but i = 13 gives 6.0037, which
    // rounds to 6.00, so the result is 6 : 13.
    const double scaled = static_cast<double>(r * static_cast<float>(i));
    const double twoDecimals = RoundEven(scaled * 100.0) / 100.0;
    if (twoDecimals == RoundEven(scaled)) return {static_cast<float>(twoDecimals), i};
  }
  return {static_cast<float>(width), height};
}

const char* HeadlineArea::TitleFor(const std::string& locale) {
  static const Terrace::Languages::PerLanguage<const char*> kTitles{
      {"es", kSpanishTitle}, {"en", kEnglishTitle}, {"ca", "JUGADOR DEL PARTIT"}, {"eu", "PARTIDAKO JOKALARIA"}};
  return locale.empty() ? nullptr : kTitles.For(locale);
}

void HeadlineArea::Awake() {
  GameScreen::Awake();
  Keep(SetCurrentScreen.Subscribe([this](MotmScreen screen) { OnSetCurrentScreen(screen); }));
  Keep(SetUserModel.Subscribe([this](const UserModel& model) { OnSetUserModel(model); }));
}

void HeadlineArea::Start() {
  // Read with an empty default, so an unset locale stays distinguishable and TitleFor answers
  // nullptr. A missing preference store takes the same path.
  const auto* prefs = player().services().Find<PreferenceStore>();
  const std::string locale = prefs ? PrefKeys::feature_locale.Read(*prefs, "") : std::string();
  if (const char* text = TitleFor(locale))
    if (Text* t = title.Get()) t->text = text;
  CloseMenuAtOnce();
  // Lights the icon for AllResult, or for a screen the controller has already announced, since
  // Awake subscribed earlier.
  SetHeadlineView();
  if (Config* config = Config::Instance()) Keep(config->ConfigReady.Subscribe([this] { OnConfigReady(); }));
}

void HeadlineArea::OnConfigReady() {
  Log::Info("Downloading Headline Images");
  const HeadlineAreaUI& ui = Config::Instance()->Model().motm.headlineArea;
  ImageDownloader* downloader = ImageDownloader::Instance();
  // The pairs point at the URLs inside the document rather than copying them. The download is
  // started even when the bar has no slot for the picture.
  for (auto [slot, url] : {std::pair{sponsorBg_.Get(), &ui.sponsorbar}, std::pair{sponsorTitleBar_.Get(), &ui.sponsorbarLogo}}) {
    if (slot) slot->SetImageURL(*url);
    if (downloader) StartCoroutine(downloader->GetTexture2DFromURL(*url));
  }
  const Screen& screen = player().screen();
  const ScreenRatio ratio = AspectRatio(screen.width, screen.height);
  Log::Info(fmt::format("Aspect Ratio: {}:{}", ratio.width, ratio.height));
  // A screen at least twice as tall as it is wide puts the bar at its configured height.
  if (ratio.height > 0 && ratio.width / static_cast<float>(ratio.height) <= 0.5f) {
    if (RectTransform* rect = GetComponent<RectTransform>()) {
      // Through the rectangle, which keeps the Transform in step with its parent: the
      // anchored position read first brings the local position up to date.
      const Vector2 anchored = rect->AnchoredPosition();
      // Moving the anchored y by the gap between the wanted and the current local y moves the
      // local y by the same amount. With anchored y -40, local y 900 and positionY 850, the
      // anchored y becomes -90 and the local y 850.
      const float localY = transform().LocalPosition().y;
      rect->SetAnchoredPosition({anchored.x, anchored.y + ui.positionY - localY});
    } else {
      Vector3 position = transform().LocalPosition();
      position.y = ui.positionY;
      transform().SetLocalPosition(position);
    }
  }
}


void HeadlineArea::OnSetCurrentScreen(MotmScreen screen) {
  currentScreen = screen;
  SetHeadlineView();
}

void HeadlineArea::SetAllMenuButtonInactive() {
  Look(allResults, allresultsInActive);
  Look(predict, predictInActive);
  Look(leaderboad, leaderboardInActive);
  Look(rewards, rewardsInActive);
}

void HeadlineArea::SetHeadlineView() {
  // All four icons are dimmed first, so at most one is lit afterwards; a screen without a case
  // below leaves them all dim.
  SetAllMenuButtonInactive();
  switch (currentScreen) {
    // The instruction page has no menu entry of its own and lights the all-results icon.
    case MotmScreen::Instruction:
    case MotmScreen::AllResult: Look(allResults, allresultsActive); break;
    case MotmScreen::Voting: Look(predict, predictActive); break;
    case MotmScreen::Leaderboard: Look(leaderboad, leaderboardActive); break;
    case MotmScreen::Rewards: Look(rewards, rewardsActive); break;
  }
}

void HeadlineArea::OnSetUserModel(const UserModel& model) {
  // Both lists are checked, outer one first, because front() on an empty list is undefined.
  if (model.scores.empty() || model.scores.front().users.empty()) return;
  if (Text* t = score.Get()) t->text = std::to_string(model.scores.front().users.front().score.score);
}

}  // namespace MotmSubmodule
