#include "portal/scene/portal_scene.h"

#include <memory>
#include <vector>

#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "host/native_analytics.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "platform/ar_session.h"
#include "portal/hotspots.h"
#include "portal/portal_config.h"
#include "portal/portal_controller.h"
#include "portal/portal_images.h"
#include "portal/portal_mediator.h"
#include "portal/portal_screens.h"
#include "portal/portal_texts.h"

namespace ARPortalSubmodule {

using namespace Terrace;
namespace PRS = PortalRenderState;

namespace {


// The background sound of a 360 video: the stadium's murmur, swelling slowly (loops).
constexpr std::string_view kStadiumMurmur = R"(gain 0.7
layer wave=noise length=6 gain=0.35 lowpass=900 tremolo=0.25:0.3 attack=0.4 release=0.4 seed=3
layer wave=noise length=6 gain=0.2 lowpass=2200 tremolo=0.5:0.4 attack=0.4 release=0.4 seed=9
layer wave=noise length=6 gain=0.12 lowpass=350 attack=0.4 release=0.4 seed=17
)";

// Doorway size (metres): the opening the camera walks through.
constexpr float kDoorWidth = 1.0f;
constexpr float kDoorHeight = 2.1f;
constexpr float kRim = 0.14f;

GameObject& Piece(GameObject& parent, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                  Vector3 position = {0, 0, 0}, Vector3 euler = {0, 0, 0}) {
  GameObject& o = parent.CreateChild(name);
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalEulerAngles(euler);
  o.AddComponent<MeshFilter>().mesh = std::move(mesh);
  o.AddComponent<MeshRenderer>().SetMaterial(std::move(material));
  return o;
}

// Boxes merged into one mesh (the rim fades as one material).
std::shared_ptr<Mesh> Boxes(const std::vector<std::pair<Vector3, Vector3>>& centreAndSize) {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> triangles;
  for (const auto& [centre, size] : centreAndSize) {
    auto box = Shapes::Box(size);
    const auto base = static_cast<uint32_t>(positions.size());
    for (const auto& p : box->Vertices()) positions.push_back(p + centre);
    normals.insert(normals.end(), box->Normals().begin(), box->Normals().end());
    uvs.insert(uvs.end(), box->Uvs().begin(), box->Uvs().end());
    for (uint32_t i : box->Triangles()) triangles.push_back(base + i);
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(std::move(positions));
  mesh->SetNormals(std::move(normals));
  mesh->SetUvs(std::move(uvs));
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<Material> Transparent(Shader shader, Vector4 color) {
  auto m = std::make_shared<Material>(shader);
  m->SetRenderMode(RenderMode::Transparent);
  m->SetColor(color);
  return m;
}

// A plain texture so that pictures show something before the download.
std::shared_ptr<Texture> Plain(Color32 c) {
  auto t = std::make_shared<Texture>(2, 2);
  t->Fill(c);
  return t;
}

// The close control's mark: a white cross on a teal disc with a light rim.
std::shared_ptr<Texture> CloseMark() {
  constexpr int kSize = 96;
  auto t = std::make_shared<Texture>(kSize, kSize);
  const float c = (kSize - 1) / 2.0f;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
      const float r = std::sqrt(dx * dx + dy * dy) / c;
      // Distance to the nearer diagonal, within the cross's arms.
      const float diagonal = std::min(std::abs(dx - dy), std::abs(dx + dy)) / std::sqrt(2.0f) / c;
      const bool cross = diagonal < 0.09f && r < 0.55f;
      Color32 px{0, 0, 0, 0};
      if (r <= 1.0f) px = r > 0.88f ? Color32{247, 243, 232, 255} : Color32{11, 79, 87, 255};
      if (cross) px = {255, 255, 255, 255};
      t->SetPixel(x, y, px);
    }
  }
  return t;
}

// The doorway: stone rim, door leaf, decoration, the stencil plane, the trigger volume, the
// skydome and the opening effect. Hidden until generated.
GameObject& BuildPortal(Player& player, PortalController& controller, PortalMediator& mediator, GameObject& camera,
                        PortalParts& parts) {
  GameObject& portal = player.CreateObject("PlanelessPortal");

  // The doorway plane writes the stencil reference where the opening is; drawn first.
  auto plane = Material::StencilMask(PRS::kStencilReference);
  plane->SetInt("_CullMode", PRS::kCullBack);
  GameObject& doorway = Piece(portal, "PortalPlane", Shapes::Quad(kDoorWidth, kDoorHeight), plane,
                              {0, kDoorHeight / 2, 0});
  doorway.tag = "portalplane";

  // The stone rim around the opening, faded in.
  const float w = kDoorWidth, h = kDoorHeight, r = kRim;
  auto stone = Transparent(Shader::Lit, {1, 1, 1, 0});
  stone->SetMainTexture(Plain({196, 188, 170, 255}));
  GameObject& rim = Piece(portal, "PortalStone",
                          Boxes({{{-(w + r) / 2, h / 2, 0}, {r, h + r, 0.22f}},
                                 {{(w + r) / 2, h / 2, 0}, {r, h + r, 0.22f}},
                                 {{0, h + r / 2, 0}, {w + 2 * r, r, 0.24f}}}),
                          stone);
  controller.portalStone = &rim;

  // The door leaf, swung open into the room on its hinge; its picture comes from the document.
  GameObject& hinge = portal.CreateChild("DoorHinge");
  hinge.transform().SetLocalPosition({-w / 2, 0, 0});
  hinge.transform().SetLocalEulerAngles({0, 110, 0});
  auto doorMaterial = std::make_shared<Material>(Shader::Lit);
  doorMaterial->SetMainTexture(Plain({120, 72, 40, 255}));
  doorMaterial->SetInt("_CullMode", 0);
  GameObject& door = Piece(hinge, "PortalDoor", Shapes::Box({w, h, 0.05f}), doorMaterial, {w / 2, h / 2, 0});
  mediator.portalDoor = &door.AddComponent<ServerLoadImage>();

  // The decoration: gold hexagons over the arch, turned away from the camera when placed.
  GameObject& hex = portal.CreateChild("HexParent");
  hex.transform().SetLocalPosition({0, h + 0.35f, 0});
  auto gold = std::make_shared<Material>(Shader::Lit);
  gold->SetColor({0.89f, 0.70f, 0.24f, 1});
  for (int i = -2; i <= 2; ++i)
    Piece(hex, "Hex", Shapes::Cylinder(0.09f, 0.04f, 6), gold, {static_cast<float>(i) * 0.24f, i % 2 ? 0.0f : 0.08f, 0},
          {90, 0, 0});
  controller.hexParent = &hex;

  // The side test: the window's local y points out of the doorway towards the room.
  GameObject& window = portal.CreateChild("PortalWindow");
  window.transform().SetLocalEulerAngles({-90, 0, 0});
  auto& cameraSide = window.AddComponent<PortalCameraController>();
  cameraSide.MainCamera = &camera;
  cameraSide.PortalObject = &portal;
  auto& volume = window.AddComponent<BoxCollider>();
  volume.isTrigger = true;
  volume.size = {w + 0.4f, 1.2f, h + 0.3f};  // 0.6 m either side of the plane
  volume.center = {0, 0, (h + 0.3f) / 2};

  // The skydome: the 360 picture on the inside of a sphere around the doorway, seen only
  // through it from outside. Its collider (layer 9) gives hotspot taps their texture point.
  auto skyMaterial = std::make_shared<Material>(Shader::Unlit);
  skyMaterial->SetMainTexture(Plain({11, 79, 87, 255}));
  skyMaterial->SetInt("_StencilComp", PRS::kStencilEqual);
  skyMaterial->SetInt("_StencilRef", PRS::kStencilReference);
  skyMaterial->SetInt("_CullMode", 0);
  skyMaterial->SetFloat("_Opacity", 0);
  skyMaterial->renderQueue = RenderQueue::Geometry;
  auto sphere = Shapes::InvertedSphere(1.0f, 64, 32);
  GameObject& sky = Piece(portal, "Skydome", sphere, skyMaterial, {0, 1.4f, 0.5f});
  sky.tag = "skydome";
  sky.layer = kSkydomeLayer;
  auto& skyCollider = sky.AddComponent<MeshCollider>();
  skyCollider.convex = false;
  skyCollider.SetGeometry(sphere->Geometry());
  sky.AddComponent<HotspotMarkers>();
  auto& skydome = sky.AddComponent<Skydome>();
  skydome.skydomeMat = skyMaterial;
  parts.skydome = &skydome;
  sky.AddComponent<VideoPlayer>().isLooping = true;
  controller.skyDome = &sky;

  // The opening effect, shown 0.5 s into its video.
  auto fireMaterial = Transparent(Shader::Unlit, {1, 1, 1, 1});
  GameObject& fire = Piece(portal, "PortalFire", Shapes::Quad(w + 0.6f, h + 0.6f), fireMaterial, {0, h / 2, -0.05f});
  fire.GetComponent<MeshRenderer>()->SetEnabled(false);
  auto& fireVideo = fire.AddComponent<VideoPlayer>();
  fireVideo.targetMaterial = fireMaterial;
  controller.portalFire = &fire;
  mediator.portalFire = &fireVideo;

  // Built active, so that the skydome subscribes when it starts; the controller hides
  // the portal on its first frame, until it is generated.
  controller.planelessProtal = &portal;
  controller.arPortal = &portal;
  return portal;
}

// One hotspot panel: a picture (with its link), a video surface and a close control,
// facing the camera, drawn where the skydome is drawn. The panel stands at the tapped
// point on the skydome (about 10 m away), so it is a few metres wide, and its parts sit
// a metre in front of the sphere.
GameObject& BuildHotspotPanel(GameObject& parent) {
  GameObject& root = parent.CreateChild("HotspotPanel");
  root.AddComponent<CanvasGroup>();
  auto& view = root.AddComponent<HotspotView>();
  auto panelMaterial = [] {
    auto m = std::make_shared<Material>(Shader::Unlit);
    m->SetInt("_StencilRef", PRS::kStencilReference);
    m->SetInt("_StencilComp", PRS::kStencilEqual);
    m->SetInt("_CullMode", 0);
    m->renderQueue = RenderQueue::Geometry + 10;  // over the skydome
    m->SetMainTexture(Plain({247, 243, 232, 255}));
    return m;
  };
  constexpr float kWidth = 3.2f, kHeight = 2.4f, kFront = -1.0f;
  GameObject& picture = Piece(root, "HotspotImage", Shapes::Quad(kWidth, kHeight), panelMaterial(), {0, 0, kFront});
  picture.layer = kPanelLayer;
  picture.AddComponent<BoxCollider>().size = {kWidth, kHeight, 0.02f};
  view.image = &picture.AddComponent<ServerLoadImage>();

  auto videoMaterial = panelMaterial();
  GameObject& video = Piece(root, "HotspotVideo", Shapes::Quad(kWidth, kWidth * 9 / 16), videoMaterial, {0, 0, kFront});
  video.layer = kPanelLayer;
  video.AddComponent<BoxCollider>().size = {kWidth, kWidth * 9 / 16, 0.02f};
  auto& player = video.AddComponent<VideoPlayer>();
  player.targetMaterial = videoMaterial;
  view.videoPlayer = &player;

  // The close control over the picture's top right corner, where it stays on the screen
  // however wide the panel is drawn.
  auto closeMaterial = panelMaterial();
  closeMaterial->SetRenderMode(RenderMode::Transparent);
  closeMaterial->renderQueue = RenderQueue::Transparent;
  closeMaterial->SetMainTexture(CloseMark());
  constexpr float kClose = 0.5f;
  GameObject& close = Piece(root, "HotspotClose", Shapes::Quad(kClose, kClose), closeMaterial,
                            {kWidth / 2 - kClose * 0.45f, kHeight / 2 - kClose * 0.45f, kFront - 0.05f});
  close.layer = kPanelLayer;
  close.AddComponent<BoxCollider>().size = {kClose, kClose, 0.02f};
  view.closeButton = &close;
  return root;
}

// A picture slot of the portal: a raw image (clear until its picture arrives) with the
// portal's slot, and a button when it takes taps.
ServerLoadImage& Slot(GameObject& parent, const std::string& name, const Ui::Placement& at,
                      std::function<void()> onClick = nullptr) {
  RectTransform& rect = Ui::MakeRect(parent, name);
  Ui::Place(rect, at);
  RawImage& raw = rect.gameObject().AddComponent<RawImage>();
  raw.texture = Plain({0, 0, 0, 0});
  raw.raycastTarget = onClick != nullptr;
  if (onClick) Ui::OnClick(rect.gameObject().AddComponent<Button>(), std::move(onClick));
  auto& slot = rect.gameObject().AddComponent<ServerLoadImage>();
  slot.offlineMode = false;
  return slot;
}

template <class Screen>
Screen& MakeScreen(GameObject& canvas, const std::string& name, bool shown) {
  GameObject& o = Ui::MakeRect(canvas, name).gameObject();
  CanvasGroup& group = Ui::AddGroup(o, shown ? 1 : 0);
  group.interactable = group.blocksRaycasts = shown;
  return o.AddComponent<Screen>();
}

Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, const Ui::Placement& at,
            Vector4 color = ClubStyle().text) {
  Text& label = Ui::MakeLabel(parent, name, text, size, color);
  Ui::Place(label.rectTransform(), at);
  return label;
}

