/*
 * Shows prize pictures and opens their web pages. Both views receive a model through an event,
 * keep it, point their image slots at its picture URLs and start the downloads; a later click
 * opens the page address from the kept model. The rewards screen also follows ShowPrizes on each
 * physics step, while the popup fades in and out when its show and hide methods are called.
 */
#include "voting/screens/rewards.h"

#include <chrono>
#include <ctime>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/raw_image.h"
#include "platform/browser.h"
#include "voting/data/data_dispatcher.h"
#include "voting/screens/language_manager.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

// Does nothing without a browser service; a failed open is only logged, so the callers get no
// result.
void OpenPage(Player& player, const std::string& url) {
  auto* browser = player.services().Find<BrowserService>();
  if (!browser) return;
  if (Status opened = browser->OpenURL(url); !opened) Log::Warning("Open URL: " + opened.ErrorText());
}

// Points a slot at a URL (shown at once when cached) and fetches it in the voting cache.
void PointAndFetch(ServerLoadImage& slot, const std::string& url) {
  slot.SetImageURL(url);
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    slot.StartCoroutine(downloader->GetTexture2DFromURL(url));
}

std::string LocalDate() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r writes to the caller's own struct, not to the shared buffer that localtime uses.
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

void RewardsScreen::Start() {
  // Taken once, so the value does not move on when the app runs past midnight.
  dateToday = LocalDate();
  Keep(SetRewardsModel.Subscribe([this](const RewardsDataModel& model) { OnSetRewardsModel(model); }));
}

void RewardsScreen::FixedUpdate() {
  // The state is compared first, so SetActive is called only when a slot differs from ShowPrizes
  // and not on each step.
  for (const auto* slot : {&grandPrize, &regularPrize})
    if (ServerLoadImage* s = slot->Get(); s && s->gameObject().ActiveSelf() != ShowPrizes)
      s->gameObject().SetActive(ShowPrizes);
}

void RewardsScreen::OnSetRewardsModel(const RewardsDataModel& model) {
  currentModel = model;
  if (ServerLoadImage* s = grandPrize.Get()) PointAndFetch(*s, model.GrandPrize);
  if (ServerLoadImage* s = regularPrize.Get()) PointAndFetch(*s, model.RegularPrize);
}

void RewardsScreen::OnClickGrandPrize() { OpenPage(player(), currentModel.grandPrizeUrl); }
void RewardsScreen::OnClickRegularPrize() { OpenPage(player(), currentModel.regularPrizeUrl); }

void PrizePopupView::Start() {
  if (Config* config = Config::Instance()) {
    Keep(config->ConfigReady.Subscribe([this] {
      const Config* c = Config::Instance();
      const LanguageManager* languages = LanguageManager::Instance();
      // Without a language manager the lookup below gets an empty code.
      const std::string code = languages ? languages->Code() : std::string();
      if (Text* t = title.Get()) t->text = LanguageManager::AppStringsFor(c->Model(), code).prizeTitleText;
    }));
  }
  if (DataDispatcher* dispatcher = DataDispatcher::Instance()) {
    Keep(dispatcher->UserPrizesModelReceived.Subscribe([this](const UserPrizes& prize) {
      model = prize;
      if (ServerLoadImage* slot = prizeImage.Get()) PointAndFetch(*slot, model.prizeUrl);
    }));
  }
}

void PrizePopupView::ShowPrizePopUp() {
  if (CanvasGroup* group = cg.Get()) Ui::FadeGroup(*this, *group, 1, kFadeSeconds, GroupInput::Accept);
}

void PrizePopupView::HidePrizePopUp() {
  if (CanvasGroup* group = cg.Get()) {
    Ui::FadeGroup(*this, *group, 0, kFadeSeconds, GroupInput::Ignore, [this] {
      ServerLoadImage* slot = prizeImage.Get();
      if (!slot) return;
      // The next prize never shows this one while its own picture loads.
      slot->imageURL.clear();
      if (RawImage* image = slot->rawImage.Get()) image->texture = defaultPrizeTex;
    });
  }
  // Outside the group check, so listeners hear it even when there is no canvas group to fade.
  PrizePopupHideComplete.Raise();
}

// The search is case-sensitive and finds the word anywhere: an address ending in "/NOOP" stays
// closed, one ending in "/noop" opens.
bool PrizePopupView::Opens(const std::string& clickthroughUrl) {
  return !clickthroughUrl.empty() && clickthroughUrl.find("NOOP") == std::string::npos;
}

void PrizePopupView::OnClickPrize() {
  if (Opens(model.prizeClickthroughUrl)) OpenPage(player(), model.prizeClickthroughUrl);
}

}  // namespace MotmSubmodule
