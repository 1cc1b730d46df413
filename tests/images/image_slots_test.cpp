// Image slots against a real loopback server: the penalty slot on a raw image, an image
// (as a sprite) or a mesh material; the penalty button's state sprites; the voting and
// portal slots' authored pictures and screen-set files by screen shape.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "image_test_support.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// True only when a texture exists, has a width and its corner pixel matches. One pixel is enough
// because the test pictures are filled with a single colour. The null and width tests come first,
// so a missing picture gives false and never reaches GetPixel.
bool Shows(const std::shared_ptr<Texture>& texture, Color32 color) {
  return texture && texture->Width() > 0 && texture->GetPixel(0, 0) == color;
}

// ---- penalty slot ----------------------------------------------------------------------

enum class Target { RawImage, Image, Mesh };

// The server is a fixture member, so each parameter gets a new one and request counts start from
// zero.
struct PenaltySlotTest : testing::TestWithParam<Target> {
  PictureServer server;
  void SetUp() override {
    // The sides differ, 6 by 4, so a sprite rect with width and height swapped would fail the
    // checks.
    server.Serve("/img/logo.png", kRed, 6, 4);
    server.Serve("/img/other.png", kGreen, 2, 2);
  }
};

// Runs once per target kind. Two slots share one downloader but hold different URLs, so the test
// shows both that the right object is filled and that a finished download is matched by URL.
TEST_P(PenaltySlotTest, ShowsItsPictureWhereTheObjectCanShowIt) {
  Penalty::ServerLoadImage* slot = nullptr;
  Penalty::ServerLoadImage* otherSlot = nullptr;
  std::shared_ptr<Material> material;
  // The build callback runs while the scene's constructor boots the player, so the pointers it
  // fills by reference are set once this statement ends. They must be declared before the scene.
  FeatureScene scene(Feature::Penalty, nullptr, {}, [&](Player& p) {
    GameObject& o = p.CreateObject("slot");
    if (GetParam() == Target::RawImage) o.AddComponent<RawImage>();
    if (GetParam() == Target::Image) o.AddComponent<Image>();
    if (GetParam() == Target::Mesh) {
      // The test keeps its own reference to the material so that it can look at the texture
      // properties afterwards.
      material = std::make_shared<Material>();
      o.AddComponent<MeshRenderer>().SetMaterial(material);
    }
    slot = &o.AddComponent<Penalty::ServerLoadImage>();
    GameObject& other = p.CreateObject("other");
    other.AddComponent<Image>();
    otherSlot = &other.AddComponent<Penalty::ServerLoadImage>();
  });
  const std::string url = server.Url("/img/logo.png");
  // The mesh case uses the 3D call, which also names the material property to fill.
  if (GetParam() == Target::Mesh)
    slot->SetAssetUrl3D(url, "_DecalTex");
  else
    slot->SetAssetUrl(url);
  otherSlot->SetImageURL(server.Url("/img/other.png"));  // stores only: never fetched
  EXPECT_EQ(slot->ImageURL(), url);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(url) == 1; }));

  // The checks below compare pointers with the table's entry, so a slot showing a copy with equal
  // pixels would fail.
  auto texture = Penalty::ImageDownloader::SeverAssets().at(url);
  GameObject& o = slot->gameObject();
  switch (GetParam()) {
    case Target::RawImage:
      EXPECT_EQ(o.GetComponent<RawImage>()->texture, texture);
      break;
    case Target::Image: {
      auto sprite = o.GetComponent<Image>()->sprite;
      ASSERT_TRUE(sprite);
      EXPECT_EQ(sprite->texture, texture);
      // The sprite must cover the whole 6 by 4 picture from its origin, be centred on its pivot
      // and map one pixel to one unit.
      EXPECT_EQ(sprite->rect.x, 0);
      EXPECT_EQ(sprite->rect.y, 0);
      EXPECT_EQ(sprite->rect.width, 6);
      EXPECT_EQ(sprite->rect.height, 4);
      EXPECT_EQ(sprite->pivot.x, 0.5f);
      EXPECT_EQ(sprite->pivot.y, 0.5f);
      EXPECT_EQ(sprite->pixelsPerUnit, 1);
      break;
    }
    case Target::Mesh:
      EXPECT_TRUE(slot->is3D);
      // A property other than the usual main texture is used, so a slot that ignored the given
      // name would leave this one empty and fill _MainTex.
      EXPECT_EQ(material->GetTexture("_DecalTex"), texture);
      EXPECT_FALSE(material->HasTexture("_MainTex"));
      break;
  }
  // The other slot wanted another URL and kept what it had.
  EXPECT_EQ(otherSlot->gameObject().GetComponent<Image>()->sprite, nullptr);
  // Checked after the other download has finished, so frames have run in which an unwanted request
  // could have gone out.
  EXPECT_EQ(server.RequestsFor("/img/other.png"), 0u);
}