Button& TextButton(GameObject& parent, const std::string& name, const std::string& text, const Ui::Placement& at,
                   std::function<void()> onClick, bool filled = true) {
  Button& button = Ui::MakeButton(parent, name, text, ClubStyle(), filled);
  Ui::Place(button.gameObject().GetComponent<RectTransform>() ? *button.gameObject().GetComponent<RectTransform>()
                                                                : Ui::MakeRect(parent, name + "Rect"),
            at);
  Ui::OnClick(button, std::move(onClick));
  // Short buttons keep their whole word: the label shrinks to fit rather than cut.
  if (Text* label = button.gameObject().GetComponentInChildren<Text>()) {
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 24;
    label->resizeTextMaxSize = label->fontSize;
  }
  return button;
}

// The Android back key (Escape in a window): one step back, out of the portal last.
class PortalBackKey final : public Component {
 public:
  Weak<PortalMediator> mediator;

 protected:
  void Update() override {
    if (!player().input().GetKeyUp(KeyCode::Escape)) return;
    if (PortalMediator* m = mediator.Get()) m->OnBackKey();
  }
};

// The walk-through hint goes once the fan has walked through: inside, the skydome is
// drawn all around (its stencil test turned to "not equal").
class WalkThroughHint final : public Component {
 public:
  std::shared_ptr<Material> sky;

