/*
 * Builds the gallery in code: a canvas with a gradient, a header and one or two columns of
 * sections, where each section helper takes its parent and its distance from the top.
 * BuildGalleryScene picks the layout from the screen's shape and passes fixed tops, so a new
 * section height has to be carried into the tops of both layouts. The club's style supplies the
 * accent colours, and its document the name used in the title and the chant. PortalSection also
 * creates objects outside the canvas, a camera, a light and some meshes, and brings them onto the
 * page through a render target.
 */
#include "apps/gallery/gallery_scene.h"

#include <cmath>
#include <string>

#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_target.h"
#include "engine/render/shapes.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Terrace {

namespace {


// Turns a 0 to 1 channel into a byte, rounded to nearest by the added half: 0.52 gives 133.1 and
// so 133. The clamp matters because casting a float outside the byte's range is undefined.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Mown pitch stripes with a centre circle: the raw image's texture.
std::shared_ptr<Texture> PitchTexture() {
  auto t = std::make_shared<Texture>(256, 160);
  for (int y = 0; y < t->Height(); ++y) {
    for (int x = 0; x < t->Width(); ++x) {
      // Stripes are 32 pixels wide, so the 256 pixel width holds eight, light and dark in turn
      // from a light one at the left.
      const bool stripe = (x / 32) % 2 == 0;
      float g = stripe ? 0.52f : 0.45f;
      const float dx = static_cast<float>(x) - 128, dy = static_cast<float>(y) - 80;
      // Distance of the pixel from a circle of radius 34 around the texture's centre (128, 80).
      // Keeping what is under 1.6 draws a line about three pixels wide.
      const float ring = std::abs(std::sqrt(dx * dx + dy * dy) - 34);
      // The second test adds the halfway line: dx is a whole number here, so columns 127, 128 and
      // 129 pass.
      const bool line = ring < 1.6f || std::abs(dx) < 1.2f;
      Color32 c = line ? Color32{238, 242, 236, 255} : Color32{Byte(0.12f), Byte(g), Byte(0.18f), 255};
      t->SetPixel(x, y, c);
    }
  }
  t->MarkChanged();
  return t;
}

// Sky-blue and teal bands: what is seen through the portal.
std::shared_ptr<Texture> PanoramaTexture() {
  auto t = std::make_shared<Texture>(128, 64);
  // Repeat wrapping joins up at the sides because 128 pixels make sixteen bands of 8: the last is
  // dark and the first light, so the alternation carries on over the seam.
  t->wrapMode = WrapMode::Repeat;
  for (int y = 0; y < t->Height(); ++y) {
    for (int x = 0; x < t->Width(); ++x) {
      const float v = static_cast<float>(y) / static_cast<float>(t->Height());
      const bool band = (x / 8) % 2 == 0;
      const Vector4 sky{0.45f + 0.3f * v, 0.7f + 0.2f * v, 0.95f, 1};
      // The darker band also scales the vector's fourth component to 0.85, which has no effect
      // because the pixel is written with a fixed alpha of 255.
      const Vector4 c = band ? sky : sky * 0.85f;
      t->SetPixel(x, y, {Byte(c.x), Byte(c.y), Byte(c.z), 255});
    }
  }
  t->MarkChanged();
  return t;
}

// A band of the page: `top` and `height` in reference units from the top, across the
// parent's width from xMin to xMax (fractions).
RectTransform& Section(GameObject& parent, const std::string& name, float top, float height, float xMin = 0,
                       float xMax = 1) {
  // Both anchors lie on the parent's top edge and the pivot is the section's own top, so a section
  // with top 320 and height 200 covers 320 to 520 below that edge. The width is the anchored span
  // less 80, which leaves 40 on either side.
  RectTransform& r = Ui::MakeRect(parent, name);
  r.SetAnchors({xMin, 1}, {xMax, 1});
  r.pivot = {0.5f, 1};
  r.sizeDelta = {-80, height};
  r.SetAnchoredPosition({0, -top});
  return r;
}

// Titles a section with a strip 40 high along its top edge. The sections place their own content
// below that, so a taller caption would run into it.
Text& Caption(GameObject& parent, const std::string& text) {
  Text& t = Ui::MakeLabel(parent, "Caption", text, 30, ClubStyle().muted, TextAnchor::UpperLeft, FontStyle::Bold);
  Ui::Place(t.rectTransform(), {0, 1}, {1, 1}, {0, 40}, {0, -20});
  return t;
}

void TextSection(GameObject& page, float top) {
  RectTransform& s = Section(page, "Texts", top, 300);
  Caption(s.gameObject(), "TEXT");
  Text& headline = Ui::MakeLabel(s.gameObject(), "Headline", "¡Golazo de Núñez en el 90'!", 56, ClubStyle().text,
                                 TextAnchor::UpperLeft, FontStyle::Bold);
  Ui::Place(headline.rectTransform(), {0, 1}, {1, 1}, {0, 72}, {0, -86});
  // The chant names the club by its name's last word ("Racing Albufera": «¡Visca el Albufera!»).
  const std::string& club = ClubLook::Current().document.name;
  // Takes what follows the last space: in "Racing Albufera" the space is at 6, so the word starts
  // at 7. For a name without a space find_last_of returns npos, and npos + 1 wraps to 0, which
  // keeps the whole name.
  const std::string chant = club.empty() ? "«¡Vamos, equipo!»" : "«¡Visca el " + club.substr(club.find_last_of(' ') + 1) + "!»";
  Text& body = Ui::MakeLabel(s.gameObject(), "Body",
                             "La afición canta: " + chant + ". Niño, cañón, façade, à bientôt, "
                             "élan, pingüino, col·lecció i il·lusió.",
                             40, ClubStyle().text, TextAnchor::UpperLeft);
  Ui::Place(body.rectTransform(), {0, 1}, {1, 1}, {0, 160}, {0, -210});
}

// Shows the filled, the unfilled and the disabled look side by side. Each button is anchored at a
// fraction of the section's width, so the three spread with the column while their size stays 300
// by 120.
void ButtonSection(GameObject& page, float top) {
  RectTransform& s = Section(page, "Buttons", top, 200);
  Caption(s.gameObject(), "BUTTONS");
  struct ButtonLook {
    const char* name;
    const char* label;
    bool filled;
    bool interactable;
    float x;
  };
  for (const ButtonLook& b : {ButtonLook{"playButton", "Play", true, true, 0.17f}, ButtonLook{"rulesButton", "Rules", false, true, 0.5f},
                        ButtonLook{"lockedButton", "Locked", true, false, 0.83f}}) {
    Button& button = Ui::MakeButton(s.gameObject(), b.name, b.label, ClubStyle(), b.filled);
    button.interactable = b.interactable;
    Ui::Place(*button.GetComponent<RectTransform>(), {b.x, 0}, {b.x, 0}, {300, 120}, {0, 70});
  }
}

// Shows a field in both of its states: the first gets no value and so keeps its hint, the second
// is given a name with accents through SetValue.
void InputSection(GameObject& page, float top) {
  RectTransform& s = Section(page, "Inputs", top, 310);
  Caption(s.gameObject(), "INPUT FIELDS");
  InputField& empty = Ui::MakeInputField(s.gameObject(), "emailField", "Your e-mail", ClubStyle());
  Ui::Place(*empty.GetComponent<RectTransform>(), {0, 1}, {1, 1}, {0, 110}, {0, -115});
  InputField& filled = Ui::MakeInputField(s.gameObject(), "nameField", "Your name", ClubStyle());
  Ui::Place(*filled.GetComponent<RectTransform>(), {0, 1}, {1, 1}, {0, 110}, {0, -240});
  filled.SetValue("Iñaki Etxeberría");
}

void ImageSection(GameObject& page, float top, Player& player) {
  RectTransform& s = Section(page, "Images", top, 300);
  Caption(s.gameObject(), "IMAGES");
  // A countdown ring: a radial fill over a faint track.
  Image& track = Ui::MakePanel(s.gameObject(), "RingTrack", {1, 1, 1, 0.15f});
  track.sprite = Ui::CircleSprite(player);
  Ui::Place(track.rectTransform(), {0, 0}, {0, 0}, {200, 200}, {110, 120});
  // The countdown is three layers over one another: the faint track, the coloured ring as its
  // child, then the hole. The hole has to be added after the ring so that it covers the ring's
  // middle.
  Image& ring = Ui::MakePanel(track.gameObject(), "Ring", ClubStyle().secondary);
  ring.sprite = Ui::CircleSprite(player);
  ring.type = ImageType::Filled;
  ring.fillMethod = FillMethod::Radial360;
  ring.fillOrigin = FillOrigin::RadialTop;
  // Goes with the "39" in the middle: 39 seconds of 60 is 0.65. The two are set separately, so
  // change them together.
  ring.fillAmount = 0.65f;
  Image& hole = Ui::MakePanel(track.gameObject(), "Hole", ClubStyle().background);
  hole.sprite = Ui::CircleSprite(player);
  // An inset of 36 on every side of the 200 wide track leaves a disc of 128, and so a ring 36
  // thick.
  hole.rectTransform().Stretch(36, 36, 36, 36);
  Text& seconds = Ui::MakeLabel(hole.gameObject(), "Seconds", "39", 56, ClubStyle().text, TextAnchor::MiddleCenter,
                                FontStyle::Bold);
  (void)seconds;

  // A progress bar: a horizontal fill.
  Image& bar = Ui::MakePanel(s.gameObject(), "BarTrack", {1, 1, 1, 0.15f}, 20);
  Ui::Place(bar.rectTransform(), {0, 0}, {0, 0}, {330, 40}, {420, 200});
  Image& fill = Ui::MakePanel(bar.gameObject(), "BarFill", ClubStyle().secondary);
  fill.type = ImageType::Filled;
  fill.fillMethod = FillMethod::Horizontal;
  // Matches the "40 % votado" label beside the bar, which is plain text and does not follow this
  // value.
  fill.fillAmount = 0.4f;
  Text& percent = Ui::MakeLabel(s.gameObject(), "Percent", "40 % votado", 34, ClubStyle().text, TextAnchor::MiddleLeft);
  Ui::Place(percent.rectTransform(), {0, 0}, {0, 0}, {330, 50}, {420, 140});

  // A raw image: a pitch drawn in code.
  RectTransform& pitchRect = Ui::MakeRect(s.gameObject(), "Pitch");
  // 320 by 200 has the same 1.6 proportion as the 256 by 160 texture, so the centre circle stays
  // round.
  Ui::Place(pitchRect, {1, 0}, {1, 0}, {320, 200}, {-160, 120});
  RawImage& pitch = pitchRect.gameObject().AddComponent<RawImage>();
  pitch.texture = PitchTexture();
}

void GroupSection(GameObject& page, float top) {
  RectTransform& s = Section(page, "Groups", top, 190);
  Caption(s.gameObject(), "CANVAS GROUPS");
  const float alphas[] = {1, 0.5f, 0.25f};
  GameObject* parent = &s.gameObject();
  float x = 0;
  for (int i = 0; i < 3; ++i) {
    // Each badge sits in a group at half the alpha of the one before (nested groups multiply).
    RectTransform& holder = Ui::MakeRect(*parent, "Group" + std::to_string(i));
    if (i > 0) Ui::AddGroup(holder.gameObject(), 0.5f);
    Image& badge = Ui::MakePanel(holder.gameObject(), "Badge", ClubStyle().secondary, 28);
    // The holders are not moved, just the badges, so the offset grows by 320 a step instead of
    // adding up through the nesting: 170, 490 and 810, with 40 between badges 280 wide.
    Ui::Place(badge.rectTransform(), {0, 0}, {0, 0}, {280, 100}, {170 + x, 60});
    // std::to_string writes six decimals, so four characters of "0.500000" give "0.50".
    Text& label = Ui::MakeLabel(badge.gameObject(), "Alpha", "alpha " + std::to_string(alphas[i]).substr(0, 4), 38,
                                ClubStyle().textOnSurface, TextAnchor::MiddleCenter, FontStyle::Bold);
    (void)label;
    parent = &holder.gameObject();
    x += 320;
  }
}

void ListSection(GameObject& page, float top, float xMin, float xMax) {
  RectTransform& s = Section(page, "Leaderboard", top, 460, xMin, xMax);
  Caption(s.gameObject(), "RECYCLING LIST");
  Image& view = Ui::MakePanel(s.gameObject(), "View", {1, 1, 1, 0.06f}, 24);
  Ui::Place(view.rectTransform(), {0, 0}, {1, 0}, {0, 390}, {0, 195});
  RecyclingList& list = Ui::MakeRecyclingList(view.gameObject(), 86);
  // Builds a row with empty labels; the FillItem handler below writes the texts. That handler
  // finds them by position, so rank, name and score must be created in this order.
  list.rowFactory = [](RectTransform& parent) -> GameObject& {
    Image& row = Ui::MakePanel(parent.gameObject(), "Row", {1, 1, 1, 0.0f});
    Text& rank = Ui::MakeLabel(row.gameObject(), "Rank", "", 40, ClubStyle().secondary, TextAnchor::MiddleLeft,
                               FontStyle::Bold);
    rank.rectTransform().Stretch(30, 0, 0, 0);
    Text& name = Ui::MakeLabel(row.gameObject(), "Name", "", 34, ClubStyle().text, TextAnchor::MiddleLeft);
    // Leaves 95 at the left for the rank and 150 at the right for the score.
    name.rectTransform().Stretch(95, 0, 150, 0);
    name.horizontalOverflow = HorizontalWrapMode::Overflow;
    Text& score = Ui::MakeLabel(row.gameObject(), "Score", "", 34, ClubStyle().text, TextAnchor::MiddleRight,
                                FontStyle::Bold);
    score.rectTransform().Stretch(0, 0, 30, 0);
    return row.gameObject();
  };
  static const char* kNames[] = {"Lucía F.", "Jordi P.", "Ane E.", "Mateo N.", "Chloé D.", "Iker G.", "Núria V.",
                                 "Álvaro P."};
  // A row object is reused for other indices, so the handler sets all three texts and the
  // background each time. A value set for some indices alone would stay behind from the row's
  // previous use.
  list.Keep(list.FillItem.Subscribe([](int index, GameObject& row) {
    auto texts = row.GetComponentsInChildren<Text>(IncludeInactive::Yes);
    if (texts.size() < 3) return;
    texts[0]->text = std::to_string(index + 1);
    // Eight names serve thirty rows, so index 8 starts again with the first.
    texts[1]->text = kNames[index % 8];
    // Scores fall by 7 a row, from 240 at index 0 to 37 at index 29. A list longer than 35 rows
    // would reach negative points.
    texts[2]->text = std::to_string(240 - index * 7) + " pts";
    if (auto* background = row.GetComponent<Image>()) background->color = {1, 1, 1, index % 2 == 0 ? 0.06f : 0.0f};
  }));
  // Comes last, once the row factory and the fill handler are both in place.
  list.InitData(30);
}

// A small 3D view: a doorway that shows a 360° panorama only inside it (stencil equal)
// and the stadium wall only outside it (stencil not equal), drawn into a render target.
void PortalSection(GameObject& page, float top, float xMin, float xMax, float viewWidth, Player& player) {
  RectTransform& s = Section(page, "Portal", top, 460, xMin, xMax);
  Caption(s.gameObject(), "3D VIEW · STENCIL PORTAL");
  // The view is 1.6 times as wide as high: 640 gives 400, while 460 gives 287.5, which the render
  // target's size cuts to 287. With 10 below it, the taller view still leaves room for the caption
  // in the section's 460.
  const float viewHeight = viewWidth / 1.6f;
  auto target = std::make_shared<RenderTarget>(static_cast<int>(viewWidth), static_cast<int>(viewHeight));
  RectTransform& viewRect = Ui::MakeRect(s.gameObject(), "View3D");
  Ui::Place(viewRect, {0.5f, 0}, {0.5f, 0}, {viewWidth, viewHeight}, {0, viewHeight / 2 + 10});
  // The image and the camera share one render target: what PortalCamera draws is what this image
  // shows.
  viewRect.gameObject().AddComponent<RawImage>().texture = target->GetTexture();

  const Vector3 origin{0, 0, 200};  // away from anything else in the scene
  GameObject& cameraObject = player.CreateObject("PortalCamera");
  cameraObject.transform().SetPosition(origin + Vector3{0, 1.2f, -4.5f});
  cameraObject.transform().LookAt(origin + Vector3{0, 1, 0});
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.targetTexture = target;
  camera.backgroundColor = {0.05f, 0.16f, 0.2f, 1};
  camera.fieldOfView = 50;

  GameObject& light = player.CreateObject("Sun");
  light.transform().SetEulerAngles({50, -30, 0});
  light.AddComponent<Light>();

  // Adds a mesh object at a position relative to origin, so the whole view can be moved by
  // changing origin. Materials are shared pointers: the posts and the lintel use the same gold
  // one, and a change to it shows on all three.
  auto add = [&](const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                 Vector3 position) -> GameObject& {
    GameObject& o = player.CreateObject(name);
    o.transform().SetPosition(origin + position);
    o.AddComponent<MeshFilter>().mesh = std::move(mesh);
    o.AddComponent<MeshRenderer>().materials = {std::move(material)};
    return o;
  };
  // The doorway: writes 1 into the stencil where it covers the view.
  add("Doorway", Shapes::Quad(1.6f, 2.4f), Material::StencilMask(1), {0, 1.2f, 0});
  // Inside: the panorama around the doorway, seen only through it.
  auto inside = std::make_shared<Material>(Shader::Unlit);
  inside->SetMainTexture(PanoramaTexture());
  // The panorama passes where the stencil equals 1, the value the doorway mask writes. The wall
  // below uses the opposite test against the same 1, so the three values must change together.
  inside->SetInt("_StencilComp", 3);
  inside->SetInt("_StencilRef", 1);
  inside->SetInt("_CullMode", 0);
  // The sphere's radius equals its distance behind the doorway, so its surface just reaches the
  // doorway's plane and the panorama lies behind it.
  add("Panorama", Shapes::InvertedSphere(6), inside, {0, 1.2f, 6});
  // Outside: the wall of the stand, hidden where the doorway is.
  auto wall = std::make_shared<Material>(Shader::Lit);
  wall->SetColor({0.02f, 0.33f, 0.36f, 1});
  wall->SetInt("_StencilComp", 6);
  wall->SetInt("_StencilRef", 1);
  // The wall stands 1.5 behind the doorway and is both wider and taller, so without its stencil
  // test it would cover the panorama.
  add("Wall", Shapes::Box({7, 3.2f, 0.3f}), wall, {0, 1.6f, 1.5f});
  // The frame of the doorway and a ball in front of it.
  auto gold = std::make_shared<Material>(Shader::Lit);
  gold->SetColor(ClubStyle().secondary);
  // The doorway is 1.6 wide, so its edge is at 0.8; a post 0.14 wide centred at 0.87 starts
  // exactly there. The lintel's 1.88 spans both posts to their outer faces.
  add("PostLeft", Shapes::Box({0.14f, 2.5f, 0.14f}), gold, {-0.87f, 1.25f, 0});
  add("PostRight", Shapes::Box({0.14f, 2.5f, 0.14f}), gold, {0.87f, 1.25f, 0});
  add("Lintel", Shapes::Box({1.88f, 0.14f, 0.14f}), gold, {0, 2.5f, 0});
  auto ball = std::make_shared<Material>(Shader::Lit);
  ball->SetColor({0.96f, 0.96f, 0.94f, 1});
  // The centre's height equals the radius of 0.25, so the ball rests on the grass at height 0.
  add("Ball", Shapes::Sphere(0.25f), ball, {0.9f, 0.25f, -1.2f});
  auto grass = std::make_shared<Material>(Shader::Lit);
  grass->SetColor({0.16f, 0.48f, 0.22f, 1});
  add("Grass", Shapes::Plane(12, 12), grass, {0, 0, 2});
}

}  // namespace

