#include "platform/face/face_manager.h"

namespace Terrace {

void FaceManager::Update() { face_ = source ? source->CurrentFace() : std::nullopt; }

}  // namespace Terrace
