// The face tracking module's entry points (engine/core/runtime_module.h): what the
// player's side (face_tracking_module.cpp) calls in the module built from the tracker's
// sources. Both sides are built from this header in one build.
#pragma once

#include <memory>
#include <string>

#include "platform/face/face_tracking.h"

namespace Terrace::detail {

inline constexpr int kFaceModuleVersion = 1;
inline constexpr const char* kFaceModuleFile = "libterrace-face-tracking.so";
inline constexpr const char* kFaceModuleEntry = "TerraceFaceTrackingModule";

struct FaceModuleApi {
  int version = kFaceModuleVersion;
  Result<std::unique_ptr<FaceTracking>> (*loadTracker)(const std::string& detector, const std::string& landmarks) = nullptr;
  FaceMesh::Model (*canonicalModel)() = nullptr;
};

using FaceModuleEntry = const FaceModuleApi* (*)();

}  // namespace Terrace::detail
