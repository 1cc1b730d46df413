// The camera screen's photo: capture the framed view (the camera picture, the design on
// the face and the team's frame) at the end of a frame, keep it as the photo file, show
// it in a preview, save it to the gallery or share it with the team's hashtags, close the
// preview, and the ways out (back, quit, the back key). A component of the camera scene;
// the gallery and the share sheet are the player's services.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/render/texture.h"
#include "facepaint/facepaint_parts.h"

namespace Terrace {
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;
}  // namespace Terrace

namespace Facepaint {

class NativeShare : public Terrace::Component {
 public:
  std::string ScreenshotName = "screenshot.png";
  // The photo file, in the app's private storage (the save-file store).
  std::string screenShotPath;
  Terrace::Weak<Terrace::CanvasGroup> shareScreenCG;
  Terrace::Weak<Terrace::Button> clickButton;
  Terrace::Weak<Terrace::Button> backButton;
  Terrace::Weak<Terrace::CanvasGroup> shareScreenOrClose;
  Terrace::Weak<Terrace::Image> screenshotImage;
  Terrace::Weak<Terrace::Text> MediaSaveText;
  Terrace::Weak<Terrace::GameObject> SharePanel;
  Terrace::Weak<Terrace::GameObject> ScreenshotImage;
  Terrace::Weak<Terrace::GameObject> ShareOrClose;
  std::shared_ptr<Terrace::Texture> texture;
  FacepaintParts parts;  // handed over by the scene builder (the session, whose bundle Back() lets go)

  // The name pictures get in the gallery and the share sheet (PNG).
  static constexpr const char* kGalleryName = "facepaint.png";

  void ShareScreenshotWithText(const std::string& text);
  void ShowPreview();
  Terrace::Task TakeSnapshot();
  void SaveToCameraRoll();
  void Share();
  void Share(const std::string& shareText, const std::string& imagePath, const std::string& url,
             const std::string& subject);
  Terrace::Task ShowFinished();
  void Close();
  void Back();
  void Quit();
  void QuitUnityAndroid();

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  void Snapshot(const Terrace::Texture& screen);
  void HandToSheet(const std::string& text);

  int64_t backKeyFrame_ = -1;
};

}  // namespace Facepaint
