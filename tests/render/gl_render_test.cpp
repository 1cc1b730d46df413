/*
 * Draws small scenes with the GL renderer and checks the pixels that come back. A test adds
 * meshes, cameras or components to the fixture's player, calls Frame, and samples the returned
 * picture; changes to materials, textures and cameras made between two Frame calls must show in
 * the second. At takes view coordinates with the centre at (0, 0) and y up, while GetPixel counts
 * rows from the top, so the same spot has two spellings here. Most scenes leave the background
 * black, which is why kBlack stands for "nothing was drawn". The portal and shapes tests compare
 * whole frames with stored pictures instead of relying on single samples.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/image_codec.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "tests/render/image_compare.h"
#include "tests/render/render_fixture.h"

namespace Terrace::Testing {
namespace {

using GlRender = GlSceneTest;

const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
const Color32 kBlack{0, 0, 0, 255};

// 2x2: red top left, green top right, blue bottom left, white bottom right.
std::shared_ptr<Texture> Quadrants() {
  // Row 0 is the top row of the picture. Point filtering keeps the four colours unmixed, so a
  // sample anywhere inside a quadrant reads one exact colour.
  auto t = std::make_shared<Texture>(2, 2);
  t->SetPixel(0, 0, kRed);
  t->SetPixel(1, 0, kGreen);
  t->SetPixel(0, 1, kBlue);
  t->SetPixel(1, 1, kWhite);
  t->filterMode = FilterMode::Point;
  return t;
}

TEST_F(GlRender, ClearsToTheCameraBackground) {
  // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. The loop below steps by 7 from 0 to 63, so it
  // also samples the first and last row and column.
  camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
  auto frame = Frame();
  ASSERT_EQ(frame->Width(), 64);
  ASSERT_EQ(frame->Height(), 64);
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 64; x += 7) ASSERT_TRUE(Near(frame->GetPixel(x, y), {51, 102, 153, 255})) << x << "," << y;
}

TEST_F(GlRender, TexturedQuadShowsThePictureUprightAndTinted) {
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetMainTexture(Quadrants());
  AddMesh(Shapes::Quad(2, 2), m);
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, -0.5f, 0.5f), kRed));
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0.5f), kGreen));
  EXPECT_TRUE(Near(At(*frame, -0.5f, -0.5f), kBlue));
  EXPECT_TRUE(Near(At(*frame, 0.5f, -0.5f), kWhite));

  // The colour multiplies the texel: the white one becomes 0.5 * 255 = 128 in red and keeps 255 in
  // green and blue.
  m->SetColor({0.5f, 1, 1, 1});
  frame = Frame();
  EXPECT_TRUE(Near(At(*frame, 0.5f, -0.5f), {128, 255, 255, 255}));
}

TEST_F(GlRender, WrapModeDecidesWhatTiledUvsShow) {
  auto texture = Quadrants();
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetMainTexture(texture);
  // The scale makes uv run from 0 to 2 across the quad. At x = 0.25, u is (0.25 + 1) / 2 * 2 =
  // 1.25; at y = -0.25, v is (-0.25 + 1) / 2 * 2 = 0.75, counted up from the bottom and so in the
  // top row of the picture.
  m->SetTextureScale("_MainTex", {2, 2});
  AddMesh(Shapes::Quad(2, 2), m);
  // At view (0.25, -0.25) uv is (1.25, 0.75): repeat wraps to the top-left texel,
  // clamp holds the right edge.
  struct Case {
    WrapMode wrap;
    Color32 expected;
  } cases[] = {{WrapMode::Repeat, kRed}, {WrapMode::Clamp, kGreen}};
  for (const auto& c : cases) {
    // Set between frames without MarkChanged: the wrap mode must take effect on a texture that is
    // already uploaded, with no change to its pixels.
    texture->wrapMode = c.wrap;
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, 0.25f, -0.25f), c.expected)) << int(c.wrap);
  }
}

TEST_F(GlRender, ChangedPixelsAreUploadedAgain) {
  auto texture = std::make_shared<Texture>(1, 1);
  texture->Fill(kRed);
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetMainTexture(texture);
  AddMesh(Shapes::Quad(2, 2), m);
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kRed));
  texture->SetPixel(0, 0, kBlue);  // not yet marked: the GPU copy stays
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kRed));
  texture->MarkChanged();
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kBlue));
  // No MarkChanged follows: Reset alone has to bring both the new size and the new pixels to the
  // GPU. A copy kept at the old 1x1 size could not show two colours.
  texture->Reset(2, 1, {0, 255, 0, 255, 255, 255, 255, 255});  // a new size
  texture->filterMode = FilterMode::Point;
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, -0.5f, 0), kGreen));
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0), kWhite));
}

// A downloaded picture keeps no CPU copy once the GPU has it: it draws on from the GPU
// copy, frame after frame, and its pixels read back through the renderer as they were.
// A picture that keeps its copy (the default) is left alone. Larger than one upload band,
// so that the banded flip is checked against the picture's rows.
TEST_F(GlRender, APictureReleasedAfterUploadDrawsOnAndReadsBack) {
  auto tall = std::make_shared<Texture>(300, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; ++x) tall->SetPixel(x, y, y < 200 ? (x < 150 ? kRed : kGreen) : (x < 150 ? kBlue : kWhite));
  // Taken before the first frame, because drawing releases the CPU pixels and nothing would be
  // left to compare the read-back with.
  const std::vector<uint8_t> original = tall->Pixels();
  tall->filterMode = FilterMode::Point;
  tall->cpuCopy = CpuCopy::ReleaseAfterUpload;
  auto kept = Quadrants();
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetMainTexture(tall);
  AddMesh(Shapes::Quad(2, 2), m);
  auto k = std::make_shared<Material>(Shader::Unlit);
  k->SetMainTexture(kept);
  // The small quad covers 0.8 to 1.0 in the top right corner, nearer to the camera. That gets its
  // texture uploaded too, while staying clear of the samples at 0.5.
  AddMesh(Shapes::Quad(0.2f, 0.2f), k, {0.9f, 0.9f, -0.5f});
  // The first frame uploads the picture and drops its CPU pixels; the second has to draw from the
  // GPU copy alone. The size must survive the release, since Width and Height are still asked for.
  for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, -0.5f, 0.5f), kRed)) << frameNumber;
    EXPECT_TRUE(Near(At(*frame, 0.5f, 0.5f), kGreen)) << frameNumber;
    EXPECT_TRUE(Near(At(*frame, -0.5f, -0.5f), kBlue)) << frameNumber;
    EXPECT_TRUE(Near(At(*frame, 0.5f, -0.5f), kWhite)) << frameNumber;
    EXPECT_FALSE(tall->HasPixels());
    EXPECT_EQ(tall->Width(), 300);
    EXPECT_EQ(tall->Height(), 400);
    EXPECT_TRUE(kept->HasPixels());
  }
  // ReadablePicture is given only the player, so the renderer has to be installed there first. The
  // pointer is built from an empty owner: it has no reference count and deletes nothing, and the
  // fixture keeps the renderer.
  InstallRenderer(player, std::shared_ptr<Renderer>(std::shared_ptr<void>{}, &renderer()));  // not owned
  auto readable = ReadablePicture(player, tall);
  ASSERT_TRUE(readable);
  EXPECT_EQ(readable->Width(), 300);
  EXPECT_EQ(readable->Height(), 400);
  EXPECT_TRUE(readable->Pixels() == original);
  EXPECT_EQ(ReadablePicture(player, kept), kept);  // its own pixels, no copy
  // Never uploaded and without pixels: nothing to read.
  EXPECT_FALSE(ReadablePicture(player, Texture::WithoutPixels(4, 4)));
}

// The view is 2 units high on 64 pixels, so a 0.25 quad covers 8 pixels and each pixel spans 8
// texels. Point filtering picks one of them, black or white. Trilinear filtering reads a smaller
// mip level, and as every 2x2 block of the checker holds two white and two black texels, those
// levels are an even grey of about 128.
TEST_F(GlRender, TrilinearFilteringAveragesAPictureDrawnSmall) {
  auto checker = std::make_shared<Texture>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) checker->SetPixel(x, y, (x + y) % 2 ? kWhite : kBlack);
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetMainTexture(checker);
  AddMesh(Shapes::Quad(0.25f, 0.25f), m);  // 64 texels onto 8 pixels
  checker->filterMode = FilterMode::Point;
  const Color32 point = At(*Frame(), 0.01f, 0.01f);
  // Which texel is hit depends on rounding, so both ends are accepted; a middle grey would mean
  // the picture had been filtered.
  EXPECT_TRUE(point.r < 10 || point.r > 245) << int(point.r);
  checker->filterMode = FilterMode::Trilinear;
  EXPECT_TRUE(Near(At(*Frame(), 0.01f, 0.01f), {128, 128, 128, 255}, 12));
}

// A stencil-writing quad in the middle; a red full-screen quad behind it compares with
// the stencil. Inside the mask the background (black) shows unless red passes.
TEST_F(GlRender, StencilComparisonLimitsWhereObjectsAppear) {
  AddMesh(Shapes::Quad(1, 1), Material::StencilMask(1), {0, 0, 0}, "Portal");
  auto inner = std::make_shared<Material>(Shader::Unlit);
  inner->SetColor({1, 0, 0, 1});
  inner->SetInt("_StencilRef", 1);
  AddMesh(Shapes::Quad(2, 2), inner, {0, 0, 1}, "Inside");
  struct Case {
    // The material's reference, 1, is the left operand and the stored stencil value the right one:
    // 1 within the portal, 0 elsewhere. Greater therefore fails inside (1 > 1) and passes outside
    // (1 > 0).
    int comp;
    bool inside, outside;
  } cases[] = {
      {1, false, false},  // never
      {3, true, false},   // equal: only within the portal
      {6, false, true},   // not equal: only outside it
      {8, true, true},    // always
      {0, true, true},    // no stencil test
      {5, false, true},   // greater: 1 > 0 outside only
      {2, false, false},  // less: 1 < 1 and 1 < 0 both fail
  };
  for (const auto& c : cases) {
    inner->SetInt("_StencilComp", c.comp);
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, 0, 0), c.inside ? kRed : kBlack)) << "comp " << c.comp << " inside";
    // The mask spans -0.5 to 0.5, so 0.8 is outside it but still on the 2x2 red quad.
    EXPECT_TRUE(Near(At(*frame, 0.8f, 0.8f), c.outside ? kRed : kBlack)) << "comp " << c.comp << " outside";
  }
}

TEST_F(GlRender, CullModeHidesFrontOrBackFaces) {
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetColor({0, 1, 0, 1});
  MeshRenderer& quad = AddMesh(Shapes::Quad(2, 2), m);
  struct Case {
    int cullMode;
    bool facingCamera;
    bool visible;
  } cases[] = {
      {2, true, true},  {1, true, false},  {0, true, true},
      {2, false, false}, {1, false, true}, {0, false, true},
      {-3, false, false},  // out of range: back culling
  };
  for (const auto& c : cases) {
    // 2 culls back faces, 1 culls front faces and 0 culls nothing. The out-of-range value is tried
    // on the quad turned away because only back culling hides it there; treated as 0 or 1 it would
    // show.
    m->SetInt("_CullMode", c.cullMode);
    quad.transform().SetEulerAngles({0, c.facingCamera ? 0.0f : 180.0f, 0});
    EXPECT_TRUE(Near(At(*Frame(), 0, 0), c.visible ? kGreen : kBlack))
        << "cull " << c.cullMode << (c.facingCamera ? " facing" : " turned away");
  }
}

// The red quad comes later and would overwrite the blue one if the depth test did not reject it.
TEST_F(GlRender, DepthHidesFartherOpaqueObjects) {
  AddQuad(2, {0, 0, 1, 1}, {0, 0, 0});  // near, blue
  AddQuad(2, {1, 0, 0, 1}, {0, 0, 1});  // far, red, drawn later
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kBlue));
}

TEST_F(GlRender, TransparentDrawsBlendBackToFront) {
  // Created near first: sorting, not creation order, must put the far one first.
  AddQuad(2, {0, 1, 0, 0.5f}, {0, 0, 0}, RenderMode::Transparent);
  // The two orders give different colours, so the expected value proves the sorting: green first
  // and red over it would end at (128, 64, 0).
  AddQuad(2, {1, 0, 0, 0.5f}, {0, 0, 1}, RenderMode::Transparent);
  // black, then red at half: (128,0,0); then green at half: (64,128,0).
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), {64, 128, 0, 255}, 3));
}

TEST_F(GlRender, OpacityScalesTransparentAlphaAndOpaqueIgnoresAlpha) {
  auto& blue = AddQuad(2, {0, 0, 1, 1}, {0, 0, 2});
  auto& red = AddQuad(2, {1, 0, 0, 1}, {0, 0, 0}, RenderMode::Transparent);
  // Opacity multiplies the colour's alpha of 1, so red covers a quarter: 0.25 * 255 = 64 red over
  // 0.75 * 255 = 191 blue.
  red.GetMaterial()->SetFloat("_Opacity", 0.25f);
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), {64, 0, 191, 255}, 3));
  // The blue stays at full strength, while the alpha itself is written to the frame unblended: 0.1
  // * 255 is about 26.
  blue.GetMaterial()->SetColor({0, 0, 1, 0.1f});  // alpha of an opaque material does not blend
  red.SetEnabled(false);
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), {0, 0, 255, 26}, 3));
}

TEST_F(GlRender, RenderTargetIsReadBackAndUsableAsATexture) {
  auto target = std::make_shared<RenderTarget>(32, 16);
  GameObject& o = player.CreateObject("Capture");
  o.transform().SetPosition({0, 0, -5});
  auto& capture = o.AddComponent<Camera>();
  capture.SetOrthographic(true);
  capture.orthographicSize = 1;
  capture.depth = -1;  // before the main camera, which shows its picture
  capture.backgroundColor = {1, 1, 0, 1};
  capture.targetTexture = target;
  // Capture sees only layer 8 and the main camera everything else. Red can therefore reach the
  // main picture only through the target, and the quad that shows the target is not drawn into it:
  // GL leaves sampling a texture while rendering into it undefined.
  capture.cullingMask = 1u << 8;
  auto& marker = AddQuad(0.5f, {1, 0, 0, 1}, {0, 0, 0});
  marker.gameObject().layer = 8;
  camera->cullingMask = ~(1u << 8);

  auto shown = std::make_shared<Material>(Shader::Unlit);
  shown->SetMainTexture(target->GetTexture());
  AddMesh(Shapes::Quad(2, 2), shown, {0, 0, 1});
  EXPECT_FALSE(target->GetTexture()->HasPixels());  // the GPU holds the picture
  auto frame = Frame();

  auto read = renderer().ReadPixels(target.get());
  ASSERT_TRUE(read) << read.ErrorText();
  ASSERT_EQ(read.Value()->Width(), 32);
  ASSERT_EQ(read.Value()->Height(), 16);
  EXPECT_TRUE(Near(read.Value()->GetPixel(1, 1), {255, 255, 0, 255}));
  // The target has 8 pixels per unit (16 rows for a view 2 units high), so the 0.5 marker is about
  // 4 pixels square around (16, 8), and (1, 1) is plain background.
  EXPECT_TRUE(Near(read.Value()->GetPixel(16, 8), kRed));
  // The main camera does not see layer 8 directly, only through the target.
  EXPECT_TRUE(Near(At(*frame, 0.9f, 0.9f), {255, 255, 0, 255}));
  EXPECT_TRUE(Near(At(*frame, 0, 0), kRed));
  EXPECT_EQ(renderer().Stats().cameras, 2);
}

TEST_F(GlRender, ADisabledCaptureCameraRendersOnlyWhenAsked) {
  auto target = std::make_shared<RenderTarget>(8, 8);
  GameObject& o = player.CreateObject("Photo");
  o.transform().SetPosition({0, 0, -5});
  auto& photo = o.AddComponent<Camera>();
  photo.backgroundColor = {0, 1, 1, 1};
  photo.targetTexture = target;
  photo.SetEnabled(false);
  Frame();
  EXPECT_EQ(renderer().Stats().cameras, 1) << "only the main camera";
  // Starts empty on purpose: ReadPixels has to give the picture the target's size as well as its
  // pixels, which the width check below confirms.
  Texture picture(0, 0);
  ASSERT_TRUE(renderer().ReadPixels(target.get(), picture));
  EXPECT_TRUE(Near(picture.GetPixel(4, 4), {0, 0, 0, 0})) << "a fresh target is clear";
  // Draws at once, outside a frame and although the camera is disabled. The target keeps the
  // result, so it can be read straight afterwards.
  renderer().RenderCamera(player, photo);
  ASSERT_TRUE(renderer().ReadPixels(target.get(), picture));
  EXPECT_EQ(picture.Width(), 8);
  EXPECT_TRUE(Near(picture.GetPixel(4, 4), {0, 255, 255, 255}));
}

TEST_F(GlRender, CameraViewportAndDepthOnlyClearLayerCameras) {
  AddQuad(2, {0, 0, 1, 1});
  GameObject& o = player.CreateObject("Overlay");
  o.transform().SetPosition({0, 0, -5});
  auto& overlay = o.AddComponent<Camera>();
  overlay.depth = 5;
  overlay.clearFlags = CameraClearFlags::SolidColor;
  overlay.backgroundColor = {1, 0, 0, 1};
  overlay.rect = {0.5f, 0.5f, 0.5f, 0.5f};  // top-right quarter
  // With an empty mask the camera draws no objects, so its clear is the only thing that can change
  // the picture. glClear ignores the viewport, so the clear has to be limited to the camera's
  // rectangle; otherwise the bottom-left sample would turn red too.
  overlay.cullingMask = 0;
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0.5f), kRed));
  EXPECT_TRUE(Near(At(*frame, -0.5f, -0.5f), kBlue));
  // Clearing depth alone must leave the main camera's colours under the overlay, so the quarter
  // that was red shows blue again.
  overlay.clearFlags = CameraClearFlags::DepthOnly;
  EXPECT_TRUE(Near(At(*Frame(), 0.5f, 0.5f), kBlue));
}

// A 360° picture of four coloured columns seen from the centre of an inverted sphere.
TEST_F(GlRender, InvertedSphereShowsThePanoramaFromInside) {
  auto panorama = std::make_shared<Texture>(4, 2);
  const Color32 columns[4] = {kBlue, {255, 255, 0, 255}, kRed, kGreen};  // u 0..0.25 .. 0.75..1
  // Both rows get the same colour, so only the horizontal direction decides what a sample reads.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) panorama->SetPixel(x, y, columns[x]);
  panorama->filterMode = FilterMode::Point;
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetMainTexture(panorama);
  AddMesh(Shapes::InvertedSphere(10), m);
  camera->SetOrthographic(false);
  camera->fieldOfView = 40;
  camera->transform().SetPosition({0, 0, 0});
  struct Case {
    // The centre of the view looks at u = 0.5 + yaw / 360: -45 gives 0.375 (second column), 135
    // gives 0.875 (last) and -135 gives 0.125 (first).
    float yaw;
    Color32 centre;
  } cases[] = {
      {0, kRed},                    // ahead: u just past 0.5
      {-45, {255, 255, 0, 255}},  // a little left: u just below 0.5
      {135, kGreen},                // behind on the right: u ≈ 0.875
      {-135, kBlue},                // behind on the left: u ≈ 0.125
  };
  for (const auto& c : cases) {
    camera->transform().SetEulerAngles({0, c.yaw, 0});
    auto frame = Frame();
    // Straight ahead, u = 0.5 is the border between two columns. Four pixels to the right is about
    // 3 degrees at this field of view, enough to land clearly in one of them.
    EXPECT_TRUE(Near(frame->GetPixel(32 + 4, 32), c.centre)) << "yaw " << c.yaw;
  }
  // Ahead, left of centre is u < 0.5 (yellow), right of it u > 0.5 (red): not mirrored.
  camera->transform().SetEulerAngles({0, 0, 0});
  auto frame = Frame();
  EXPECT_TRUE(Near(frame->GetPixel(20, 32), {255, 255, 0, 255}));
  EXPECT_TRUE(Near(frame->GetPixel(44, 32), kRed));
}

// From the centre the camera meets only back faces, which the material culls without being told
// to; from z = -6 it meets the front faces.
TEST_F(GlRender, OutwardSphereIsInvisibleFromInsideButSolidFromOutside) {
  auto m = std::make_shared<Material>(Shader::Unlit);
  m->SetColor({0, 1, 0, 1});
  AddMesh(Shapes::Sphere(2), m);
  camera->SetOrthographic(false);
  camera->transform().SetPosition({0, 0, 0});
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kBlack));
  camera->transform().SetPosition({0, 0, -6});
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kGreen));
}

TEST_F(GlRender, LitShaderFollowsTheLightDirection) {
  auto m = std::make_shared<Material>(Shader::Lit);
  AddMesh(Shapes::Quad(2, 2), m);  // faces -z, towards the camera
  renderer().settings.ambientLight = {0.2f, 0.2f, 0.2f, 1};
  GameObject& l = player.CreateObject("Sun");
  auto& light = l.AddComponent<Light>();
  light.intensity = 0.5f;
  struct Case {
    Vector3 euler;
    // The level is 255 * (ambient + intensity * cosine of the angle to the face), for instance 255
    // * (0.2 + 0.5 * 0.5) = 115 at 60 degrees. The cosine stops at zero, so a light from behind
    // adds nothing and does not darken the ambient part.
    int expected;  // grey level
  } cases[] = {
      {{0, 0, 0}, 179},    // shines along +z onto the face: 0.2 + 0.5
      {{0, 60, 0}, 115},   // at 60°: 0.2 + 0.25
      {{0, 180, 0}, 51},   // from behind: ambient only
  };
  for (const auto& c : cases) {
    l.transform().SetEulerAngles(c.euler);
    const int g = c.expected;
    EXPECT_TRUE(Near(At(*Frame(), 0, 0), {uint8_t(g), uint8_t(g), uint8_t(g), 255}, 3)) << c.euler.y;
  }
  light.SetEnabled(false);
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), {51, 51, 51, 255}, 3));
}

TEST_F(GlRender, DecalLaysItsPictureOverTheMainTexture) {
  auto base = std::make_shared<Texture>(1, 1);
  base->Fill({0, 0, 255, 255});
  // The clear half is red in its colour channels too, so the right side stays blue only if the
  // decal's alpha decides the mix.
  auto decal = std::make_shared<Texture>(2, 1);
  decal->SetPixel(0, 0, {255, 0, 0, 255});  // left half opaque red
  decal->SetPixel(1, 0, {255, 0, 0, 0});    // right half clear
  decal->filterMode = FilterMode::Point;
  auto m = std::make_shared<Material>(Shader::Decal);
  m->SetMainTexture(base);
  m->SetTexture("_DecalTex", decal);
  AddMesh(Shapes::Quad(2, 2), m);
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, -0.5f, 0), kRed));
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0), kBlue));
}

TEST_F(GlRender, SubMeshesUseTheirOwnMaterialsAndMissingOnesAreSkipped) {
  auto mesh = std::make_shared<Mesh>();
  // Vertices 0 to 3 form the left half and 4 to 7 the right. The triangles run clockwise as the
  // camera sees them; the reverse order would make them back faces and cull them.
  mesh->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
  mesh->SetTriangles({4, 5, 6, 4, 6, 7}, 1);
  auto red = std::make_shared<Material>(), green = std::make_shared<Material>();
  red->SetColor({1, 0, 0, 1});
  green->SetColor({0, 1, 0, 1});
  auto& r = AddMesh(mesh, red);
  // Materials match sub-meshes by index, so this one is for sub-mesh 1. Taking it away again
  // leaves that sub-mesh without a material, and the background shows in its place.
  r.materials.push_back(green);
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, -0.5f, 0), kRed));
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0), kGreen));
  r.materials.pop_back();
  frame = Frame();
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0), kBlack));
}

TEST_F(GlRender, ABrokenMeshIsSkippedWithOneWarning) {
  ScopedLogCapture log;
  auto mesh = Shapes::Quad(2, 2);
  mesh->name = "broken";
  // 99 is past the end of the quad's vertices, so the mesh must be refused before it is drawn. Two
  // frames follow and the log must still hold a single line: the warning comes once per broken
  // mesh, not once per frame.
  mesh->SetTriangles({0, 1, 99});
  AddMesh(mesh, std::make_shared<Material>());
  EXPECT_TRUE(Near(At(*Frame(), 0, 0), kBlack));
  Frame();
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("Mesh 'broken' not drawn"));
}

TEST_F(GlRender, OverlayDrawsOverCamerasWithScissorAndStraightAlpha) {
  AddQuad(2, {0, 0, 1, 1});
  // The list measures y from the bottom and GetPixel from the top, so screen row y is read at 63 -
  // y: (10, 54) is y = 9, inside the white quad, and (60, 3) is y = 60, inside the scissor, which
  // starts at 54.
  UiDrawList list;
  // Bottom-left quarter in screen pixels (origin bottom left), half-transparent white.
  list.AddQuad(nullptr, {{{0, 0}, {0, 0}, {1, 1, 1, 0.5f}},
                         {{32, 0}, {1, 0}, {1, 1, 1, 0.5f}},
                         {{32, 32}, {1, 1}, {1, 1, 1, 0.5f}},
                         {{0, 32}, {0, 1}, {1, 1, 1, 0.5f}}});
  // A red full-screen quad clipped to a 10x10 scissor at the top right.
  list.AddQuad(nullptr, {{{0, 0}, {0, 0}, {1, 0, 0, 1}},
                         {{64, 0}, {1, 0}, {1, 0, 0, 1}},
                         {{64, 64}, {1, 1}, {1, 0, 0, 1}},
                         {{0, 64}, {0, 1}, {1, 0, 0, 1}}},
               ScissorRect{54, 54, 10, 10, true});
  // A glyph-like texture: coverage in alpha, colour from the vertices.
  auto glyph = std::make_shared<Texture>(1, 1);
  // The texel is black with full alpha. Multiplied as an ordinary picture it would turn the quad
  // black; the last argument below makes only its alpha count, so the green of the vertices shows.
  glyph->Fill({0, 0, 0, 255});
  list.AddQuad(glyph, {{{40, 0}, {0, 0}, {0, 1, 0, 1}},
                       {{50, 0}, {1, 0}, {0, 1, 0, 1}},
                       {{50, 10}, {1, 1}, {0, 1, 0, 1}},
                       {{40, 10}, {0, 1}, {0, 1, 0, 1}}},
               {}, true);
  renderer().RenderFrame(player, {&list});
  auto frame = renderer().ReadPixels(nullptr).Value();
  // Straight alpha: the white is weighted by 0.5 when blended, giving 128 in red and green, while
  // blue is full on both sides and stays 255.
  EXPECT_TRUE(Near(frame->GetPixel(10, 54), {128, 128, 255, 255}, 3));  // bottom left, blended
  EXPECT_TRUE(Near(frame->GetPixel(10, 10), kBlue));                   // top left untouched
  EXPECT_TRUE(Near(frame->GetPixel(60, 3), kRed));                     // inside the scissor
  EXPECT_TRUE(Near(frame->GetPixel(50, 3), kBlue));                    // outside it
  EXPECT_TRUE(Near(frame->GetPixel(45, 58), kGreen));                  // alpha-only texture
  EXPECT_EQ(renderer().Stats().uiCommands, 3);
}

TEST_F(GlRender, TrailDrawsARibbonBehindAMovingObject) {
  GameObject& ball = player.CreateObject("Ball");
  auto& trail = ball.AddComponent<TrailRenderer>();
  trail.time = 10;
  trail.startWidth = trail.endWidth = 0.2f;
  trail.startColor = trail.endColor = {1, 1, 1, 1};
  // Eleven steps carry the ball from -0.8 to 0.8, each leaving one point. The samples at -0.5 and
  // 0.5 fall between points (-0.64 and -0.48, 0.48 and 0.64), so the ribbon has to join them. It
  // is 0.2 wide and ends well below y = 0.5.
  for (int i = 0; i <= 10; ++i) {
    ball.transform().SetPosition({-0.8f + 0.16f * float(i), 0, 0});
    player.Step();
  }
  EXPECT_EQ(trail.PointCount(), 11);
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, -0.5f, 0), kWhite));
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0), kWhite));
  EXPECT_TRUE(Near(At(*frame, 0, 0.5f), kBlack));
}

TEST_F(GlRender, ScreenshotOfTheNextFrameIsWrittenAsPng) {
  AddQuad(1, {1, 0, 0, 1});
  // The deleter does nothing: the service shares the renderer, but the fixture goes on owning it.
  auto shared = std::shared_ptr<Renderer>(&renderer(), [](Renderer*) {});
  RenderService& service = InstallRenderer(player, shared, RenderPolicy::OnRequest);
  const int before = renderer().Stats().frames;
  player.Step();
  EXPECT_EQ(renderer().Stats().frames, before) << "nothing asked for a frame";

  const auto path = TestOutputDirectory() / "render-screenshot" / "frame.png";
  // A picture left by an earlier run would otherwise be loaded below and hide a failed write.
  std::filesystem::remove(path);
  ScopedLogCapture log;
  int submitted = 0;
  auto keep = service.overlay().beforeRender.Subscribe([&] {
    ++submitted;
    UiDrawList list;
    list.AddQuad(nullptr, {{{0, 0}, {0, 0}, {0, 1, 0, 1}},
                           {{8, 0}, {1, 0}, {0, 1, 0, 1}},
                           {{8, 8}, {1, 1}, {0, 1, 0, 1}},
                           {{0, 8}, {0, 1}, {0, 1, 0, 1}}});
    service.overlay().Submit(std::move(list));
  });
  service.RequestScreenshot(path.string());
  std::shared_ptr<Texture> captured;
  // Both requests are made before the same step, so one frame has to serve them: the frame count
  // and the overlay's beforeRender count each rise by one. The callback writes to a local and is
  // expected to have run by the time Step returns.
  service.RequestCapture([&](Result<std::shared_ptr<Texture>> r) { captured = r.ValueOr(nullptr); });
  player.Step();
  EXPECT_EQ(renderer().Stats().frames, before + 1);
  EXPECT_EQ(submitted, 1);
  EXPECT_TRUE(log.Contains("Screenshot written: " + path.string()));
  auto written = LoadImageFile(path);
  ASSERT_NE(written, nullptr);
  ASSERT_NE(captured, nullptr);
  // PNG loses nothing, so the file and the captured picture must agree byte for byte, with no
  // tolerance.
  EXPECT_EQ(written->Pixels(), captured->Pixels());
  EXPECT_TRUE(Near(written->GetPixel(32, 32), kRed));
  EXPECT_TRUE(Near(written->GetPixel(2, 61), kGreen));  // overlay, bottom left
  player.Step();
  EXPECT_EQ(renderer().Stats().frames, before + 1) << "one request, one frame";
  // The service holds the renderer without owning it, so it is taken out here, while the fixture's
  // renderer is still alive.
  player.services().Remove<RenderService>();
}

TEST_F(GlRender, SpriteRendererDrawsItsRectAtItsPivotAndSize) {
  auto sheet = std::make_shared<Texture>(4, 2);
  sheet->Fill(kBlue);
  sheet->SetPixel(2, 0, kRed);  // the sprite: the right half, red on top, green below
  sheet->SetPixel(3, 0, kRed);
  sheet->SetPixel(2, 1, kGreen);
  sheet->SetPixel(3, 1, kGreen);
  sheet->filterMode = FilterMode::Point;
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = sheet;
  sprite->rect = {2, 0, 2, 2};
  // The pivot is the bottom-left corner and sits at the object's position, so the sprite covers 0
  // to 1 in x and y. The blue left half of the sheet must not appear at all.
  sprite->pivot = {0, 0};
  sprite->pixelsPerUnit = 2;  // 2 pixels: one metre
  GameObject& o = player.CreateObject("Sprite");
  auto& renderer2d = o.AddComponent<SpriteRenderer>();
  renderer2d.sprite = sprite;
  auto frame = Frame();
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0.75f), kRed));
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0.25f), kGreen));
  EXPECT_TRUE(Near(At(*frame, -0.5f, 0.5f), kBlack)) << "left of the pivot";
  EXPECT_TRUE(Near(At(*frame, 0.5f, -0.5f), kBlack)) << "below the pivot";
  // The flip turns the picture over within the same square and does not move it below the pivot,
  // so the upper sample now reads green. Half alpha over black makes it 128.
  renderer2d.flipY = true;
  renderer2d.color = {1, 1, 1, 0.5f};
  frame = Frame();
  EXPECT_TRUE(Near(At(*frame, 0.5f, 0.75f), {0, 128, 0, 255}, 3));
}

// A doorway on the floor of a room: the world behind it (a panorama and a ball) only
// shows through the doorway until the viewer steps in and the comparison is switched off.
TEST_F(GlRender, PortalMatchesTheReferencePicture) {
  player.screen().width = 90;
  player.screen().height = 160;
  camera->SetOrthographic(false);
  camera->fieldOfView = 60;
  camera->backgroundColor = {0.55f, 0.6f, 0.65f, 1};
  camera->transform().SetPosition({0, 1.5f, -4});
  camera->transform().LookAt(Vector3{0, 1, 0});
  auto floorMaterial = std::make_shared<Material>(Shader::Unlit);
  floorMaterial->SetColor({0.35f, 0.33f, 0.3f, 1});
  AddMesh(Shapes::Plane(10, 5), floorMaterial, {0, 0, -2.5f});  // the room's floor ends at the doorway
  AddMesh(Shapes::Quad(1.2f, 2), Material::StencilMask(1), {0, 1, 0}, "Doorway");
  auto panorama = std::make_shared<Texture>(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      panorama->SetPixel(x, y, Color32{uint8_t(40 + 25 * x), uint8_t(60 + 40 * y), uint8_t(200 - 20 * x), 255});
  auto inside = std::make_shared<Material>(Shader::Unlit);
  inside->SetMainTexture(panorama);
  // 3 passes where the stencil equals the reference, so the panorama and the ball appear only on
  // pixels the doorway has marked with 1.
  inside->SetInt("_StencilComp", 3);
  inside->SetInt("_StencilRef", 1);
  AddMesh(Shapes::InvertedSphere(6), inside, {0, 1, 6}, "World");
  auto ball = std::make_shared<Material>(Shader::Unlit);
  ball->SetColor({1, 0.8f, 0.1f, 1});
  ball->SetInt("_StencilComp", 3);
  ball->SetInt("_StencilRef", 1);
  AddMesh(Shapes::Sphere(0.6f), ball, {0.8f, 1.2f, 3}, "Ball");
  auto frame = Frame();
  EXPECT_TRUE(MatchesReference(*frame, "portal_outside", ImageTolerance{8, 0.01}));
  // Through the doorway: the panorama; beside it: the room's background.
  const Vector3 door = camera->WorldToScreenPoint({0, 1, 0});
  // WorldToScreenPoint measures y from the bottom, hence 160 - y for the row. The colour is the
  // camera's background: 0.55, 0.6 and 0.65 of 255 are about 140, 153 and 166.
  EXPECT_FALSE(Near(frame->GetPixel(int(door.x), 160 - int(door.y)), {140, 153, 166, 255}, 8));
  EXPECT_TRUE(Near(frame->GetPixel(3, 20), {140, 153, 166, 255}, 2));
  // 8 passes everywhere. The camera has not moved, so the panorama now covering (3, 20), which
  // held background before, comes from the comparison alone.
  inside->SetInt("_StencilComp", 8);
  ball->SetInt("_StencilComp", 8);
  frame = Frame();
  EXPECT_FALSE(Near(frame->GetPixel(3, 20), {140, 153, 166, 255}, 8)) << "inside, the world is everywhere";
}

// The built-in shapes, lit, against a stored picture (tests/render/reference/shapes.png).
TEST_F(GlRender, ShapesMatchTheReferencePicture) {
  // Set before the first frame, which takes its size from the screen. The stored picture depends
  // on this size and on every position, colour and light below, so changing one of them calls for
  // a new reference.
  player.screen().width = 160;
  player.screen().height = 120;
  camera->SetOrthographic(false);
  camera->fieldOfView = 50;
  camera->backgroundColor = {0.12f, 0.14f, 0.2f, 1};
  camera->transform().SetPosition({0, 2.2f, -6});
  camera->transform().LookAt(Vector3{0, 0.3f, 0});
  GameObject& sun = player.CreateObject("Sun");
  sun.AddComponent<Light>().intensity = 0.9f;
  sun.transform().SetEulerAngles({50, 30, 0});
  renderer().settings.ambientLight = {0.3f, 0.3f, 0.35f, 1};
  // Makes a new material on each call, so the shapes do not share a colour.
  auto lit = [](Vector4 c) {
    auto m = std::make_shared<Material>(Shader::Lit);
    m->SetColor(c);
    return m;
  };
  AddMesh(Shapes::Plane(8, 6, 4), lit({0.25f, 0.6f, 0.3f, 1}), {0, -0.6f, 1});
  AddMesh(Shapes::Box({0.9f, 0.9f, 0.9f}), lit({0.9f, 0.3f, 0.2f, 1}), {-2, -0.15f, 0.5f})
      .transform().SetEulerAngles({0, 30, 0});
  AddMesh(Shapes::Sphere(0.5f), lit({0.9f, 0.9f, 0.95f, 1}), {-0.7f, -0.1f, 0});
  // The second material is for the cylinder's sub-mesh 1, as materials are matched by index.
  AddMesh(Shapes::Cylinder(0.35f, 1.2f), lit({0.2f, 0.4f, 0.9f, 1}), {0.6f, 0, 0.2f}).materials.push_back(
      lit({0.9f, 0.8f, 0.2f, 1}));
  AddMesh(Shapes::Capsule(0.3f, 1.4f), lit({0.8f, 0.3f, 0.8f, 1}), {1.8f, 0.1f, 0});
  auto panel = std::make_shared<Material>(Shader::Unlit);
  panel->SetColor({1, 1, 1, 0.7f});
  // Alpha 0.7 blends only in transparent mode; an opaque material would draw the panel solid
  // white.
  panel->renderMode = RenderMode::Transparent;
  AddMesh(Shapes::RoundedPanel(1.6f, 0.6f, 0.2f), panel, {0, 1.4f, 1.5f});
  auto frame = Frame();
  ASSERT_EQ(frame->Width(), 160);
  EXPECT_TRUE(MatchesReference(*frame, "shapes", ImageTolerance{8, 0.01}));
}

}  // namespace
}  // namespace Terrace::Testing