 protected:
  void Update() override {
    if (sky && sky->GetInt("_StencilComp") == PRS::kStencilNotEqual) gameObject().SetActive(false);
  }
};

// Shows a video player's frames on a raw image: the player writes every frame into one
// texture, which the image takes once the video is prepared.
class VideoSurface final : public Component {
 public:
  Weak<VideoPlayer> video;
  Weak<RawImage> surface;

 protected:
  void Start() override {
    if (VideoPlayer* v = video.Get()) prepared_ = v->prepareCompleted.Subscribe([this] { Show(); });
    Show();
  }

 private:
  Subscription prepared_;

  void Show() {
    VideoPlayer* v = video.Get();
    RawImage* raw = surface.Get();
    if (v && raw && v->isPrepared() && v->texture()) raw->texture = v->texture();
  }
};

// Calls of the mediator from a control, safe once the mediator is gone.
struct MediatorCall {
  Weak<PortalMediator> mediator;
  std::function<void()> operator()(void (PortalMediator::*op)()) const {
    return [m = mediator, op] {
      if (PortalMediator* p = m.Get()) (p->*op)();
    };
  }
};

// The header over the camera view: the headline and the sponsor, and back to the club's
// app under the headline on the left.
void LayOutHeader(GameObject& c, const MediatorCall& call) {
  GameObject& header = Ui::MakeRect(c, "Header").gameObject();
  Ui::Place(*header.GetComponent<RectTransform>(), {.anchor = {0.5f, 1}, .size = {1080, 160}, .position = {0, -80}});
  Slot(header, "headline", {.size = {1080, 160}});
  Slot(header, "headerSponsor", {.anchor = {1, 0}, .size = {250, 100}, .position = {-140, -70}},
       call(&PortalMediator::OnClickSponsor));
  TextButton(header, "backButton", "< SALIR", {.anchor = {0, 0}, .size = {240, 100}, .position = {140, -70}},
             call(&PortalMediator::Back), false);
  c.AddComponent<PortalBackKey>().mediator = call.mediator;
}

