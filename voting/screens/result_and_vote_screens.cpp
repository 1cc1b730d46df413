#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/headline_area.h"

#include <chrono>

namespace MotmSubmodule {

HeadlineArea::HeadlineArea() {
  Keep(SetCurrentScreen.Subscribe([this](MotmScreen screen) { currentScreen = screen; }));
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

void VotingScreen::Awake() {
  GameScreen::Awake();
  Keep(TargetDataModelReceived.Subscribe([this](const TargetsDataModel& model) { currentModel = model; }));
  Keep(UserHistoryModelReceived.Subscribe([this](const UserHistoryModel& model) { userHistory = model; }));
}

const targets* VotingScreen::CurrentTarget() const {
  if (!currentModel) return nullptr;
  for (const targets& target : currentModel->targets)
    if (target.targetName == targetName) return &target;
  return nullptr;
}

}  // namespace MotmSubmodule
