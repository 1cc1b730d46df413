// The camera screen's photo, rendered for real (Mesa, off-screen): the camera picture
// (the face photograph), the design worn on the tracked face and the team's frame end up
// in the photo file, the gallery's PNG and the share sheet's, with the hashtags; the
// preview and the back key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/image_codec.h"
#include "engine/render/render_service.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "facepaint/game_manager.h"
#include "facepaint/native_share.h"
#include "platform/camera/camera_feed.h"
#include "platform/face/camera_face_source.h"
#include "platform/face/face_tracker.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/share_sheet.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::TestPlayer;

namespace {

// Builds a cut-down camera screen in a test player and drives NativeShare through taking, saving,
// sharing and closing a photo. SetUp installs the renderer and the services before Boot, because
// Boot runs Build, and Build fills the weak handles the tests work through. The tests let frames
// run first, take a photo, then read the result back from the photo's texture, the file store, the
// recording sheet, the log or the player's quit flag. The design and the frame are plain, strong
// colours, so one pixel tells which layer it came from.
constexpr Color32 kDesign{255, 0, 255, 255};
constexpr Color32 kFrame{0, 255, 0, 255};

// Compares each colour channel on its own and ignores alpha. The limit is inclusive: with a
// tolerance of 8, 247 passes against 255 and 246 fails.
bool Near(Color32 a, Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Capture : testing::Test {
  std::unique_ptr<TestPlayer> t;
  std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
  std::shared_ptr<MemorySaveFileStore> store = std::make_shared<MemorySaveFileStore>();
  // These handles point at objects the player's scene owns, and stay empty until Build has run.
  Weak<CameraFeed> feed;
  Weak<FaceManager> faces;
  Weak<Facepaint::NativeShare> share;
  Weak<GameObject> photo;

  void SetUp() override {
    // Set before the GL context is made, since SDL reads it when its video starts. The last
    // argument, 0, keeps a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto gl = GlRenderer::CreateOffscreen();
    // A failure here leaves SetUp with no player; gtest then skips the test body but still calls
    // TearDown, where resetting the empty pointer does nothing.
    ASSERT_TRUE(gl.Ok()) << "no off-screen GL: " << gl.ErrorText();
    // Every frame has a fixed step, where the back key is read.
    t = std::make_unique<TestPlayer>(1.0 / 30);
    Player& player = t->player();
    player.screen() = {1080, 1920, 420};
    InstallRenderer(player, std::shared_ptr<Renderer>(std::move(gl).Value()), RenderPolicy::OnRequest);
    UiSystem::Of(player);
    player.services().Provide<ShareSheet>(sheet);
    player.services().Provide<SaveFileStore>(store);
    player.services().Provide<PreferenceStore>(std::make_shared<MemoryPreferenceStore>());
    player.scenes().Register(0, "Camera", [this](Player& p) { Build(p); });
    t->Boot();
  }
  // Ends the player while the rest of the fixture is still alive. As the first member, t would
  // otherwise be destroyed last, after the handles and stores.
  void TearDown() override { t.reset(); }

  // A failed ASSERT leaves only this function, with the later handles empty. It runs within SetUp,
  // so gtest then skips the test body.
  void Build(Player& player) {
    auto& f = player.CreateObject("CameraFeed").AddComponent<CameraFeed>();
    auto picture = OpenCameraFile(TERRACE_FACE_PICTURE_FILE);
    ASSERT_TRUE(picture.Ok()) << picture.ErrorText();
    f.source = std::move(picture.Value());
    // Has the frame loop wait for the camera's frames instead of taking the worker's latest, so
    // results don't hang on the worker's speed.
    f.waitForFrames = true;
    feed = Weak<CameraFeed>(f);
    auto tracker = FaceTracker::Load(TERRACE_FACE_MODEL_FILE, FaceLandmarker::DefaultModelPath());
    ASSERT_TRUE(tracker.Ok()) << tracker.ErrorText();
    auto& m = player.CreateObject("ARFaceManager").AddComponent<FaceManager>();
    m.faceMaterial = std::make_shared<Material>(Shader::Unlit);
    m.faceMaterial->SetRenderMode(RenderMode::Transparent);
    m.faceMaterial->SetInt("_CullMode", 0);
    auto design = std::make_shared<Texture>(16, 16);
    // One solid colour, so the nose check doesn't depend on which part of the design lands there.
    design->Fill(kDesign);
    m.faceMaterial->SetMainTexture(design);
    m.source = std::make_shared<CameraFaceSource>(f, std::move(tracker.Value()));
    faces = Weak<FaceManager>(m);

    // The share panel of the edge case: (0.1, 0.2) to (0.9, 0.8), with the team frame's
    // top bar inside it.
    Canvas& canvas = Ui::MakeCanvas(player, "Canvas");
    GameObject& screen = Ui::MakeRect(canvas.gameObject(), "ShareScreen").gameObject();
    Ui::Place(RectOf(screen), {0, 0}, {1, 1});
    auto& screenCG = Ui::AddGroup(screen, 0);
    GameObject& panel = Ui::MakeRect(screen, "SharePanel").gameObject();
    Ui::Place(RectOf(panel), {0.1f, 0.2f}, {0.9f, 0.8f});
    Image& frame = Ui::MakePanel(canvas.gameObject(), "TeamFrame", {0, 1, 0, 1});
    // The bar spans 1459.2 to 1536 pixels up the screen. The panel's top is also at 1536, so the
    // bar covers about the first 76 rows of the photo.
    Ui::Place(RectOf(frame.gameObject()), {0.1f, 0.76f}, {0.9f, 0.8f});
    GameObject& shot = Ui::MakeRect(panel, "ScreenshotImage").gameObject();
    Ui::Place(RectOf(shot), {0, 0}, {1, 1});
    shot.AddComponent<RawImage>();
    // Starts hidden, so finding it active later proves that taking the photo showed it.
    shot.SetActive(false);
    photo = Weak<GameObject>(shot);
    GameObject& controls = Ui::MakeRect(screen, "ShareOrClose").gameObject();
    auto& controlsCG = Ui::AddGroup(controls, 0);
    Button& click = Ui::MakeButton(canvas.gameObject(), "RecorderButton", "", {});
    Button& back = Ui::MakeButton(canvas.gameObject(), "BackButton", "", {});
    auto& n = player.CreateObject("NativeShare").AddComponent<Facepaint::NativeShare>();
    n.shareScreenCG = Weak<CanvasGroup>(screenCG);
    n.shareScreenOrClose = Weak<CanvasGroup>(controlsCG);
    n.clickButton = Weak<Button>(click);
    n.backButton = Weak<Button>(back);
    share = Weak<Facepaint::NativeShare>(n);
  }

  // Dereferences without a check, so it needs a finished Build and a living player.
  Facepaint::NativeShare& Share() { return *share.Get(); }
  // Takes a photo and waits for the preview and for its file (encoded on a worker).
  void TakePhoto() {
    Share().ShareScreenshotWithText("");
    ASSERT_TRUE(t->RunUntil([&] { return Share().texture != nullptr; }, 3)) << "no photo";
    ASSERT_TRUE(t->StepUntil([&] { return store->Exists(Share().screenShotPath); })) << "no photo file";
  }
  // A picture pixel (y down) as seen in the photo (rows top first).
  Vector2 InPhoto(Vector2 picturePixel) {
    // The view has y up, so the picture's downward y is negated.
    const Vector3 s = feed.Get()->ViewCamera()->WorldToScreenPoint({picturePixel.x, -picturePixel.y, 10});
    // The photo's first row is the panel's top edge, 0.8 * 1920 = 1536, so a screen y of 1500
    // becomes row 36. x needs no shift, as the photo starts at the screen's left edge and not at
    // the panel's.
    const float y1 = 0.8f * 1920;
    return {s.x, y1 - s.y};
  }
};

TEST_F(Capture, ThePhotoHoldsTheCameraPictureTheDesignOnTheFaceAndTheTeamFrame) {
  // A photo taken before the face is tracked would lack the design.
  ASSERT_TRUE(t->RunUntil([&] { return faces.Get()->FaceVisible(); }, 2));
  TakePhoto();
  const Texture& photoTexture = *Share().texture;
  if (const char* dump = std::getenv("TERRACE_DUMP_CAPTURE")) {
    const auto png = EncodePng(photoTexture).Value();
    std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The left edge is the screen's: 0.9 * 1080 wide, 0.6 * 1920 high.
  ASSERT_EQ(photoTexture.Width(), 972);
  ASSERT_EQ(photoTexture.Height(), 1152);
  EXPECT_TRUE(photo.Get()->ActiveSelf()) << "the preview shows the photo";

  // The design on the nose tip; the camera picture beside the face (the photograph's
  // grey backdrop, top right of the head); the frame's bar along the top.
  // The design there is shaded by the skin's light at the nose, as on the screen.
  const TrackedFace& face = *faces.Get()->Face();
  // The face is read after the photo was taken. That works because the camera shows a still
  // picture, so the nose hasn't moved.
  const Vector2 nose = InPhoto(Vector2(face.mesh[30]));
  // Capped at 1 so the products below fit in a byte. A light of 0.5 turns 255 into 127, and the
  // design's green stays 0.
  const float light = std::min(1.0f, face.colors[30].r);
  const Color32 shaded{static_cast<uint8_t>(kDesign.r * light), static_cast<uint8_t>(kDesign.g * light),
                       static_cast<uint8_t>(kDesign.b * light), 255};
  EXPECT_TRUE(Near(photoTexture.GetPixel(static_cast<int>(nose.x), static_cast<int>(nose.y)), shaded, 8))
      << "light " << light;
  CameraFrame original;
  ASSERT_TRUE(OpenCameraFile(TERRACE_FACE_PICTURE_FILE).Value()->Read(original));
  const Vector2 wallInPicture{330, 130};
  // Three bytes a pixel in rows of 512: (130 * 512 + 330) * 3 = 200670 is the red byte.
  const size_t i = (130 * 512 + 330) * 3;
  const Color32 wall{original.rgb[i], original.rgb[i + 1], original.rgb[i + 2], 255};
  const Vector2 wallInPhoto = InPhoto(wallInPicture);
  EXPECT_TRUE(Near(photoTexture.GetPixel(static_cast<int>(wallInPhoto.x), static_cast<int>(wallInPhoto.y)), wall, 24));
  // Column 486 is the middle of 972, and row 20 lies well inside the bar.
  EXPECT_TRUE(Near(photoTexture.GetPixel(486, 20), kFrame, 8));

  // The photo file is a JPEG of the photo; the gallery gets a PNG of it.
  auto file = store->ReadBytes(Share().screenShotPath);
  ASSERT_TRUE(file.Ok());
  EXPECT_EQ(DetectImageFormat(file.Value()), ImageFormat::Jpeg);
  EXPECT_EQ(Share().screenShotPath, "screenshot.png");
  Share().SaveToCameraRoll();
  ASSERT_TRUE(t->StepUntil([&] { return !sheet->Entries().empty(); }));
  ASSERT_EQ(sheet->Entries().size(), 1u);
  EXPECT_EQ(sheet->Entries()[0].kind, RecordingShareSheet::Entry::Kind::Save);
  EXPECT_EQ(sheet->Entries()[0].fileName, "facepaint.png");
  auto saved = DecodeImage(sheet->Entries()[0].picture);
  ASSERT_TRUE(saved.Ok());
  EXPECT_EQ(DetectImageFormat(sheet->Entries()[0].picture), ImageFormat::Png);
  // PNG is lossless, so the saved copy must pass the same nose check as the photo itself.
  EXPECT_TRUE(Near(saved.Value()->GetPixel(static_cast<int>(nose.x), static_cast<int>(nose.y)), shaded, 8));

  // Shared with the team's hashtags.
  Share().Share("#marisma #salineros", Share().screenShotPath, "", "");
  ASSERT_TRUE(t->StepUntil([&] { return sheet->Entries().size() >= 2; }));
  // The wait accepts two or more entries; this line fails if sharing recorded an extra one.
  ASSERT_EQ(sheet->Entries().size(), 2u);
  EXPECT_EQ(sheet->Entries()[1].kind, RecordingShareSheet::Entry::Kind::Share);
  EXPECT_EQ(sheet->Entries()[1].text, "#marisma #salineros");
}

TEST_F(Capture, ASecondPhotoReplacesTheFirstAndSharingWithoutTheFileSharesNothing) {
  t->RunFrames(2);
  TakePhoto();
  ASSERT_TRUE(store->Exists("screenshot.png"));
  Share().Close();
  EXPECT_FALSE(photo.Get()->ActiveSelf());
  Share().ShareScreenshotWithText("");
  // No frame has run since the call, so the old file must be deleted within the call itself.
  EXPECT_FALSE(store->Exists("screenshot.png")) << "deleted before the new one is written";
  ASSERT_TRUE(t->StepUntil([&] { return store->Exists("screenshot.png"); }));

  // Takes the file away behind NativeShare's back, so the share below finds nothing to send.
  ASSERT_TRUE(store->DeleteFile("screenshot.png").Ok());
  Share().Share();
  EXPECT_TRUE(sheet->Entries().empty());
  // The photo's texture is let go even though nothing was shared.
  EXPECT_EQ(Share().texture, nullptr);
  EXPECT_TRUE(t->log().Contains("Error sharing .Try again later"));
}

TEST_F(Capture, TheBackKeyClosesThePreviewThenQuits) {
  t->RunFrames(2);
  TakePhoto();
  ASSERT_EQ(Share().shareScreenOrClose.Get()->alpha, 1) << "the preview's controls show with the photo";
  t->player().input().Queue({InputEvent::Kind::KeyDown, {0, 0}, 0, KeyCode::Escape});
  t->RunFrames(1);
  EXPECT_EQ(Share().shareScreenOrClose.Get()->alpha, 0) << "the preview closed";
  EXPECT_FALSE(t->player().QuitRequested());
  // Releases the key so that the next KeyDown is a new press and not a held key.
  t->player().input().Queue({InputEvent::Kind::KeyUp, {0, 0}, 0, KeyCode::Escape});
  t->RunFrames(1);
  t->player().input().Queue({InputEvent::Kind::KeyDown, {0, 0}, 0, KeyCode::Escape});
  t->RunFrames(1);
  // With the preview already closed, the same key now asks to quit.
  EXPECT_TRUE(t->player().QuitRequested());
}

}  // namespace