// Searching: the hint video (900x300, looping) over a line of text, low on the screen
// where the floor is; and the hint screen's animated icon.
void LayOutHint(GameObject& c) {
  GameObject& hint = Ui::MakeRect(c, "hintScreenVideo").gameObject();
  Ui::Place(*hint.GetComponent<RectTransform>(), {.anchor = {0.5f, 0}, .size = {900, 300}, .position = {0, 560}});
  RectTransform& hintText = Ui::MakeRect(hint, "HintTextBack");
  Ui::Place(hintText, {.anchor = {0.5f, 0}, .size = {900, 130}, .position = {0, -75}});
  Ui::MakePanel(hintText.gameObject(), "HintBack", {0, 0, 0, 0.55f}, 30);
  Label(hintText.gameObject(), "HintText", "Apunta al suelo y mueve el móvil despacio", 40, {.size = {860, 110}});
  RectTransform& surface = Ui::MakeRect(hint, "HintVideoSurface");
  Ui::Place(surface, {.size = {900, 300}});
  RawImage& frames = surface.gameObject().AddComponent<RawImage>();
  frames.texture = Plain({0, 0, 0, 0});
  frames.raycastTarget = false;
  auto& hintVideo = hint.AddComponent<VideoPlayer>();
  hintVideo.isLooping = true;
  auto& shown = hint.AddComponent<VideoSurface>();
  shown.video = &hintVideo;
  shown.surface = &frames;
  hint.SetActive(false);
  HintScreen& hintScreen = MakeScreen<HintScreen>(c, "hintScreen", false);
  hintScreen.icon = &Ui::SlotImage(hintScreen.gameObject(), "hintIcon", {.size = {200, 200}});
  hintScreen.icon.Get()->color = {1, 1, 1, 0};
}

