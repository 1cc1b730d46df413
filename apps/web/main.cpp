// The player in a browser page: loads the stored folder from IndexedDB, then runs the
// player's frames on the browser's animation frames. The page (index.html, or the club's
// web/host.html around it) sets the settings as environment variables before it starts:
// TERRACE_CONTENT_HOST, TERRACE_GAME_SERVICE, the client's secrets and LANG.
#include <emscripten.h>

#include <memory>

#include "apps/player/player_app.h"
#include "engine/core/player.h"
#include "engine/ui/rect_transform.h"
#include "platform/web/web_page.h"

namespace {

constexpr const char* kStoredFolder = "/terrace";

// The page's hook between loading the stored folder and the player's start (the club's
// page writes the scene to open and the fan's keys there, as the host app does).
// clang-format off
EM_JS(void, TerraceFolderReady, (const char* folder), {
  if (typeof Module.terraceFolderReady === "function") Module.terraceFolderReady(FS, UTF8ToString(folder));
});
// The page keeps the run for its calls into it (terrace_locate).
EM_JS(void, TerraceKeepRun, (void* run), { Module.terraceRun = run; });
// clang-format on

struct WebRun {
  Terrace::PlayerSession session;
  bool running = false;
};

void Frame(void* context) {
  auto* run = static_cast<WebRun*>(context);
  if (!run->running) return;
  if (!run->session.Frame()) {
    run->running = false;
    run->session.Finish();
    Terrace::StoreFolder();
    emscripten_cancel_main_loop();
  }
}

}  // namespace

// Where a UI object of the running scene is, in the logical screen (from the bottom left),
// for the page's tests to aim their touches the way input scripts name their targets.
extern "C" EMSCRIPTEN_KEEPALIVE int terrace_locate(void* context, const char* name, float* xy) {
  auto* run = static_cast<WebRun*>(context);
  Terrace::Player* player = run ? run->session.RunningPlayer() : nullptr;
  if (!player || !name) return 0;
  auto at = Terrace::LocateUiObject(*player, name);
  if (!at) return 0;
  xy[0] = at->x;
  xy[1] = at->y;
  return 1;
}

int main() {
  auto* run = new WebRun();  // lives as long as the page
  TerraceKeepRun(run);
  Terrace::LoadStoredFolder(kStoredFolder, [run](bool) {
    TerraceFolderReady(kStoredFolder);
    Terrace::PlayerOptions options;
    options.dataDir = kStoredFolder;
    // The logical screen keeps the phone's portrait shape; the canvas letterboxes it.
    options.width = 1080;
    options.height = 1920;
    if (!run->session.Start(options)) return;
    run->running = true;
    emscripten_set_main_loop_arg(Frame, run, 0, 0);
  });
  emscripten_exit_with_live_runtime();
  return 0;
}
