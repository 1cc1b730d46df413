/*
 * Builds the entrance to the voting scenes: a title, four buttons and the back key. Three buttons
 * load another scene by build number; the fourth hands over to the club app through HostHandOff,
 * and so does Escape. The way to the entry form also leaves an object named kFromHubMarker, the
 * one thing this scene passes on; BuildUserEntryScene looks for it, sends the fan back here after
 * the form and destroys it.
 */
#include "voting/scene/voting_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/blur_cover.h"
#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "host/host_handoff.h"
#include "platform/digests.h"
#include "platform/save_file_store.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/data/voting_images.h"
#include "voting/screens/canvas_controller.h"
#include "voting/screens/canvas_controller_pots.h"
#include "voting/screens/headline_area.h"
#include "voting/screens/intro_screens.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/leaderboard_permission.h"
#include "voting/screens/leaderboard_screen.h"
#include "voting/screens/preferences_popup.h"
#include "voting/screens/primary_color_text.h"
#include "voting/screens/result_and_vote_screens.h"
#include "voting/screens/rewards.h"
#include "voting/scene/results_wheel.h"
#include "voting/scene/voting_wheel.h"

#include "voting/scene/scene_look.h"
#include "voting/scene/scene_parts.h"
#include "voting/scene/club_name.h"

namespace MotmSubmodule {

using namespace Terrace;
using Ui::Placement;
using namespace Parts;

namespace {

using Look::Ink;
using Look::kWhite;

// The back key leaves the hub for the club app, as its "SALIR" does.
class HubBackKey final : public Component {
 protected:
  // Reacts to the key's release, so one press gives one hand-off however long the key is held.
  void Update() override {
    if (player().input().GetKeyUp(KeyCode::Escape)) HostHandOff(player(), kVotingDispatcherActivity);
  }
};

}  // namespace

void BuildVotingHubScene(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "VotingHubCanvas", 0);
  GameObject& c = canvas.gameObject();
  Ui::MakeGradient(c, "Shade", ClubStyle().primary, ClubStyle().background);
  // The club's name from its document.
  Label(c, "Title", "", 96, {.anchor = {0.5f, 1}, .size = {1000, 130}, .position = {0, -420}}, ClubStyle().secondary)
      .gameObject()
      .AddComponent<ClubNameLabel>();
  Label(c, "Subtitle", "Tu voto elige al mejor", 48, {.anchor = {0.5f, 1}, .size = {1000, 80}, .position = {0, -530}},
        ClubStyle().muted, FontStyle::Normal);
  // The callbacks run after this function has returned, so each copies a pointer to the player and
  // nothing local.
  Player* p = &player;
  KitButton(c, "matchVotingButton", "MVP DEL PARTIDO", {.size = {760, 170}, .position = {0, 120}}, true,
            [p] { p->scenes().LoadScene(3); });
  KitButton(c, "seasonVotingButton", "JUGADOR DE LA TEMPORADA", {.size = {760, 170}, .position = {0, -90}}, false,
            [p] { p->scenes().LoadScene(4); });
  KitButton(c, "userEntryButton", "TUS DATOS", {.size = {760, 150}, .position = {0, -300}}, false,
            [p] {
              // Without DontDestroyOnLoad the marker would go with this scene and the form would
              // not see it. The lookup, inactive objects included, keeps a second tap before the
              // load from leaving two markers; the form destroys just one, and the other would
              // send a later visit from the club app to the hub.
              if (!p->Find(kFromHubMarker, IncludeInactive::Yes)) p->DontDestroyOnLoad(p->CreateObject(kFromHubMarker));
              p->scenes().LoadScene(Terrace::Build::kUserEntry);
            });
  KitButton(c, "leaveButton", "SALIR", {.anchor = {0.5f, 0}, .size = {420, 130}, .position = {0, 200}}, false,
            [p] { HostHandOff(*p, kVotingDispatcherActivity); });
  // Sits on the hub's canvas object, so the key is watched just as long as that object lives.
  c.AddComponent<HubBackKey>();
}

}  // namespace MotmSubmodule
