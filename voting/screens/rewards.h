// What a voter can win: the rewards screen (a grand and a regular prize picture from the
// voting document, each opening the page of this week's entry, shown only while a match
// is open for voting) and the prize popup (the prize the game service reports for the
// user, opening its page when tapped). Scene components handed the scene's record (voting_parts.h).
// The controller decides when the popup shows.
#pragma once

#include <memory>
#include <string>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "voting/data/voting_images.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

struct Motm;

struct RewardsDataModel {
  std::string GrandPrize;    // picture URL
  std::string RegularPrize;  // picture URL
  bool showPrizes = false;   // not read
  std::string regularPrizeUrl;
  std::string grandPrizeUrl;
};

// The document's prizes on a day ("yyyy-MM-dd"): the pictures motm.rewardsGrandPrize and
// motm.rewardsRegularPrize, the pages of the `rewards` entry with the latest date not after
// the day (none before the first entry's date).
RewardsDataModel RewardsFromDocument(const Motm& motm, const std::string& day);

class RewardsScreen final : public GameScreen, public Terrace::SingleInstance<RewardsScreen> {
 public:
  Terrace::Weak<ServerLoadImage> grandPrize, regularPrize;
  // Shown instead of the prizes while no match is open, and the caption shown with them.
  Terrace::Weak<Terrace::GameObject> noPrizes, prizesCaption;
  Terrace::Event<const RewardsDataModel&> SetRewardsModel;
  std::string dateToday;   // local date "yyyy-MM-dd", set at start
  bool ShowPrizes = false;  // the controller copies "a match is open" here each physics step
  RewardsDataModel currentModel;

  void OnClickGrandPrize();
  void OnClickRegularPrize();

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  void OnSetRewardsModel(const RewardsDataModel& model);
};

class PrizePopupView final : public Terrace::Component, public Terrace::SingleInstance<PrizePopupView> {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kFadeSeconds = 0.25f;

  Terrace::Weak<Terrace::CanvasGroup> cg;
  Terrace::Weak<Terrace::Text> title;
  Terrace::Weak<Terrace::Text> matchTitle;  // the match the prize was won on
  Terrace::Weak<ServerLoadImage> prizeImage;
  std::shared_ptr<Terrace::Texture> defaultPrizeTex;
  UserPrizes model;
  Terrace::Event<> PrizePopupHideComplete;  // raised as the hide starts

  void ShowPrizePopUp();
  // Shows this prize, won on the match named `match`: its picture (the placeholder until
  // it is in) and its page.
  void ShowPrize(const UserPrizes& prize, const std::string& match);
  // Shown, or still fading out.
  bool Showing() const { return showing_; }
  void HidePrizePopUp();
  void OnClickPrize();
  // Whether a click-through address is opened: not empty and no "NOOP" in it.
  static bool Opens(const std::string& clickthroughUrl);

 protected:
  void Start() override;

 private:
  void PointAtPrize();
  bool showing_ = false;
};

}  // namespace MotmSubmodule