// Ready to generate; then the portal standing: the camera control, the walk-through hint
// (a 1000x400 picture, three lines) between it and the hotspot panels that open at the
// middle of the view, and the tour booking.
void LayOutGenerateAndCapture(GameObject& c, const MediatorCall& call) {
  GameScreen& generate = MakeScreen<GameScreen>(c, "generatePortal", false);
  Slot(generate.gameObject(), "generateButton", {.anchor = {0.5f, 0}, .size = {600, 170}, .position = {0, 260}},
       call(&PortalMediator::OnClickGeneratePortal));
  GameScreen& capture = MakeScreen<GameScreen>(c, "captureSection", false);
  Slot(capture.gameObject(), "captureButton", {.anchor = {0.5f, 0}, .size = {200, 200}, .position = {0, 220}},
       call(&PortalMediator::OnClickCapture));
  Slot(capture.gameObject(), "walkThroughText", {.anchor = {0.5f, 0}, .size = {750, 300}, .position = {0, 480}});
  TextButton(capture.gameObject(), "bookATour", "RESERVA TU VISITA",
             {.anchor = {0.5f, 0}, .size = {560, 130}, .position = {0, 480}}, call(&PortalMediator::OnClickBookATour));
}

// The preview: the photo as a framed print on the shade (the preview fits the frame, not
// the screen), the sponsor, save, share and delete; the saved notice under it.
void LayOutPreview(GameObject& c, const MediatorCall& call) {
  GameObject& s = MakeScreen<GameScreen>(c, "shareScreen", false).gameObject();
  Ui::MakePanel(s, "ShareShade", {0.02f, 0.10f, 0.12f, 0.92f});
  RectTransform& frame = Ui::MakeRect(s, "screenshotFrame");
  Ui::Place(frame, {.size = {784, 1374}, .position = {0, 60}});
  Ui::MakePanel(frame.gameObject(), "ScreenshotBorder", {0.97f, 0.95f, 0.91f, 1}, 18);
  RectTransform& area = Ui::MakeRect(frame.gameObject(), "screenshotArea");
  Ui::Place(area, {.size = {760, 1350}});
  GameObject& preview = Ui::MakeRect(area.gameObject(), "screenshotImage").gameObject();
  Ui::Place(*preview.GetComponent<RectTransform>(), {.size = {760, 1350}});
  preview.AddComponent<RawImage>();
  preview.AddComponent<AspectRatioFitter>().aspectMode = AspectMode::FitInParent;
  Slot(s, "shareScreenSponsor", {.anchor = {0.5f, 1}, .size = {300, 120}, .position = {0, -110}});
  TextButton(s, "saveButton", "GUARDAR", {.anchor = {0.5f, 0}, .size = {300, 120}, .position = {-330, 160}},
             call(&PortalMediator::SaveScreenShot));
  TextButton(s, "shareButton", "COMPARTIR", {.anchor = {0.5f, 0}, .size = {300, 120}, .position = {0, 160}},
             call(&PortalMediator::ShareScreenShot));
  TextButton(s, "deleteButton", "BORRAR", {.anchor = {0.5f, 0}, .size = {300, 120}, .position = {330, 160}},
             call(&PortalMediator::DeleteScreenShot), false);
  Label(c, "mediaSavedText", "", 40, {.anchor = {0.5f, 0}, .size = {1000, 80}, .position = {0, 60}});
}

