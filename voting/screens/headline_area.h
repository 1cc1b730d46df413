// `HeadlineArea`: the voting scene's top bar as the controller talks to it: the events
// its tabs, back button and menu raise, the two inputs it follows (the screen in front,
// the user's score), its title in the user's language and the sponsor bar's two pictures
// it fetches once the document is ready. Its look and menu are built by the scene; it
// decides nothing and opens no screen itself. A scene component.
#pragma once

#include <functional>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/text.h"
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
  Terrace::Weak<ServerLoadImage> sponsorBg_;        // motm.headlineArea.sponsorbar
  Terrace::Weak<ServerLoadImage> sponsorTitleBar_;  // motm.headlineArea.sponsorbarLogo
  Terrace::Weak<Terrace::Text> title;
  MotmScreen currentScreen = MotmScreen::AllResult;  // as SetCurrentScreen last said

  // The leaderboard entry has a single handler: binding one replaces the last.
  void BindLeaderboard(std::function<void()> handler) { leaderboard_ = std::move(handler); }
  void Leaderboard() const {
    if (leaderboard_) leaderboard_();
  }

  HeadlineArea();

 protected:
  void Start() override;

 private:
  void OnConfigReady();
  std::function<void()> leaderboard_;
};

}  // namespace MotmSubmodule
