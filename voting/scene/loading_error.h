// The message a voting scene shows when its start is stuck (no document, a broken one, no
// first match list): a panel over everything on the loading canvas with the loading
// screen's message, its retry and a way out. A builder's helper; it owns nothing.
#pragma once

#include <functional>
#include <string>

namespace Terrace {
class GameObject;
}

namespace MotmSubmodule {

class LoadingScreen;

// Builds the panel "loadingError" (hidden) on the loading canvas and hands its texts to
// `loading`. The retry asks again; `leave` is what the way out does (the scene's own back).
void BuildLoadingError(Terrace::GameObject& loadingCanvas, LoadingScreen& loading, const std::string& title,
                       int titleSize, std::function<void()> leave);

}  // namespace MotmSubmodule
