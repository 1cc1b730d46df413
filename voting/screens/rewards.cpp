/*
 * Fills two prize displays from the voting document and from the prizes the dispatcher reports.
 * The rewards screen turns the document into a model, raises it through its own event, and keeps
 * the result so that a later tap knows which page to open. The popup holds one prize at a time,
 * and its showing flag makes it ignore newly reported prizes until the hide has finished. Both
 * send pictures through the same fetch helper and pages through the same browser helper.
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

void OpenPage(Player& player, const std::string& url) {
  auto* browser = player.services().Find<BrowserService>();
  if (!browser) return;
  if (Status opened = browser->OpenURL(url); !opened) Log::Warning("Open URL: " + opened.ErrorText());
}

// Points a slot at a URL (shown at once when cached) and fetches it in the voting cache,
// on the owner (a prize slot is inactive while no match is open).
void PointAndFetch(Component& owner, ServerLoadImage& slot, const std::string& url) {
  slot.SetImageURL(url);
  if (ImageDownloader* downloader = ImageDownloader::Instance())
    owner.StartCoroutine(downloader->GetTexture2DFromURL(url));
}

std::string LocalDate() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  // Ten characters and the terminating null fit in the 16 bytes.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

// The pictures don't depend on the day; without a matching entry only the two page URLs stay
// empty.
RewardsDataModel RewardsFromDocument(const Motm& motm, const std::string& day) {
  RewardsDataModel model;
  model.GrandPrize = motm.rewardsGrandPrize;
  model.RegularPrize = motm.rewardsRegularPrize;
  const Rewards* week = nullptr;
  // Year-first, zero-padded dates sort as plain text. With entries 2024-03-01, 2024-03-08 and
  // 2024-03-15, the day 2024-03-10 picks 2024-03-08. Of two entries with the same date the earlier
  // in the list wins, since only a later date replaces it.
  for (const Rewards& entry : motm.rewards)
    if (entry.date <= day && (!week || entry.date > week->date)) week = &entry;
  if (week) {
    model.grandPrizeUrl = week->grandPrizeUrl;
    model.regularPrizeUrl = week->regularPrizeUrl;
  }
  return model;
}

void RewardsScreen::Start() {
  // Set before anything can raise the model, because both raises below choose the entry by it.
  dateToday = LocalDate();
  Keep(SetRewardsModel.Subscribe([this](const RewardsDataModel& model) { OnSetRewardsModel(model); }));
  // The prizes come with the document.
  if (Config* config = Config::Instance()) {
    Keep(config->ConfigReady.Subscribe(
        [this] { SetRewardsModel.Raise(RewardsFromDocument(Config::Instance()->Model().motm, dateToday)); }));
    // A document loaded before this start gets its raise here. The screen's own subscription above
    // must already exist, or this raise would be missed.
    if (config->ConfigModel) SetRewardsModel.Raise(RewardsFromDocument(config->Model().motm, dateToday));
  }
}

void RewardsScreen::FixedUpdate() {
  // The state is compared first, so SetActive runs only on a change and not on every physics step.
  for (const auto* slot : {&grandPrize, &regularPrize})
    if (ServerLoadImage* s = slot->Get(); s && s->gameObject().ActiveSelf() != ShowPrizes)
      s->gameObject().SetActive(ShowPrizes);
  // This object is the inverse of the prizes, so equal flags mean it is in the wrong state.
  if (GameObject* none = noPrizes.Get(); none && none->ActiveSelf() == ShowPrizes) none->SetActive(!ShowPrizes);
  if (GameObject* caption = prizesCaption.Get(); caption && caption->ActiveSelf() != ShowPrizes)
    caption->SetActive(ShowPrizes);
}

void RewardsScreen::OnSetRewardsModel(const RewardsDataModel& model) {
  // The tap handlers read their page URLs from this copy.
  currentModel = model;
  if (ServerLoadImage* s = grandPrize.Get()) PointAndFetch(*this, *s, model.GrandPrize);
  if (ServerLoadImage* s = regularPrize.Get()) PointAndFetch(*this, *s, model.RegularPrize);
}

// A prize without a page stays a picture.
void RewardsScreen::OnClickGrandPrize() {
  if (!currentModel.grandPrizeUrl.empty()) OpenPage(player(), currentModel.grandPrizeUrl);
}
void RewardsScreen::OnClickRegularPrize() {
  if (!currentModel.regularPrizeUrl.empty()) OpenPage(player(), currentModel.regularPrizeUrl);
}

void PrizePopupView::Start() {
  if (Config* config = Config::Instance()) {
    Keep(config->ConfigReady.Subscribe([this] {
      const Config* c = Config::Instance();
      const LanguageManager* languages = parts.languages.Get();
      const std::string code = languages ? languages->Code() : std::string();
      if (Text* t = title.Get()) t->text = LanguageManager::AppStringsFor(c->Model(), code).prizeTitleText;
    }));
  }
  if (DataDispatcher* dispatcher = parts.dispatcher.Get()) {
    Keep(dispatcher->UserPrizesModelReceived.Subscribe([this](const UserPrizes& prize) {
      // The prize on show (or fading out) keeps its picture; the next one is pointed at
      // when it shows.
      if (showing_) return;
      model = prize;
      PointAtPrize();
    }));
  }
}

void PrizePopupView::PointAtPrize() {
  if (ServerLoadImage* slot = prizeImage.Get()) PointAndFetch(*this, *slot, model.prizeUrl);
}

void PrizePopupView::ShowPrizePopUp() {
  // Set before the fade and even without a canvas group, so a prize reported from here on cannot
  // replace the model.
  showing_ = true;
  if (CanvasGroup* group = cg.Get()) Ui::FadeGroup(*this, *group, 1, kFadeSeconds, GroupInput::Accept);
}

void PrizePopupView::ShowPrize(const UserPrizes& prize, const std::string& match) {
  // The model comes first: PointAtPrize reads its picture URL from it, and a later tap its page.
  model = prize;
  if (Text* t = matchTitle.Get()) t->text = match;
  PointAtPrize();
  ShowPrizePopUp();
}

void PrizePopupView::HidePrizePopUp() {
  if (CanvasGroup* group = cg.Get()) {
    Ui::FadeGroup(*this, *group, 0, kFadeSeconds, GroupInput::Ignore, [this] {
      showing_ = false;
      ServerLoadImage* slot = prizeImage.Get();
      if (!slot) return;
      // The next prize never shows this one while its own picture loads.
      slot->imageURL.clear();
      if (RawImage* image = slot->rawImage.Get()) image->texture = defaultPrizeTex;
    });
  } else {
    // With no group there is no fade to wait for, so new prizes are accepted at once.
    showing_ = false;
  }
  PrizePopupHideComplete.Raise();
}

bool PrizePopupView::Opens(const std::string& clickthroughUrl) {
  // The match is case-sensitive and works anywhere in the text: "xNOOP1" stays shut, "noop" opens.
  return !clickthroughUrl.empty() && clickthroughUrl.find("NOOP") == std::string::npos;
}

void PrizePopupView::OnClickPrize() {
  if (Opens(model.prizeClickthroughUrl)) OpenPage(player(), model.prizeClickthroughUrl);
}

}  // namespace MotmSubmodule
