// `HeadlineArea`: the match voting scene's top bar: the title in the user's language, the
// sponsor bar's two pictures, the user's score, the back control, the left and right tabs
// and a drop-down menu of four entries whose icons light up for the screen in front. It
// decides nothing and opens no screen: every control raises an event that the
// CanvasController answers, and the controller tells it the screen in front and the
// user's score. Its look is built by the scene. A scene component.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/documents/voting/voting_data_model.h"
#include "common/ui_kit/named_parts.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "voting/data/voting_images.h"
#include "voting/screens/menu_bar.h"
#include "voting/screens/motm_screen.h"

namespace MotmSubmodule {

// A screen reduced to a whole ratio: width : height (1080 x 1920 gives 9 : 16).
struct ScreenRatio {
  float width = 0;
  int height = 0;
};

class HeadlineArea : public MenuBar {
 public:
  static constexpr const char* kEnglishTitle = "MAN OF THE MATCH";
  static constexpr const char* kSpanishTitle = "JUGADOR DEL PARTIDO";

  // Raised by the bar's controls.
  Terrace::Event<> LeftTab, RightTab;
  // Inputs from the controller.
  Terrace::Event<MotmScreen> SetCurrentScreen;
  Terrace::Event<const UserModel&> SetUserModel;
  // The menu entries. The leaderboard entry has a single handler: binding one replaces
  // the last (BindLeaderboard); Leaderboard() raises it.
  Terrace::Event<> AllResults, Rewards, PastGames, Predict;
  void BindLeaderboard(std::function<void()> handler) { leaderboard_ = std::move(handler); }
  void Leaderboard() const {
    if (leaderboard_) leaderboard_();
  }

  Terrace::Weak<Terrace::Image> background;
  Terrace::Weak<Terrace::GameObject> rightTab, leftTab;
  std::shared_ptr<Terrace::Sprite> noneSeclected, leftSelected;
  Terrace::Weak<Terrace::GameObject> backIcon;
  Terrace::Weak<Terrace::Text> score;
  Terrace::Weak<ServerLoadImage> sponsor;  // motm.sponsorImage, set by the controller
  Terrace::Weak<Terrace::Text> title;
  Terrace::Weak<Terrace::Image> allResults, rewards, predict, leaderboad;  // the menu's icons
  std::shared_ptr<Terrace::Sprite> allresultsActive, allresultsInActive, rewardsActive, rewardsInActive,
      predictActive, predictInActive, leaderboardActive, leaderboardInActive;
  Terrace::Weak<ServerLoadImage> sponsorBg_;        // motm.headlineArea.sponsorbar
  Terrace::Weak<ServerLoadImage> sponsorTitleBar_;  // motm.headlineArea.sponsorbarLogo
  MotmScreen currentScreen = MotmScreen::AllResult;  // as SetCurrentScreen last said
  // The bar's parts, bound by name from the built bar (BindNamedParts).
  TERRACE_NAMED_PARTS(background, leftTab, rightTab, backIcon, title, score, sponsorBg_, sponsorTitleBar_, menuView,
                      allResults, predict, leaderboad, rewards, sponsor)

  void OnClickLeftTab() { LeftTab.Raise(); }
  void OnClickRightTab() { RightTab.Raise(); }
  void OnClickAllResults() { AllResults.Raise(); }
  void OnClickLeaderboard() { Leaderboard(); }
  void OnClickRewards() { Rewards.Raise(); }
  void OnClickPastGames() { PastGames.Raise(); }
  void OnClickPredict() { Predict.Raise(); }
  void OnSetCurrentScreen(MotmScreen screen);
  void SetHeadlineView();
  void SetAllMenuButtonInactive();
  // The first user's score of the first entry; a model without either leaves it.
  void OnSetUserModel(const UserModel& model);

  // The smallest whole height i at which width / height × i, to two decimals, is whole.
  // A size that is zero or negative gives 0 : 0.
  static ScreenRatio AspectRatio(int width, int height);
  // The title in the fan's language, through the language table (Spanish for a language
  // without one); nullptr for an unset locale (the scene's title stays).
  static const char* TitleFor(const std::string& locale);

 protected:
  // Subscribes the two inputs before any Start, so the controller's first screen is seen.
  void Awake() override;
  void Start() override;

 private:
  void OnConfigReady();
  std::function<void()> leaderboard_;
};

}  // namespace MotmSubmodule
