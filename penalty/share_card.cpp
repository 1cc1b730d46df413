/*
 * Takes a picture of a score card, encodes it as PNG and passes it to the device's share sheet.
 * Both screens find a sheet in Start and react to their share event by calling CaptureAndShare,
 * which picks the picture's source and ends in HandOver. The penalty screen first paints its card
 * face and composes a text; the general one relies on labels filled earlier by its own event.
 * Encoding and the screen capture finish later, so their callbacks check the owner's lifetime
 * token before touching anything of the owner's.
 */
#include "penalty/share_card.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/picture_encoding.h"
#include "engine/render/render_service.h"
#include "engine/ui/text.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_texts.h"
#include "penalty/score_system.h"
#include "penalty/share_card_art.h"
#include "platform/share_sheet.h"

namespace Penalty {

namespace {

// Encoded on a worker; the sheet gets it on the frame loop once it is back.
void HandOver(Terrace::Component& owner, const std::shared_ptr<Terrace::Texture>& picture, Terrace::ShareSheet* sheet,
              const std::string& text) {
  // Checked before encoding, so a missing sheet costs no PNG work. The caller has already stored
  // the picture by then, so it stays available through `keep`.
  if (!sheet) {
    Terrace::Log::Error("share card: no share sheet");
    return;
  }
  // A weak token, so waiting for the encoder doesn't prolong the owner's life; it just tells the
  // callback whether the raw sheet pointer may still be used.
  const std::weak_ptr<const void> alive = owner.LifetimeToken();
  Terrace::Player& player = owner.player();
  Terrace::EncodeInBackground(player, *picture, Terrace::PictureFormat::Png,
                              [alive, sheet, text](Terrace::EncodedPicture& png) {
                                if (alive.expired()) return;  // the owner keeps the sheet
                                if (!png) {
                                  Terrace::Log::Error("share card: " + png.ErrorText());
                                  return;
                                }
                                auto shared = sheet->SharePicture(png.Value(), "penalty-score.png", text);
                                if (!shared) Terrace::Log::Error("share card: " + shared.ErrorText());
                              });
}

}  // namespace

void CaptureAndShare(Terrace::Component& owner, Terrace::Camera* shareCamera, Terrace::ShareSheet* nativeShare,
                     std::shared_ptr<Terrace::Texture>* keep, std::string text) {
  Terrace::Player& player = owner.player();
  auto* rendering = player.services().Find<Terrace::RenderService>();
  if (!rendering) {
    Terrace::Log::Error("share card: nothing renders in this player");
    return;
  }
  // A camera without a render target has no picture of its own to read back, so it falls through
  // to the screen capture, just like no camera at all.
  if (shareCamera && shareCamera->targetTexture) {
    // The camera's own picture, drawn now.
    rendering->renderer().RenderCamera(player, *shareCamera);
    // Has to follow RenderCamera: before that call the target holds whatever was drawn the last
    // time.
    auto picture = rendering->renderer().ReadPixels(shareCamera->targetTexture.get());
    if (!picture) {
      Terrace::Log::Error("share card: " + picture.ErrorText());
      return;
    }
    if (keep) *keep = picture.Value();
    HandOver(owner, picture.Value(), nativeShare, text);
    return;
  }
  // The card on screen, as the next frame draws it.
  const std::weak_ptr<const void> alive = owner.LifetimeToken();
  // `owner` is captured by reference and `keep` may point into it, so the token test must stay the
  // callback's first statement. Moving `text` is fine here, since the camera branch above has
  // returned.
  rendering->RequestCapture([&owner, alive, nativeShare, keep, text = std::move(text)](
                                Terrace::Result<std::shared_ptr<Terrace::Texture>> picture) {
    if (alive.expired()) return;
    if (!picture) {
      Terrace::Log::Error("share card: " + picture.ErrorText());
      return;
    }
    if (keep) *keep = picture.Value();
    HandOver(owner, picture.Value(), nativeShare, text);
  });
}

void ShareCardScreen::Start() {
  // A sheet assigned before Start wins over the service. The pointer built below aliases an empty
  // owner: get() returns the sheet, the use count is 0, and destroying it deletes nothing.
  if (!nativeShare) {
    // Shares the player's service without owning it.
    if (auto* sheet = player().services().Find<Terrace::ShareSheet>())
      nativeShare = std::shared_ptr<Terrace::ShareSheet>(std::shared_ptr<void>{}, sheet);
  }
  shareScore_ = ShareScore.Subscribe([this] { OnShare(); });
}

std::string ShareCardScreen::ShareText() const {
  const PenaltyTexts texts = CurrentTexts(player());
  const Config* config = Config::Instance();
  // Null when the config or its model is absent. The text then falls back to the club name in the
  // fan's texts and gets no hashtag.
  const Club* club = config && config->ConfigModel ? &config->ConfigModel->penalty.club : nullptr;
  const ScoreSystem* score = ScoreSystem::share();
  std::string text = FillShareText(texts.shareText, score ? score->UserScore() : 0, score ? score->HighScore() : 0,
                                   club && !club->name.empty() ? club->name : texts.club, texts);
  if (club && !club->hashtag.empty()) text += " " + club->hashtag;
  return text;
}

void ShareCardScreen::OnShare() {
  // The face is filled and painted before the capture at the end, as that call draws the camera at
  // once; painting later would share the previous score. Without a face the capture still goes
  // ahead.
  if (ShareCardArt* face = art.Get()) {
    const PenaltyTexts texts = CurrentTexts(player());
    face->title = texts.shareTitle;
    face->goalsCaption = texts.goals;
    face->bestCaption = texts.bestScore;
    const Config* config = Config::Instance();
    // Until a model is there, club, footer and crest keep the values the face already has.
    if (config && config->ConfigModel) {
      const auto& penalty = config->ConfigModel->penalty;
      face->club = penalty.club.name;
      face->footer = penalty.club.hashtag;
      const ImageDownloader* downloader = ImageDownloader::Instance();
      face->crest = downloader ? downloader->Find(penalty.logo) : nullptr;
    }
    const ScoreSystem* score = ScoreSystem::share();
    face->Paint(score ? score->UserScore() : 0, score ? score->HighScore() : 0);
  }
  // ShareText reads the same ScoreSystem within this call, so the text and the painted card quote
  // the same numbers.
  CaptureAndShare(*this, shareCamera.Get(), nativeShare.get(), &shareTexture, ShareText());
}

}  // namespace Penalty

// The global class from here on, distinct from Penalty::ShareCardScreen. The sheet is found as
// there, without ownership, and before the subscriptions, so that a share event meets a resolved
// pointer.
void ShareCardScreen::Start() {
  if (!nativeShare) {
    if (auto* sheet = player().services().Find<Terrace::ShareSheet>())
      nativeShare = std::shared_ptr<Terrace::ShareSheet>(std::shared_ptr<void>{}, sheet);
  }
  setCard_ = SetShareCard.Subscribe([this](ShareCardModel model) { OnSetShareCard(model); });
  share_ = Share.Subscribe([this] { OnShare(); });
}

void ShareCardScreen::OnSetShareCard(ShareCardModel model) {
  // Each label is a weak handle and optional: one that is unset or gone is skipped and the others
  // are still filled.
  if (auto* t = score.Get()) t->text = std::to_string(model.Score);
  if (auto* t = bestStreak.Get()) t->text = std::to_string(model.BestStreak);
  if (auto* t = highScore.Get()) t->text = std::to_string(model.HighScore);
}

// Passes no text, so the picture goes out with the default empty one.
void ShareCardScreen::OnShare() { Penalty::CaptureAndShare(*this, shareCamera.Get(), nativeShare.get(), &shareTexture); }