// The names are indexed by the enum's value, so their order must follow Target: Mesh is 2 and
// gives names[2]. A new target needs a name here too.
std::string TargetName(const testing::TestParamInfo<Target>& info) {
  const char* names[] = {"RawImage", "Image", "Mesh"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Targets, PenaltySlotTest, testing::Values(Target::RawImage, Target::Image, Target::Mesh),
                         TargetName);

// The URL is set while the slot is enabled, so the download starts and still completes. Only the
// slot's reaction to it must be gone, which is why the test waits for the done event before
// looking at the texture.
TEST(PenaltySlot, ADisabledSlotNoLongerListens) {
  PictureServer server;
  server.Serve("/img/logo.png", kRed);
  Penalty::ServerLoadImage* slot = nullptr;
  FeatureScene scene(Feature::Penalty, nullptr, {}, [&](Player& p) {
    GameObject& o = p.CreateObject("slot");
    o.AddComponent<RawImage>();
    slot = &o.AddComponent<Penalty::ServerLoadImage>();
  });
  slot->SetAssetUrl(server.Url("/img/logo.png"));
  slot->SetEnabled(false);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(server.Url("/img/logo.png")) == 1; }));
  EXPECT_EQ(slot->gameObject().GetComponent<RawImage>()->texture, nullptr);
}

// ---- penalty button slot ---------------------------------------------------------------

TEST(PenaltyButtonSlot, NormalSkinsTheImageAndDisabledStateTapTheOthers) {
  using namespace std::chrono_literals;
  PictureServer server;
  server.Serve("/img/normal.png", kRed, 8, 3);
  server.Serve("/img/tap.png", kBlue, 8, 3);
  server.server().SetDelay("/img/tap.png", 200ms);  // normal arrives first
  // One sprite fills all four button states, so any state that no longer equals it has been
  // replaced.
  auto authored = Sprite::Create(std::make_shared<Texture>(1, 1));
  Penalty::ServerLoadButton* slot = nullptr;
  Button* button = nullptr;
  Image* image = nullptr;
  FeatureScene scene(Feature::Penalty, nullptr, {}, [&](Player& p) {
    GameObject& o = p.CreateObject("button");
    image = &o.AddComponent<Image>();
    button = &o.AddComponent<Button>();
    button->transition = SelectableTransition::SpriteSwap;
    button->spriteState = {authored, authored, authored, authored};
    slot = &o.AddComponent<Penalty::ServerLoadButton>();
  });
  const std::string normal = server.Url("/img/normal.png"), tap = server.Url("/img/tap.png");
  slot->SetButtonAssetsURL(Penalty::AnimatedButton{normal, tap});
  EXPECT_EQ(slot->buttonNormalURL, normal);
  EXPECT_EQ(slot->buttonTapURL, tap);

  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(normal) == 1; }));
  // The next checks describe the moment between the two arrivals. If the tap picture were already
  // in, they would mean nothing, so the test stops here.
  ASSERT_EQ(scene.DoneCount(tap), 0u);
  ASSERT_TRUE(image->sprite);
  EXPECT_TRUE(Shows(image->sprite->texture, kRed));
  EXPECT_EQ(image->sprite->rect.width, 8);
  EXPECT_EQ(image->sprite->pixelsPerUnit, 1);
  // The disabled state must share the very sprite the image shows, while the other three keep the
  // authored one until the tap picture comes.
  EXPECT_EQ(button->spriteState.disabledSprite, image->sprite);
  EXPECT_EQ(button->spriteState.highlightedSprite, authored);
  EXPECT_EQ(button->spriteState.pressedSprite, authored);
  EXPECT_EQ(button->spriteState.selectedSprite, authored);

  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(tap) == 1; }));
  for (const auto& s : {button->spriteState.highlightedSprite, button->spriteState.pressedSprite,
                        button->spriteState.selectedSprite}) {
    ASSERT_TRUE(s);
    EXPECT_TRUE(Shows(s->texture, kBlue));
  }
  // The second arrival must leave alone what the first one set: the disabled state and the image
  // stay red.
  EXPECT_TRUE(Shows(button->spriteState.disabledSprite->texture, kRed));
  EXPECT_TRUE(Shows(image->sprite->texture, kRed));
  // The downloads were counted through the penalty downloader, normal first.
  EXPECT_EQ(scene.downloader().ImageDownloaded, 2);
  // Comparing the whole list checks the order and also that nothing else completed.
  EXPECT_EQ(scene.done, (std::vector<std::string>{normal, tap}));
}

// ---- voting and portal slots ---------------------------------------------------------

struct ScreenCase {
  Feature feature;
  int width, height;
  const char* stem;
  // The reduced fraction as logged, not the plain quotient: 1125 / 2436 is about 0.4618, but times
  // 13 it is about 6.004, so the shape is 6 / 13 and the text is 0.46153846.
  const char* loggedShape;  // voting only
};

