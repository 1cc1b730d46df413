// `HeadlineArea`: the voting scene's top bar as the controller talks to it: the events
// its tabs, back button and menu raise, and the two inputs it follows (the screen in
// front, the user's score). Its look and menu are built by the scene; it decides nothing
// and opens no screen itself. A scene component.
#pragma once

#include <functional>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "voting/data/voting_images.h"
#include "voting/screens/motm_screen.h"

namespace MotmSubmodule {

class HeadlineArea : public Terrace::Component {
 public:
  // Raised by the bar's controls.
  Terrace::Event<> LeftTab, RightTab, MainBack;
  Terrace::Event<int> MenuItemClick;
  Terrace::Event<> AllResults, Rewards, PastGames, Predict;
  // Inputs.
  Terrace::Event<MotmScreen> SetCurrentScreen;
  Terrace::Event<const UserModel&> SetUserModel;

  Terrace::Weak<ServerLoadImage> sponsorImage;
  MotmScreen currentScreen = MotmScreen::AllResult;  // as SetCurrentScreen last said

  // The leaderboard entry has a single handler: binding one replaces the last.
  void BindLeaderboard(std::function<void()> handler) { leaderboard_ = std::move(handler); }
  void Leaderboard() const {
    if (leaderboard_) leaderboard_();
  }

  HeadlineArea();

 private:
  std::function<void()> leaderboard_;
};

}  // namespace MotmSubmodule
