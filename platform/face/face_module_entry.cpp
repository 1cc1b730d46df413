// The face tracking module's one export (detail/face_module_api.h).
#include "platform/face/detail/face_module_api.h"
#include "platform/face/face_tracker.h"

namespace {

Terrace::Result<std::unique_ptr<Terrace::FaceTracking>> LoadTracker(const std::string& detector,
                                                                    const std::string& landmarks) {
  auto tracker = Terrace::FaceTracker::Load(detector, landmarks);
  if (!tracker) return Terrace::Error{tracker.ErrorText()};
  // Moves the tracker out of its Result and hands it over as the interface; FaceTracking's virtual
  // destructor lets the caller delete it through that type.
  return std::unique_ptr<Terrace::FaceTracking>(std::move(tracker).Value());
}

Terrace::FaceMesh::Model CanonicalModel() { return Terrace::FaceMesh::Canonical(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const Terrace::detail::FaceModuleApi* TerraceFaceTrackingModule() {
  // Static, so the pointer stays valid after the call returns; the loading side compares the
  // version before it calls either function.
  static const Terrace::detail::FaceModuleApi api{Terrace::detail::kFaceModuleVersion, &LoadTracker, &CanonicalModel};
  return &api;
}
