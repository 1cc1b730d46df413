/*
 * Reaches the tracker and the canonical model through the table of functions that the module's
 * entry point returns. The two loaders fetch that table first and pass a failure on as its error
 * text, while Create turns a failure into an empty mesh, so its caller gets a mesh either way.
 */
#include "platform/face/face_tracking.h"

#include "engine/core/runtime_module.h"
#include "engine/render/mesh.h"
#include "platform/face/detail/face_module_api.h"

namespace Terrace {

namespace {

Result<const detail::FaceModuleApi*> FaceModule() {
  auto entry = LoadModuleEntry(detail::kFaceModuleFile, detail::kFaceModuleEntry);
  if (!entry) return Error{entry.ErrorText()};
  const detail::FaceModuleApi* api = reinterpret_cast<detail::FaceModuleEntry>(entry.Value())();
  // The version is compared before a function of the table is called, since a table of another
  // layout would be misread.
  if (!api || api->version != detail::kFaceModuleVersion) return Error{"the face tracking module is of another build"};
  return api;
}

}  // namespace

Result<std::unique_ptr<FaceTracking>> LoadFaceTracking(const std::string& detectorModel,
                                                       const std::string& landmarkModel) {
  auto api = FaceModule();
  if (!api) return Error{api.ErrorText()};
  return api.Value()->loadTracker(detectorModel, landmarkModel);
}

Result<FaceMesh::Model> LoadCanonicalFaceModel() {
  auto api = FaceModule();
  if (!api) return Error{api.ErrorText()};
  return api.Value()->canonicalModel();
}

namespace FaceMesh {

std::shared_ptr<Mesh> Create() {
  auto loaded = LoadCanonicalFaceModel();
  auto mesh = std::make_shared<Mesh>();
  if (!loaded) return mesh;  // no face tracking: an empty mesh draws nothing
  const Model& model = loaded.Value();
  std::vector<Vector3> positions;
  positions.reserve(model.vertices.size());
  // Negating y turns the frame's downward axis upward, and depth is dropped: (0.5, 0.2, 0.1)
  // becomes (0.5, -0.2, 0).
  for (const Vector3& v : model.vertices) positions.push_back({v.x, -v.y, 0});
  mesh->SetVertices(std::move(positions));
  mesh->SetUvs(model.uvs);
  mesh->SetColors(std::vector<Vector4>(model.vertices.size(), Vector4{1, 1, 1, 1}));
  mesh->SetTriangles(model.triangles);
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace FaceMesh

}  // namespace Terrace
