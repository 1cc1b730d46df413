// `Initiation` and `WhiteRect`: empty components that mark objects of the match voting
// scene (its root, and the full-screen rectangle behind the screens). No state and no
// behaviour; a scene or a tool finds the objects by them.
#pragma once

#include "engine/core/component.h"

namespace MotmSubmodule {

class Initiation final : public Terrace::Component {};

class WhiteRect final : public Terrace::Component {};

}  // namespace MotmSubmodule
