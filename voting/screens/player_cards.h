// The voting wheel's cards and the frame over them: `PlayerHighlightCard` is the fixed
// highlight frame (the card under it is on offer; it carries the vote button, the
// confirmation window and the badge on the user's own choice) and `PlayerCarouselCardView`
// is one card on the wheel showing a `PlayerCarouselCardModel`. The screens hand models
// to cards; cards download nothing. Scene components, handed the scene's
// record (voting_parts.h); Instance() names the first frame, for tests and tools.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/documents/voting/voting_data_model.h"
#include "engine/anim/tween.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_trigger_area.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class PlayerCarouselCardView;

// U+00A0, which the text layout never breaks at.
inline constexpr const char* kNoBreakSpace = "\u00A0";

class PlayerHighlightCard final : public Terrace::Component,
                                  public Terrace::UiTriggerHandler,
                                  public Terrace::SingleInstance<PlayerHighlightCard> {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  Terrace::Weak<Terrace::GameObject> highlightCard;  // the frame's graphic, flipped as the wheel turns
  Terrace::Weak<Terrace::GameObject> wheel;          // the voting wheel's turning object it follows
  Terrace::Weak<Terrace::GameObject> voteButton;     // a Button, an Image and a Text below it
  Terrace::Weak<Terrace::Image> votingBg;
  Terrace::Weak<Terrace::GameObject> yourVote;  // the badge; a Text below it
  std::shared_ptr<Terrace::Sprite> whitePixel;  // votingBg once voted
  std::shared_ptr<Terrace::Sprite> yellowVote;  // votingBg while a vote is possible
  Terrace::Weak<Terrace::CanvasGroup> confirmationWindow;
  Terrace::Weak<Terrace::Text> confirmationWindowText;
  Terrace::Weak<Terrace::Text> confirmationWindowVote;
  Terrace::Weak<Terrace::Text> confirmationWindowCancel;
  std::string CurrentTargetName;
  bool alreadyVoted = false;
  Terrace::Event<const std::string&> Voted;  // the confirmed response
  std::string potentialResponse;
  std::string currentPlayerName;
  std::string userVote;  // the stored season vote

  void SetAlreadyVoted(bool value);
  void VoteButtonSetActive(bool value);
  void SpinningStart();
  void SpinningStop();
  void OnClickVote() { SetActiveConfirmationWindow(true); }
  void OnClickConfirmVote();
  void OnClickConfirmationWindowCancel() { SetActiveConfirmationWindow(false); }
  void SetActiveConfirmationWindow(bool value);
  void SetUserVoteForPlayerOfSeason(const std::string& vote) { userVote = vote; }
  void RotateHighlightCard();

  void OnUiTriggerEnter(Terrace::UiTriggerArea& other) override;
  void OnUiTriggerStay(Terrace::UiTriggerArea& other) override;
  void OnUiTriggerExit(Terrace::UiTriggerArea& other) override;

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  bool VoteButtonInteractable() const;
  // The badge marks the card in the frame when the stored vote names it.
  void ApplyBadgeRule();
  void Question(std::string_view message);
  Terrace::Tween voteFade_;  // the vote button's fade in or out
  float voteFadeTo_ = 1;
  bool followLanguage_ = false;  // a card stayed: the question follows the language refresh
  bool potentialIsUserVote_ = false;  // the card in the frame is the history's record
};

class PlayerCarouselCardView final : public Terrace::Component {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  // Where a card without any headshot address points (on the content host).
  static constexpr const char* kLoadingHeadshotPath = "/pqx/shared/pqx_dmv/images/fisk_predictor/player_loading.png";

  Terrace::Event<const PlayerCarouselCardModel&> SetDataModel;
  Terrace::Weak<Terrace::RawImage> headshot;
  Terrace::Weak<Terrace::Image> hex;  // the card's frame, larger in the highlight
  Terrace::Weak<Terrace::Text> name, number;
  Terrace::Weak<Terrace::GameObject> playerHighlightDetail;
  Terrace::Weak<Terrace::Image> seperator;
  Terrace::Weak<Terrace::Text> highlightName, highlightNumber, playerPosition, voteScore;
  std::shared_ptr<Terrace::Texture> placeholderHeadshotTexture;
  std::optional<PlayerCarouselCardModel> CurrentDataModel;
  int cardIndex = 0;
  bool isHeadshotDownloaded = false;

  void OnVoted(const std::string& responseID);
  void OnHighlightCardEnter();
  void OnHighlightCardExit();
  void ScaleUp();
  void ScaleDown();
  void FillSeperator();
  void ShowVoteScore();
  void HideVoteScore();
  void UpdateView();
  void OnSetVote(const std::string& score);

 protected:
  void Start() override;

 private:
  void OnSetDataModel(const PlayerCarouselCardModel& model);
  Terrace::Tween scoreFade_;
};

}  // namespace MotmSubmodule
