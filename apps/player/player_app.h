// Runs terrace-player: sets up the platform services, the build's scenes and the input
// script, then runs frames until the player quits or the frame or time limit is reached.
// PlayerSession is the same in steps, for a loop that is not ours to run (the browser's
// frame callbacks); RunPlayer drives one on the desktop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "apps/player/player_options.h"

namespace Terrace {

class Player;

class PlayerSession {
 public:
  PlayerSession();
  ~PlayerSession();
  PlayerSession(const PlayerSession&) = delete;
  PlayerSession& operator=(const PlayerSession&) = delete;

  // Runs on the new player before its first scene (the browser's page hands it the club's
  // document it fetched, which a page may not wait for). Set it before Start.
  std::function<void(Player&)> beforeFirstScene;
  // False on a set-up error (logged).
  bool Start(const PlayerOptions& options);
  // One frame; false once the player quit or a limit was reached (then call Finish).
  bool Frame();
  // When the desktop loop should start the next frame (paced to the wall clock).
  std::chrono::steady_clock::time_point NextFrameDue() const;
  // Writes the last screenshots and the preferences, ends the scenes; the exit code.
  int Finish();
  // The running player (after a successful Start), else nullptr.
  Player* RunningPlayer();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Returns the process exit code: 0 after a normal quit or limit, 1 on a set-up error.
int RunPlayer(const PlayerOptions& options);

}  // namespace Terrace
