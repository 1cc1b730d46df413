// The share cards: a picture of the score card handed to the device's share sheet.
// `Penalty::ShareCardScreen` is the penalty game's (raised by UIManager.ShareScore);
// the general `ShareCardScreen` also fills its own labels from a ShareCardModel. Both
// take the picture from their share camera's render target when it has one, else from
// the screen as the next frame draws it. The penalty scene gives its card a camera and a
// face of its own (ShareCardArt), painted with the score just before each capture.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/render/texture.h"

namespace Terrace {
class Camera;
class ShareSheet;
class Text;
}  // namespace Terrace

// The general card's numbers.
struct ShareCardModel {
  int Score = 0;
  int BestStreak = 0;
  int HighScore = 0;
};

namespace Penalty {

class ShareCardArt;

struct ShareCardModel {
  int Score = 0;
  int HighScore = 0;
};

// Captures the card and hands it to the share sheet with `text`; logs a failure. Shared
// by both cards.
void CaptureAndShare(Terrace::Component& owner, Terrace::Camera* shareCamera, Terrace::ShareSheet* nativeShare,
                     std::shared_ptr<Terrace::Texture>* keep, std::string text = {});

class ShareCardScreen final : public Terrace::Component, public Terrace::SingleInstance<ShareCardScreen> {
 public:
  static ShareCardScreen* share() { return Instance(); }

  Terrace::Weak<Terrace::Camera> shareCamera;
  Terrace::Weak<ShareCardArt> art;  // the face the camera sees; painted before each capture
  std::shared_ptr<Terrace::ShareSheet> nativeShare;  // empty: the player's ShareSheet service
  std::shared_ptr<Terrace::Texture> shareTexture;    // the last picture shared
  Terrace::Event<> ShareScore;

  const std::shared_ptr<Terrace::Texture>& OnGetShareTexture() const { return shareTexture; }
  // Paints the card (the club's crest and name from the document, the fan's words) and
  // shares it with the document's share text for the fan's language.
  void OnShare();
  // The text that goes with the card now.
  std::string ShareText() const;

 protected:
  void Start() override;

 private:
  Terrace::Subscription shareScore_;
};

}  // namespace Penalty

class ShareCardScreen final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> score, bestStreak, highScore;
  Terrace::Weak<Terrace::Camera> shareCamera;
  std::shared_ptr<Terrace::ShareSheet> nativeShare;
  Terrace::Event<ShareCardModel> SetShareCard;
  Terrace::Event<> Share;
  std::shared_ptr<Terrace::Texture> shareTexture;

  void OnSetShareCard(ShareCardModel model);
  void OnShare();

 protected:
  void Start() override;

 private:
  Terrace::Subscription setCard_, share_;
};