// Onboarding: the instructions under the splash; the next control over both.
void LayOutOnboarding(GameObject& c) {
  OnboardingScreen& onboarding = MakeScreen<OnboardingScreen>(c, "onboardingScreen", true);
  GameObject& o = onboarding.gameObject();
  Ui::MakeGradient(o, "OnboardingShade", ClubStyle().primary, ClubStyle().background);
  Slot(o, "instructions", {.size = {1080, 1920}});
  TextButton(o, "nextButton", "EMPEZAR", {.anchor = {0.5f, 0}, .size = {520, 140}, .position = {0, 150}},
             [screen = Weak<OnboardingScreen>(&onboarding)] {
               if (OnboardingScreen* sc = screen.Get()) sc->OnClickNext();
             });
  Slot(o, "splash", {.size = {1080, 1920}}).GetComponent<RawImage>()->raycastTarget = true;  // holds taps until it fades
  BindNamedParts(onboarding, o);
}

// Loading, over everything; when the tour cannot be loaded, what is wrong in the fan's
// language and the ways on.
LoadingScreen& BuildLoading(Player& player, const MediatorCall& call) {
  GameObject& lc = Ui::MakeCanvas(player, "LoadingCanvas", 10).gameObject();
  LoadingScreen& loading = MakeScreen<LoadingScreen>(lc, "loadingScreen", true);
  Ui::MakeGradient(loading.gameObject(), "LoadingShade", ClubStyle().primary, ClubStyle().background);
  Label(loading.gameObject(), "LoadingTitle", "TOUR VIRTUAL", 96, {.size = {1000, 140}, .position = {0, 140}},
        ClubStyle().secondary);
  loading.loading = &Label(loading.gameObject(), "loading", "", 48, {.size = {1000, 100}, .position = {0, -20}});
  Text& warning = Label(loading.gameObject(), "internetWarning", "", 34, {.size = {900, 200}, .position = {0, -200}},
                        ClubStyle().muted);
  warning.color.w = 0;
  loading.internetWarning = &warning;
  const auto* prefs = player.services().Find<PreferenceStore>();
  const PortalTexts& texts = TextsFor(prefs ? PrefKeys::feature_locale.Read(*prefs)
                                            : std::string(PrefKeys::feature_locale.fallback));
  Text& problem = Label(loading.gameObject(), "loadingProblem", "", 44, {.size = {900, 320}, .position = {0, -60}});
  problem.gameObject().SetActive(false);
  loading.problem = &problem;
  GameObject& controls = Ui::MakeRect(loading.gameObject(), "problemControls").gameObject();
  Ui::Place(*controls.GetComponent<RectTransform>(), {.size = {1000, 160}, .position = {0, -330}});
  TextButton(controls, "retryButton", std::string(texts.retry), {.size = {520, 140}, .position = {0, 0}},
             call(&PortalMediator::Retry));
  TextButton(controls, "leaveButton", std::string(texts.leave), {.size = {520, 120}, .position = {0, -170}},
             call(&PortalMediator::Back), false);
  controls.SetActive(false);
  loading.problemControls = &controls;
  return loading;
}

