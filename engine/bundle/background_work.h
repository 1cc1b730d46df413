// Work that must not block a frame (decoding a bundle's asset, reading a cached file):
// run on a worker thread, then its completion on the frame loop, in the BeforeTasks
// phase of a later frame. A player service, installed on first use; pending work is
// waited for when the player goes away. Not a general thread pool.
#pragma once

#include <functional>

namespace Terrace {

class Player;

// `work` runs on another thread and must touch only what it owns; `done` runs on the
// frame loop once `work` has returned.
void RunInBackground(Player& player, std::function<void()> work, std::function<void()> done);

}  // namespace Terrace
