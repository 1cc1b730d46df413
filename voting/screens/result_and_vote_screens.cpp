#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/headline_area.h"

#include <chrono>

#include "common/documents/voting/voting_document.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "voting/screens/language_manager.h"

namespace MotmSubmodule {

HeadlineArea::HeadlineArea() {
  Keep(SetCurrentScreen.Subscribe([this](MotmScreen screen) { currentScreen = screen; }));
}

void HeadlineArea::Start() {
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  const std::string code = LanguageCode(prefs ? Terrace::PrefKeys::feature_locale.Read(*prefs, "") : std::string());
  if (Terrace::Text* t = title.Get()) {
    if (code == "en") t->text = "MAN OF THE MATCH";
    if (code == "es") t->text = "JUGADOR DEL PARTIDO";
  }
  if (Config* config = Config::Instance()) Keep(config->ConfigReady.Subscribe([this] { OnConfigReady(); }));
}

void HeadlineArea::OnConfigReady() {
  Terrace::Log::Info("Downloading Headline Images");
  const HeadlineAreaUI& ui = Config::Instance()->Model().motm.headlineArea;
  ImageDownloader* downloader = ImageDownloader::Instance();
  for (auto [slot, url] : {std::pair{sponsorBg_.Get(), &ui.sponsorbar}, std::pair{sponsorTitleBar_.Get(), &ui.sponsorbarLogo}}) {
    if (slot) slot->SetImageURL(*url);
    if (downloader) StartCoroutine(downloader->GetTexture2DFromURL(*url));
  }
}

bool AllResultScreen::IsLive(const targets& target, double nowMs) {
  return target.startTime <= nowMs && nowMs < target.endTime;
}

void AllResultScreen::Awake() {
  GameScreen::Awake();
  Keep(TargetDataModelReceived.Subscribe([this](const TargetsDataModel& model) {
    currentModel = model;
    const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    isAtleastOneGameLive = false;
    for (const targets& target : model.targets) {
      if (!IsLive(target, now)) continue;
      isAtleastOneGameLive = true;
      LiveGameFound.Raise(target.targetName);
    }
  }));
}

void VotingScreenPots::Awake() {
  GameScreen::Awake();
  Keep(TargetDataModelReceived.Subscribe([this](const TargetsDataModel& model) {
    targetDataModel = model;
    if (const targets* target = CurrentTarget()) targetName = target->targetName;
  }));
}

void VotingScreenPots::SetTargetName(const std::string& target) {
  gameID = target;
  if (const targets* found = CurrentTarget()) targetName = found->targetName;
}

const targets* VotingScreenPots::CurrentTarget() const {
  if (!targetDataModel) return nullptr;
  for (const targets& target : targetDataModel->targets)
    if (target.metaData.gameId == gameID) return &target;
  return nullptr;
}

}  // namespace MotmSubmodule