void BuildScreens(Player& player, PortalMediator& m) {
  GameObject& c = Ui::MakeCanvas(player, "PortalCanvas", 0).gameObject();
  const MediatorCall call{&m};
  LayOutHeader(c, call);
  LayOutHint(c);
  LayOutGenerateAndCapture(c, call);
  LayOutPreview(c, call);
  LayOutOnboarding(c);
  BindNamedParts(m, c);
  m.loadingScreen = &BuildLoading(player, call);
}

}  // namespace

void BuildPortalScene(Player& player) {
  if (!player.services().Find<PhysicsWorld>()) InstallPhysics(player);
  // The document holder, the downloader and the analytics bridge come first: the others
  // subscribe to them when they start.
  GameObject& root = player.CreateObject("ARPortal");
  PortalParts parts;
  parts.config = &root.AddComponent<Config>();
  parts.images = &root.AddComponent<ImageDownloader>();
  root.AddComponent<NativeAnalytics>();
  auto& mediator = root.AddComponent<PortalMediator>();
  auto& controller = root.AddComponent<PortalController>();
  auto& hotspots = root.AddComponent<HotspotController>();
  parts.controller = &controller;
  parts.hotspots = &hotspots;

  // The phone's camera picture (the desktop's room), then the AR camera over it.
  if (auto* session = player.services().Find<ArSession>()) session->BuildCameraBackground(player);
  GameObject& camera = player.CreateObject("ARCamera");
  camera.tag = "MainCamera";
  Camera& cam = camera.AddComponent<Camera>();
  cam.clearFlags = CameraClearFlags::DepthOnly;
  cam.cullingMask = ~(1u << DesktopArSession::kRoomLayer);
  cam.nearClipPlane = 0.05f;
  cam.farClipPlane = 100;
  camera.AddComponent<ArCameraDriver>();
  camera.AddComponent<SphereCollider>().radius = 0.05f;
  camera.AddComponent<Rigidbody>().isKinematic = true;
  GameObject& reference = camera.CreateChild("PortalPosition");
  reference.transform().SetLocalPosition({0, 0, 1.6f});
  controller.portalPosition = &reference;
  controller.ARCamera = &camera;
  hotspots.cam = &cam;
  mediator.hotspotCam = &cam;

  // The photo's camera: the AR camera's view, drawn on request into the mediator's target.
  GameObject& shareCam = camera.CreateChild("ShareTexCamera");
  Camera& share = shareCam.AddComponent<Camera>();
  share.clearFlags = CameraClearFlags::DepthOnly;
  share.cullingMask = cam.cullingMask;
  share.nearClipPlane = cam.nearClipPlane;
  share.farClipPlane = cam.farClipPlane;
  share.SetEnabled(false);
  mediator.shareTexCam = &share;

  GameObject& planes = player.CreateObject("ArPlanes");
  // Found floor in the club's gold: a white wash reads as glare on the camera picture.
  planes.AddComponent<ArPlaneVisualizer>().color = {0.89f, 0.70f, 0.24f, 0.4f};

  BuildPortal(player, controller, mediator, camera, parts);
  // The near plane follows the doorway while the camera crosses it.
  camera.AddComponent<ThresholdNearPlane>().doorway = player.Find("PortalPlane", IncludeInactive::Yes);
  GameObject& panels = player.CreateObject("HotspotPanels");
  hotspots.parent = &panels;
  hotspots.hotspotComponent = [](GameObject& parent) -> GameObject& { return BuildHotspotPanel(parent); };

  // The stands' murmur inside a 360 video (a still picture plays no sound).
  auto& ambience = root.AddComponent<AudioSource>();
  ambience.loop = true;
  ambience.volume = 0.6f;
  if (auto recipe = ParseSoundRecipe(kStadiumMurmur); recipe.recipe)
    ambience.clip = Synthesize(*recipe.recipe, "portal_ambience", 22050);
  mediator.bgAudio = &ambience;
  BuildScreens(player, mediator);
  if (ServerLoadImage* hint = mediator.walkThroughText.Get())
    hint->gameObject().AddComponent<WalkThroughHint>().sky = parts.skydome->skydomeMat;

  // Every part of this scene reaches the others through the one record.
  mediator.parts = controller.parts = hotspots.parts = parts;
  parts.skydome->parts = parts;
  parts.skydome->GetComponent<HotspotMarkers>()->parts = parts;
  mediator.onboardingScreen->parts = parts;
}

}  // namespace ARPortalSubmodule