std::shared_ptr<Texture> Authored(Color32 c) {
  auto t = std::make_shared<Texture>(2, 2);
  t->Fill(c);
  return t;
}

// Any name under /sets/ gets a picture, so a wrong stem would still download. The tests must
// therefore check the URL itself and not just that something green appeared.
struct ScreenSetSlotTest : testing::TestWithParam<ScreenCase> {
  PictureServer server;
  void SetUp() override {
    // Every file of the set answers with a picture (the decoder goes by content).
    server.server().Get("/sets/.*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(PngBytes(kGreen, 5, 5), "image/png");
    });
  }
};

TEST_P(ScreenSetSlotTest, ShowsTheAuthoredPictureThenTheScreenSetFile) {
  const ScreenCase c = GetParam();
  ScreenSetImageSlot* slot = nullptr;
  RawImage* raw = nullptr;
  std::shared_ptr<Texture> expectedAuthored;
  // The screen size is handed to the constructor, which sets it before booting, because the slot
  // chooses its bucket as it starts.
  FeatureScene scene(c.feature, nullptr, Screen{c.width, c.height, 400}, [&](Player& p) {
    GameObject& o = p.CreateObject("slot");
    raw = &o.AddComponent<RawImage>();
    if (c.feature == Feature::Voting)
      slot = &o.AddComponent<MotmSubmodule::ServerLoadImage>();
    else
      slot = &o.AddComponent<ARPortalSubmodule::ServerLoadImage>();
    // Each bucket's authored picture is a different shade, so the chosen one is visible.
    uint8_t shade = 10;
    // The shades run from 10 for android in steps of 20 to 150 for iphonex, which stays within a
    // byte. The fields are filled in the build callback so that they are there when the slot
    // starts.
    for (auto* field : {&slot->android, &slot->ipad, &slot->ipadretina, &slot->iphone4, &slot->iphone5,
                        &slot->iphone6p7p, &slot->iphone67, &slot->iphonex})
      *field = Authored(Color32{shade, shade, shade, 255}), shade += 20;
  });
  // Started with offlineMode: the authored picture of this screen's bucket is shown.
  const std::string stem = c.stem;
  // This array and the stems below pair up by index and must keep the same order. The ipadretina
  // picture is filled above but left out here, so showing it in place of ipad would fail.
  const std::shared_ptr<Texture>* byStem[] = {&slot->android, &slot->ipad, &slot->iphone4, &slot->iphone5,
                                              &slot->iphone6p7p, &slot->iphone67, &slot->iphonex};
  const char* stems[] = {"android", "ipad", "iphone4", "iphone5", "iphone6p7p", "iphone67", "iphonex"};
  for (size_t i = 0; i < std::size(stems); ++i)
    if (stem == stems[i]) expectedAuthored = *byStem[i];
  // Catches a case whose stem is not in the list, which would otherwise compare against null.
  ASSERT_TRUE(expectedAuthored);
  EXPECT_EQ(raw->texture, expectedAuthored);
  if (c.feature == Feature::Voting) {
    EXPECT_TRUE(scene.log().Contains(c.loggedShape));
  }

  // Both features get the same base and "jpg", but only the portal slot uses that extension. For
  // an ipad shape voting asks for /sets/ipad.png and portal for /sets/ipad.jpg.
  MultipleScreenAssets assets{server.Url("/sets/"), "jpg"};
  std::string url;
  if (c.feature == Feature::Voting) {
    // The cast holds because the build callback created this type for the same feature value.
    static_cast<MotmSubmodule::ServerLoadImage*>(slot)->SetAssetUrl(assets);
    url = server.Url("/sets/" + stem + ".png");
  } else {
    static_cast<ARPortalSubmodule::ServerLoadImage*>(slot)->SetAssetUrl(assets);
    url = server.Url("/sets/" + stem + ".jpg");
  }
  EXPECT_EQ(slot->ImageURL(), url);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(url) == 1; }));
  // A single request shows that only the file for this screen was fetched, not the whole set.
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_TRUE(Shows(raw->texture, kGreen));
  EXPECT_EQ(raw->texture, scene.downloader().Find(url));
}

