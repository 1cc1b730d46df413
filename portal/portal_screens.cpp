/*
 * Screens are shown and hidden through the alpha and tap flags of their canvas group, so a hidden
 * screen's coroutines and subscriptions keep running. Awake ties ShowScreen and HideScreen to the
 * handlers, and raising either before that changes nothing. The loading screen swaps its texts for
 * a problem message, onboarding goes from splash to instructions to Next, and the hint cycles its
 * sprites. Parts are held weakly and asked for again after each wait.
 */
#include "portal/portal_screens.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "portal/portal_config.h"
#include "portal/portal_texts.h"
#include "portal/portal_images.h"

namespace ARPortalSubmodule {

using Terrace::Log::Info;

namespace {
constexpr const char* kNoCanvasGroup = "<color=yellow>Screen does not have canvasgroup</color>";
}

// ---- GameScreen ---------------------------------------------------------------------

void GameScreen::Awake() {
  if (auto* group = GetComponent<Terrace::CanvasGroup>())
    screenCG = group;
  else
    Info(kNoCanvasGroup);
  show_ = ShowScreen.Subscribe([this] { OnShowScreen(); });
  hide_ = HideScreen.Subscribe([this] { OnHideScreen(); });
}

// Looks the group up again, so one added after Awake is found. Without a group the completion
// event is still raised.
void GameScreen::OnShowScreen() {
  if (auto* group = GetComponent<Terrace::CanvasGroup>())
    screenCG = group;
  else
    Info(kNoCanvasGroup);
  Terrace::CanvasGroup* group = screenCG.Get();
  if (group) group->alpha = 1;
  // Raised between the two steps: a handler already sees Shown() as true, but the group's tap
  // flags are not yet set.
  ShowScreenComplete.Raise();
  if (group) {
    group->interactable = true;
    group->blocksRaycasts = true;
  }
}

void GameScreen::OnHideScreen() {
  Terrace::CanvasGroup* group = screenCG.Get();
  if (group) group->alpha = 0;
  HideScreenComplete.Raise();
  if (group) {
    group->interactable = false;
    group->blocksRaycasts = false;
  }
}

bool GameScreen::Shown() const {
  const Terrace::CanvasGroup* group = screenCG.Get();
  return group && group->alpha > 0;
}

// ---- LoadingScreen ------------------------------------------------------------------

void LoadingScreen::Start() {
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  const PortalTexts& texts = TextsFor(prefs ? Terrace::PrefKeys::feature_locale.Read(*prefs)
                                            : std::string(Terrace::PrefKeys::feature_locale.fallback));
  if (auto* text = loading.Get()) text->text = std::string(texts.loading);
  if (auto* text = internetWarning.Get()) text->text = std::string(texts.slowInternet);
  // The slow connection warning comes only if loading is still free of a problem after four
  // seconds.
  Invoke(&LoadingScreen::ShowInternetWarningMessage, 4);
}

void LoadingScreen::ShowInternetWarningMessage() {
  if (ShowsProblem()) return;  // the problem's own message says what is wrong
  StartCoroutine(FadeWarning());
}

void LoadingScreen::ShowProblem(const std::string& message) {
  // A fade still running would raise the warning's alpha again after it is cleared below.
  StopAllCoroutines();
  if (auto* text = internetWarning.Get()) text->color.w = 0;
  if (auto* text = loading.Get()) text->gameObject().SetActive(false);
  if (auto* text = problem.Get()) {
    text->text = message;
    text->gameObject().SetActive(true);
  }
  if (auto* controls = problemControls.Get()) controls->SetActive(true);
}

// The warning's alpha is left as it is, so after a problem it stays clear unless its delayed call
// is still to come.
void LoadingScreen::HideProblem() {
  if (auto* text = problem.Get()) text->gameObject().SetActive(false);
  if (auto* controls = problemControls.Get()) controls->SetActive(false);
  if (auto* text = loading.Get()) text->gameObject().SetActive(true);
}

// The problem text's own active flag is the only record of this state, so without that label the
// answer is false.
bool LoadingScreen::ShowsProblem() const {
  const Terrace::Text* text = problem.Get();
  return text && text->gameObject().ActiveSelf();
}

Terrace::Task LoadingScreen::FadeWarning() {
  Terrace::Text* text = internetWarning.Get();
  if (!text) co_return;
  const float from = text->color.w;
  for (float t = 0; t < 0.5f;) {
    co_await Terrace::NextFrame{};
    t += time().deltaTime;
    // Half a second from the current alpha to 1: starting at 0, t = 0.25 gives 0.5. The cap holds
    // the last step at 1 when a long frame overshoots.
    if (Terrace::Text* label = internetWarning.Get()) label->color.w = from + (1 - from) * std::min(1.0f, t / 0.5f);
  }
}

// ---- OnboardingScreen ---------------------------------------------------------------

void OnboardingScreen::Start() {
  // Needs parts filled before Start; without a document holder nothing is subscribed and the slots
  // get no address here.
  if (Config* config = parts.config.Get()) {
    configReady_ = config->ConfigReady.Subscribe([this] {
      const ConfigModel* document = parts.Document();
      if (!document) return;
      const auto& p = document->portal;
      if (auto* s = splash.Get()) s->SetImageURL(p.splash.parentUrl);
      if (auto* s = instructions.Get()) s->SetImageURL(p.instructions.parentUrl);
    });
  }
}

// Takes only a picture the downloader already has; otherwise the image keeps its texture.
void OnboardingScreen::OnImageDownloadingDone(Terrace::RawImage& rawImage, const std::string& url) {
  if (const ImageDownloader* downloader = parts.images.Get())
    if (auto texture = downloader->Find(url)) rawImage.texture = std::move(texture);
}

void OnboardingScreen::HideSplash() { Invoke(&OnboardingScreen::DoHideSplash, 3); }

void OnboardingScreen::DoHideSplash() {
  // The fade runs on by itself; without instructions the onboarding ends as it starts.
  StartCoroutine(FadeSplash());
  const ConfigModel* document = parts.Document();
  if (!document || !document->portal.instructions.isActive) OnClickNext();
}

Terrace::Task OnboardingScreen::FadeSplash() {
  if (ServerLoadImage* s = splash.Get()) {
    if (auto* raw = s->GetComponent<Terrace::RawImage>()) {
      // Turned off before the first wait, so taps reach the next button under the splash while it
      // is still fading.
      raw->raycastTarget = false;
      const float from = raw->color.w;
      for (float t = 0; t < 0.25f;) {
        co_await Terrace::NextFrame{};
        t += time().deltaTime;
        if (ServerLoadImage* again = splash.Get())
          if (auto* r = again->GetComponent<Terrace::RawImage>()) r->color.w = from * (1 - std::min(1.0f, t / 0.25f));
      }
    }
  }
}

void OnboardingScreen::OnClickNext() {
  Info("[OnboardingScreen] OnClickNext");
  // Hidden first, so whoever handles Next finds this screen already out of the way.
  HideScreen.Raise();
  Next.Raise();
}

// ---- HintScreen ---------------------------------------------------------------------

void HintScreen::StartAnimation() {
  // Ends an earlier run first, or two loops would write to the same icon.
  StopAnimation();
  running_ = StartCoroutine(DoAnimation());
  hasRunning_ = true;
}

void HintScreen::StopAnimation() {
  if (hasRunning_) StopCoroutine(running_);
  hasRunning_ = false;
}

Terrace::Task HintScreen::DoAnimation() {
  // With no sprites the loop below would never reach a wait and would hang the frame.
  if (sprites.empty()) co_return;
  for (;;) {
    for (const auto& sprite : sprites) {
      if (auto* image = icon.Get()) image->sprite = sprite;
      // Ten sprites a second: a set of 12 repeats every 1.2 seconds, until StopAnimation.
      co_await Terrace::WaitForSeconds{0.1f};
    }
  }
}

}  // namespace ARPortalSubmodule