void BuildGalleryScene(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "Canvas");
  // A square screen counts as portrait.
  const bool landscape = player.screen().width > player.screen().height;
  // The page is laid out for a portrait phone; a landscape screen shows two columns.
  canvas.scaler.matchWidthOrHeight = landscape ? 1.0f : 0.0f;
  GameObject& root = canvas.gameObject();
  // Added before the header and the columns so that it lies behind them.
  Ui::MakeGradient(root, "Background", ClubStyle().primary, ClubStyle().background);

  Image& header = Ui::MakePanel(root, "Header", {0, 0, 0, 0.25f});
  Ui::Place(header.rectTransform(), {0, 1}, {1, 1}, {0, 170}, {0, -85});
  // The club's name from its document ("Racing Albufera · UI gallery"), or the page's alone.
  const std::string& club = ClubLook::Of(player).document.name;
  Text& title = Ui::MakeLabel(header.gameObject(), "Title", club.empty() ? "UI gallery" : club + " · UI gallery", 60,
                              ClubStyle().secondary,
                              TextAnchor::MiddleCenter, FontStyle::Bold);
  (void)title;

  // Columns: one in portrait, two in landscape.
  RectTransform& left = Ui::MakeRect(root, "ColumnLeft");
  RectTransform& right = Ui::MakeRect(root, "ColumnRight");
  if (landscape) {
    // The inset of 170 at the top is the header's height; a taller header needs the same change
    // here and in the portrait branch.
    left.Stretch(0, 0, 0, 170);
    right.Stretch(0, 0, 0, 170);
    left.SetAnchors({0, 0}, {0.5f, 1});
    right.SetAnchors({0.5f, 0}, {1, 1});
    // Each top is the previous section's top plus its height and a gap: 10 + 300 leads to 320, and
    // 320 + 200 to 530.
    TextSection(left.gameObject(), 10);
    ButtonSection(left.gameObject(), 320);
    InputSection(left.gameObject(), 530);
    ImageSection(left.gameObject(), 870, player);
    GroupSection(right.gameObject(), 10);
    ListSection(right.gameObject(), 220, 0, 1);
    PortalSection(right.gameObject(), 720, 0, 1, 640, player);
  } else {
    left.Stretch(0, 0, 0, 170);
    TextSection(left.gameObject(), 10);
    ButtonSection(left.gameObject(), 300);
    InputSection(left.gameObject(), 500);
    ImageSection(left.gameObject(), 820, player);
    GroupSection(left.gameObject(), 1100);
    // The list and the portal share the last row, half the width each, hence the same top and the
    // portal's narrower view of 460. The right column stays empty in this layout.
    ListSection(left.gameObject(), 1280, 0, 0.5f);
    PortalSection(left.gameObject(), 1280, 0.5f, 1, 460, player);
  }
  (void)right;
}

}  // namespace Terrace