// Gives names such as voting1080x1920. The feature has to be part of the name, since both features
// run the same sizes and test names must be unique.
std::string ScreenCaseName(const testing::TestParamInfo<ScreenCase>& info) {
  return std::string(NameOf(info.param.feature)) + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// 760 by 1350 is there for the narrow android band: 76 / 135 is about 0.56296, just above the
// 0.5625 of iphone67.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenSetSlotTest,
                         testing::Values(ScreenCase{Feature::Voting, 1080, 1920, "iphone67", "0.5625"},
                                         ScreenCase{Feature::Voting, 1125, 2436, "iphonex", "0.46153846"},
                                         ScreenCase{Feature::Voting, 1536, 2048, "ipad", "0.75"},
                                         ScreenCase{Feature::Voting, 760, 1350, "android", "0.56296295"},
                                         ScreenCase{Feature::Portal, 1080, 1920, "iphone67", ""},
                                         ScreenCase{Feature::Portal, 1125, 2436, "iphonex", ""},
                                         ScreenCase{Feature::Portal, 1536, 2048, "ipad", ""},
                                         ScreenCase{Feature::Portal, 640, 960, "iphone4", ""}),
                         ScreenCaseName);

TEST(VotingSlot, SettingACachedUrlShowsItAtOnceWithoutARequest) {
  PictureServer server;
  server.Serve("/img/head.png", kBlue);
  MotmSubmodule::ServerLoadImage* slot = nullptr;
  RawImage* raw = nullptr;
  auto authored = Authored(kRed);
  FeatureScene scene(Feature::Voting, nullptr, {}, [&](Player& p) {
    GameObject& o = p.CreateObject("slot");
    raw = &o.AddComponent<RawImage>();
    slot = &o.AddComponent<MotmSubmodule::ServerLoadImage>();
    // Set in the build callback, before the slot starts, since the authored picture is shown at
    // start.
    slot->offlineMode = false;
    slot->iphone67 = authored;
  });
  EXPECT_EQ(raw->texture, nullptr);  // not offline: the authored picture is not shown
  const std::string url = server.Url("/img/head.png");
  slot->SetImageURL(url);  // not in the table yet: stored, nothing fetched
  // A few frames give a mistaken download the chance to start before the count is read.
  scene.test().RunFrames(3);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(raw->texture, nullptr);

  scene.Download(url);  // fetched by someone else: the slot hears of it
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(url) == 1; }));
  EXPECT_TRUE(Shows(raw->texture, kBlue));

  // Clearing the texture means the blue seen next can only come from the call below. No frame runs
  // in between, so the picture must be set inside that call.
  raw->texture = nullptr;
  slot->SetImageURL(url);  // now cached: shown during the call
  EXPECT_TRUE(Shows(raw->texture, kBlue));
  // Still the one request from the earlier download, so the second call was answered from the
  // table.
  EXPECT_EQ(server.RequestCount(), 1u);
}

// Two slots download at the same time through one downloader, and the differing colours show that
// each takes only its own picture.
TEST(PortalSlot, SettingTheUrlDownloadsItAndA3DSlotFillsTheMaterial) {
  PictureServer server;
  server.Serve("/img/sky.png", kBlue, 8, 4);
  server.Serve("/img/panel.png", kGreen, 3, 3);
  ARPortalSubmodule::ServerLoadImage* flat = nullptr;
  ARPortalSubmodule::ServerLoadImage* sphere = nullptr;
  auto material = std::make_shared<Material>();
  // The authored texture tiles and is smooth in the distance; the downloaded one must too.
  auto authored = std::make_shared<Texture>(2, 2);
  authored->wrapMode = WrapMode::Repeat;
  authored->filterMode = FilterMode::Trilinear;
  material->SetMainTexture(authored);
  FeatureScene scene(Feature::Portal, nullptr, {}, [&](Player& p) {
    GameObject& panel = p.CreateObject("panel");
    panel.AddComponent<RawImage>();
    flat = &panel.AddComponent<ARPortalSubmodule::ServerLoadImage>();
    GameObject& sky = p.CreateObject("sky");
    sky.AddComponent<MeshRenderer>().SetMaterial(material);
    sphere = &sky.AddComponent<ARPortalSubmodule::ServerLoadImage>();
  });
  const std::string panelUrl = server.Url("/img/panel.png"), skyUrl = server.Url("/img/sky.png");
  flat->SetAssetUrl(panelUrl);
  sphere->SetAsserUrl3D(skyUrl, "_MainTex");
  EXPECT_TRUE(sphere->is3D);
  EXPECT_EQ(sphere->textureName, "_MainTex");
  // Waits for both, as the two downloads may finish in either order.
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(panelUrl) == 1 && scene.DoneCount(skyUrl) == 1; }));
  EXPECT_TRUE(Shows(flat->gameObject().GetComponent<RawImage>()->texture, kGreen));
  EXPECT_TRUE(Shows(material->MainTexture(), kBlue));
  // The authored texture is 2 wide and the served one 8, so this proves the texture was replaced
  // before its wrap and filter modes are compared.
  EXPECT_EQ(material->MainTexture()->Width(), 8);
  EXPECT_EQ(material->MainTexture()->wrapMode, WrapMode::Repeat);
  EXPECT_EQ(material->MainTexture()->filterMode, FilterMode::Trilinear);
}

}  // namespace
