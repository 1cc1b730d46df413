/*
 * Builds two scenes in code: the start scene, with its emblem, two overlays and a dispatcher wired
 * to them, and a placeholder page that leads back to the host. In the start scene the widgets come
 * first, because the dispatcher is then handed pointers to them before its table is filled from
 * Build::kScenes. On the placeholder page the button and the back key run the same exit component,
 * so both ways out behave alike.
 */
#include "host/start_scene.h"

#include "common/ui_kit/club_look.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "host/scene_dispatcher.h"
#include "platform/preference_store.h"

namespace Terrace {

namespace {


void Background(GameObject& root) {
  Ui::MakeGradient(root, "Background", ClubStyle().primary, ClubStyle().background);
}

}  // namespace

void BuildStartScene(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "Canvas");
  GameObject& root = canvas.gameObject();
  Background(root);

  Image& crest = Ui::MakePanel(root, "Emblem", ClubStyle().secondary, 64);
  // The circle takes the place of the panel's own sprite. Simple draws it as one stretched
  // picture, so the equal sides of 260 by 260 are what keep it round.
  crest.sprite = Ui::CircleSprite(player);
  crest.type = ImageType::Simple;
  Ui::Place(crest.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {260, 260}, {0, 260});
  Text& mark = Ui::MakeLabel(crest.gameObject(), "Mark", "T", 150, ClubStyle().background, TextAnchor::MiddleCenter,
                             FontStyle::Bold);
  (void)mark;

  // The loading and warning overlay.
  Image& panel = Ui::MakePanel(root, "WarningPanel", {0, 0, 0, 0.35f}, ClubStyle().cornerRadius);
  Ui::Place(panel.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {880, 220}, {-0.0f, -120});
  // Shown from the start: the dispatcher writes "Cargando..." into it when it is enabled.
  CanvasGroup& warning = Ui::AddGroup(panel.gameObject(), 1);
  // The panel is visible from the start, so its group must neither take input nor stop touches
  // meant for what lies beneath it.
  warning.interactable = false;
  warning.blocksRaycasts = false;
  Text& errorText = Ui::MakeLabel(panel.gameObject(), "errorText", "", 52, ClubStyle().text);
  errorText.rectTransform().Stretch(40, 20, 40, 20);

  // The camera-permission screen, hidden until a feature reports the error.
  Image& errorScreen = Ui::MakePanel(root, "errorScreen", ClubStyle().background);
  Text& cameraText = Ui::MakeLabel(errorScreen.gameObject(), "errorTextCameraScreen",
                                   "Activa el permiso de la cámara en los ajustes del dispositivo.", 48, ClubStyle().text);
  cameraText.rectTransform().Stretch(90, 0, 90, 0);
  // The whole object is switched off, text included, so activating errorScreen alone brings both
  // back.
  errorScreen.gameObject().SetActive(false);

  GameObject& object = player.CreateObject("SceneDispatcher");
  SceneDispatcher& dispatcher = object.AddComponent<SceneDispatcher>();
  dispatcher.WarningPanel = &warning;
  dispatcher.errorText = &errorText;
  dispatcher.errorScreen = &errorScreen.gameObject();
  dispatcher.errorTextCameraScreen = &cameraText;
  for (const auto& scene : Build::kScenes) {
    // A row without a feature gets no configuration, so a position in sceneConfigurations is not a
    // build index; go by the index stored in the entry.
    if (scene.feature.empty()) continue;
    // The face paint and portal features use the camera.
    const bool camera = scene.buildIndex == Build::kFacepaintStart || scene.buildIndex == Build::kPortal;
    dispatcher.sceneConfigurations.push_back({scene.buildIndex, scene.buildIndex, camera, 0.5f});
  }
}

namespace {

// Leaves a placeholder the way a feature leaves: no request left behind, then the host.
class PlaceholderExit : public Component {
 public:
  // The order matters: the stored id becomes -1 before the start scene is requested, so that scene
  // does not find the old id again.
  void Leave() {
    PrefKeys::scene_id.Write(player().services().Get<PreferenceStore>(), -1);
    player().scenes().LoadScene(Build::kStart);
    HostHandOff(player(), "com.quillon.kzqmvp.UnityDispatcherActivity");
  }

 protected:
  void Start() override {
    // The lambda uses this component, so the subscription goes to Keep. Without a current event
    // system the back key does nothing here and the button remains.
    if (EventSystem* events = EventSystem::Current(player())) Keep(events->BackPressed.Subscribe([this] { Leave(); }));
  }
};

}  // namespace

void BuildPlaceholderScene(Player& player, const std::string& featureTitle) {
  Canvas& canvas = Ui::MakeCanvas(player, "Canvas");
  GameObject& root = canvas.gameObject();
  Background(root);
  Text& title = Ui::MakeLabel(root, "Title", featureTitle, 84, ClubStyle().secondary, TextAnchor::MiddleCenter,
                              FontStyle::Bold);
  // The anchors lie on the left and right edges, so the width is relative to the parent: -120
  // under a root 1080 wide gives 960.
  Ui::Place(title.rectTransform(), {0, 0.5f}, {1, 0.5f}, {-120, 240}, {0, 260});
  Text& body = Ui::MakeLabel(root, "Message", "This feature is not in this build of the player yet.", 50,
                             ClubStyle().text);
  Ui::Place(body.rectTransform(), {0, 0.5f}, {1, 0.5f}, {-160, 200}, {0, 40});
  Button& back = Ui::MakeButton(root, "backButton", "Back to the club app", ClubStyle());
  // Place needs a reference, so a RectTransform is added only if the button came without one.
  Ui::Place(back.GetComponent<RectTransform>() ? *back.GetComponent<RectTransform>() : back.gameObject().AddComponent<RectTransform>(),
            {0.5f, 0.5f}, {0.5f, 0.5f}, {760, 150}, {0, -220});
  PlaceholderExit& exit = root.AddComponent<PlaceholderExit>();
  // The reference is to a component on root, not to a local, so it is still valid after this
  // function returns.
  back.Keep(back.OnClick.Subscribe([&exit] { exit.Leave(); }));
}

}  // namespace Terrace
