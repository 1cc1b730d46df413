// The face paint scenes, built in code: the start scene (build index 1: the session, the
// splash, the warning panel and the start-up popup) and the camera scene (build index 2:
// the camera view with the face, the mask strip, the skinned frame and controls).
#pragma once

namespace Terrace {
class Player;
}

namespace Facepaint {

void BuildFacepaintStartScene(Terrace::Player& player);
void BuildFacepaintCameraScene(Terrace::Player& player);
// The team picker: two leagues, their teams' logos, and on to the start scene.
void BuildFacepaintTeamsScene(Terrace::Player& player);

}  // namespace Facepaint
