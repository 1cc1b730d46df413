/*
 * Draws a player's scene with OpenGL ES. RenderFrame clears an internal screen framebuffer, runs
 * RenderCamera for each collected camera, lays the overlay lists on top and, for a window surface,
 * scales the result into the window; the ReadPixels methods bring a picture back to memory. State
 * caches the GPU copies of textures, meshes and render targets by object address and refreshes
 * textures and meshes when their version number moves. Weak pointers reveal that an address now
 * belongs to another object, and Purge frees what has died at the start of a frame.
 */
#include "engine/render/gl/gl_renderer.h"

#include "engine/render/gl/detail/gl_api.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/gl/detail/gl_programs.h"
#include "engine/render/render_scene.h"
#include "engine/render/render_state.h"

namespace Terrace {

using namespace Detail;

namespace {

// The aimed size of one upload step. A picture 4096 pixels wide has rows of 16384 bytes, so 16
// rows go at a time; a row larger than this goes alone.
constexpr size_t kUploadBandBytes = 256 * 1024;

// One cached texture. The version, wrap and filter are those last sent to GL, and TextureId
// compares them with the live texture to find what to update. A width of 0 means that no storage
// has been allocated yet.
struct GlTexture {
  std::weak_ptr<Texture> source;
  GLuint id = 0;
  uint64_t version = 0;
  WrapMode wrap = WrapMode::Clamp;
  FilterMode filter = FilterMode::Bilinear;
  bool targetOwned = false;  // the colour picture of a render target: never uploaded
  int width = 0, height = 0;  // of the GPU copy
  bool mipmapped = false;
};

// One cached mesh. While valid is false the ranges may still describe an earlier version of the
// mesh, so Draw tests valid before it reads them.
struct GlMesh {
  std::weak_ptr<Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t version = 0;
  bool valid = false;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // per sub-mesh: first index, count
};

// For a render target, color is borrowed from the texture cache, which deletes it. For the screen
// it is a renderbuffer that belongs to this framebuffer.
struct GlFramebuffer {
  GLuint fbo = 0, color = 0, depthStencil = 0;  // color: a texture (targets) or renderbuffer
  int width = 0, height = 0;
};

GLenum CompareToGl(CompareFunction f) {
  switch (f) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Always:
    case CompareFunction::Disabled: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum StencilOpToGl(StencilOp op) {
  switch (op) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrementSaturate: return GL_INCR;
    case StencilOp::DecrementSaturate: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::IncrementWrap: return GL_INCR_WRAP;
    case StencilOp::DecrementWrap: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

// Acts on the texture bound to the active unit, so the caller binds it first.
void ApplySampler(const Texture& t, bool mipmapped) {
  const GLint wrap = t.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  const GLint filter = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // GL treats a texture with a mipmap filter but no mipmaps as incomplete and samples it as black,
  // so Trilinear stays plain linear until the levels exist.
  const GLint minFilter = t.filterMode == FilterMode::Trilinear && mipmapped ? GL_LINEAR_MIPMAP_LINEAR : filter;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

}  // namespace

// The GL objects of one renderer. References to entries of these unordered maps survive
// insertions, so what MeshFor and TargetFor return stays usable until Purge erases the entry.
struct GlRenderer::State {
  // Indexed by the value of Shader. A further shader needs room here and a place in the list in
  // Create.
  std::array<MeshProgram, 4> meshPrograms{};
  OverlayProgram overlay{};
  std::unordered_map<const Texture*, GlTexture> textures;
  std::unordered_map<const Mesh*, GlMesh> meshes;
  // The weak pointer follows the target's texture, since the target itself is known by its address
  // alone.
  std::unordered_map<const RenderTarget*, std::pair<std::weak_ptr<Texture>, GlFramebuffer>> targets;
  // Cameras without a target draw here and not into the window's own framebuffer, so the finished
  // frame can be scaled to the window and read back later.
  GlFramebuffer screen;
  GLuint white = 0;
  GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
  std::unordered_set<const Mesh*> reportedInvalid;
  std::vector<uint8_t> uploadBand;  // rows of a picture on their way to the GPU, flipped
  size_t overlayVboBytes = 0, overlayIboBytes = 0;  // the overlay buffers' sizes
  // RenderCamera sets the light before its draws; Draw passes it to the shaders.
  Vector3 lightDir{0, 0, 1};
  Vector4 lightColor{0, 0, 0, 1};

  GLuint TextureId(const std::shared_ptr<Texture>& t);
  GlMesh* MeshFor(const std::shared_ptr<Mesh>& m);
  GlFramebuffer& TargetFor(const RenderTarget& rt);
  void EnsureScreen(int width, int height);
  void Purge();
  void Draw(const DrawItem& item, const Matrix4& viewProjection, const Vector3& cameraPosition,
            const RenderSettings& settings);
  void DrawOverlay(const UiDrawList& list, int width, int height);
};

// Returns the GL name to sample for a texture, creating or refreshing the GPU copy on the way. It
// binds on whichever unit is active, so callers choose the unit first. They must also bind the
// returned name themselves, because the white fallback is returned without being bound.
GLuint GlRenderer::State::TextureId(const std::shared_ptr<Texture>& t) {
  // Besides supplying the fallback, the size test keeps the row length below above 0, and the band
  // size is divided by it.
  if (!t || t->Width() <= 0 || t->Height() <= 0) return white;
  auto& e = textures[t.get()];
  if (e.id && e.source.expired()) {  // a new texture at the address of a freed one
    glDeleteTextures(1, &e.id);
    e = GlTexture{};
  }
  if (!e.id) {
    glGenTextures(1, &e.id);
    e.source = t;
  }
  glBindTexture(GL_TEXTURE_2D, e.id);
  if (!e.targetOwned && !t->HasPixels() && e.width == 0) {
    // No pixels and never uploaded (a picture released by another renderer): nothing to draw.
    return white;
  }
  // A texture whose pixels were released after upload skips this branch and goes on using its GPU
  // copy. Target pictures skip it because cameras write them on the GPU.
  if (!e.targetOwned && t->HasPixels() && e.version != t->Version()) {
    // Storage is allocated again only when the size changes; otherwise the new rows overwrite the
    // old ones.
    if (e.width != t->Width() || e.height != t->Height()) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      e.width = t->Width();
      e.height = t->Height();
    }
    // Rows top first in memory; GL's row 0 is the bottom, where uv v = 0 samples. Flipped a
    // band of rows at a time through a small buffer, so that a large picture (the portal's
    // 33 MB sky) never has a second whole copy.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const size_t row = static_cast<size_t>(t->Width()) * 4;
    const int band = static_cast<int>(std::max<size_t>(1, kUploadBandBytes / row));
    uploadBand.resize(static_cast<size_t>(std::min(band, t->Height())) * row);
    // Bands run from the top of the picture down, which is from the high GL rows to row 0. With 40
    // rows and a band of 16, the writes start at GL rows 24, 8 and 0, the last holding 8 rows.
    for (int top = 0; top < t->Height(); top += band) {
      const int rows = std::min(band, t->Height() - top);
      for (int y = 0; y < rows; ++y)
        std::memcpy(uploadBand.data() + static_cast<size_t>(rows - 1 - y) * row,
                    t->Pixels().data() + static_cast<size_t>(top + y) * row, row);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, t->Height() - top - rows, t->Width(), rows, GL_RGBA, GL_UNSIGNED_BYTE,
                      uploadBand.data());
    }
    // Mipmaps are computed from the full-size level, so they have to wait until the last band is
    // in.
    e.mipmapped = t->filterMode == FilterMode::Trilinear;
    if (e.mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    e.version = t->Version();
    ApplySampler(*t, e.mipmapped);
    e.wrap = t->wrapMode;
    e.filter = t->filterMode;
    // The GPU copy is the picture from now on (changing the pixels again needs them kept).
    if (t->cpuCopy == CpuCopy::ReleaseAfterUpload) t->ReleasePixels();
  } else if (e.wrap != t->wrapMode || e.filter != t->filterMode) {
    // A switch to Trilinear after the upload builds the levels from the GPU copy, which works even
    // when the pixels in memory are gone. Target pictures get none, as levels would go stale
    // whenever a camera draws into them.
    if (!e.targetOwned && t->filterMode == FilterMode::Trilinear && !e.mipmapped) {
      glGenerateMipmap(GL_TEXTURE_2D);
      e.mipmapped = true;
    }
    ApplySampler(*t, e.mipmapped);
    e.wrap = t->wrapMode;
    e.filter = t->filterMode;
  }
  return e.id;
}

// Returns the cached buffers of a mesh, uploading them when its version has moved. The mesh must
// not be null. The result never is, but the caller has to check valid before drawing.
GlMesh* GlRenderer::State::MeshFor(const std::shared_ptr<Mesh>& m) {
  auto& e = meshes[m.get()];
  // A new mesh sits at the address of a freed one. Resetting the entry also forgets the old
  // version number, which might equal the new mesh's and suppress its upload.
  if (e.vao && e.source.expired()) {
    glDeleteVertexArrays(1, &e.vao);
    glDeleteBuffers(1, &e.vbo);
    glDeleteBuffers(1, &e.ibo);
    e = GlMesh{};
  }
  if (!e.vao) {
    glGenVertexArrays(1, &e.vao);
    glGenBuffers(1, &e.vbo);
    glGenBuffers(1, &e.ibo);
    e.source = m;
  }
  if (e.version != m->Version()) {
    // Stored before validation, so that a mesh that fails is checked once per version and not
    // again at every draw.
    e.version = m->Version();
    const Status valid = m->Validate();
    e.valid = valid.Ok();
    if (!e.valid) {
      // The insertion succeeds only the first time, so a mesh drawn every frame is not reported
      // every frame.
      if (reportedInvalid.insert(m.get()).second)
        Log::Warning("Mesh '" + m->name + "' not drawn: " + valid.ErrorText());
      return &e;
    }
    // Interleaved: position 3, normal 3, uv 2, colour 4 floats.
    const size_t n = m->Vertices().size();
    std::vector<float> data(n * 12);
    for (size_t i = 0; i < n; ++i) {
      float* v = data.data() + i * 12;
      const Vector3 p = m->Vertices()[i];
      // Absent attributes get defaults, so one vertex layout serves every mesh: a normal along -z,
      // uv 0,0 and white.
      const Vector3 nn = m->Normals().empty() ? Vector3{0, 0, -1} : m->Normals()[i];
      const Vector2 uv = m->Uvs().empty() ? Vector2{0, 0} : m->Uvs()[i];
      const Vector4 c = m->Colors().empty() ? Vector4{1, 1, 1, 1} : m->Colors()[i];
      const float values[12] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
      std::memcpy(v, values, sizeof values);
    }
    std::vector<uint32_t> indices;
    // The sub-meshes' indices are joined into one buffer. Lists of 6 and 3 indices give the ranges
    // (0, 6) and (6, 3).
    e.ranges.clear();
    for (int s = 0; s < m->SubMeshCount(); ++s) {
      const auto& list = m->Triangles(s);
      e.ranges.emplace_back(static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(list.size()));
      indices.insert(indices.end(), list.begin(), list.end());
    }
    glBindVertexArray(e.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // The index buffer binding is recorded in the bound vertex array, so this has to follow
    // glBindVertexArray; Draw then binds the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    auto attribute = [&](GLuint slot, GLint size, size_t offset) {
      glEnableVertexAttribArray(slot);
      glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset * sizeof(float)));
    };
    // Offsets count floats: uv starts at float 6, byte 24 of a 48-byte vertex. The order must
    // match the values packed above.
    attribute(kPositionSlot, 3, 0);
    attribute(kNormalSlot, 3, 3);
    attribute(kUvSlot, 2, 6);
    attribute(kColorSlot, 4, 8);
    // Unbinding keeps later index buffer bindings from being recorded in this mesh's array.
    glBindVertexArray(0);
  }
  return &e;
}

// Finds or builds the framebuffer of a render target. A new one is left bound and an existing one
// is not, so callers bind the result themselves.
GlFramebuffer& GlRenderer::State::TargetFor(const RenderTarget& rt) {
  auto& [weakTexture, fb] = targets[&rt];
  // Comparing the texture as well as the size also catches another target living at a reused
  // address, since its texture differs from the remembered one.
  if (fb.fbo && (weakTexture.lock() != rt.GetTexture() || fb.width != rt.Width() || fb.height != rt.Height())) {
    glDeleteFramebuffers(1, &fb.fbo);
    glDeleteRenderbuffers(1, &fb.depthStencil);
    fb = GlFramebuffer{};
  }
  if (fb.fbo) return fb;
  const std::shared_ptr<Texture>& texture = rt.GetTexture();
  weakTexture = texture;
  // The target's picture is a GL texture that materials sample like any other.
  auto& entry = textures[texture.get()];
  // The texture may already have a GL name: from a material that sampled it before the target was
  // first used, or from the framebuffer just discarded.
  if (entry.id) glDeleteTextures(1, &entry.id);
  // The entry is marked as owned by a target and filled in with its size, so TextureId hands out
  // the name without trying to upload pixels.
  entry = GlTexture{texture, 0, texture->Version(), texture->wrapMode, texture->filterMode, true, rt.Width(), rt.Height(), false};
  glGenTextures(1, &entry.id);
  glBindTexture(GL_TEXTURE_2D, entry.id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.Width(), rt.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  ApplySampler(*texture, false);
  fb.color = entry.id;
  fb.width = rt.Width();
  fb.height = rt.Height();
  glGenRenderbuffers(1, &fb.depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, fb.depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, fb.width, fb.height);
  glGenFramebuffers(1, &fb.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fb.depthStencil);
  // Fresh storage has undefined contents. After this clear, a target that is sampled or read
  // before any camera has drawn into it is transparent black.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return fb;
}

// Makes the screen framebuffer match the given size. Renderbuffers are enough because its picture
// is blitted or read, not sampled. A change of size discards the picture, and the new contents are
// undefined until something clears them.
void GlRenderer::State::EnsureScreen(int width, int height) {
  if (screen.fbo && screen.width == width && screen.height == height) return;
  if (screen.fbo) {
    glDeleteFramebuffers(1, &screen.fbo);
    glDeleteRenderbuffers(1, &screen.color);
    glDeleteRenderbuffers(1, &screen.depthStencil);
  }
  screen = GlFramebuffer{};
  screen.width = width;
  screen.height = height;
  glGenRenderbuffers(1, &screen.color);
  glBindRenderbuffer(GL_RENDERBUFFER, screen.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &screen.depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, screen.depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &screen.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, screen.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screen.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, screen.depthStencil);
}

// Deletes the GPU copies of objects that no longer exist. The context must be current, and no
// entry obtained earlier may be used afterwards; RenderFrame therefore calls it before any
// drawing.
void GlRenderer::State::Purge() {
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.source.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.source.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      // Forgetting the address lets a later mesh at the same place have its own warning.
      reportedInvalid.erase(it->first);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = targets.begin(); it != targets.end();) {
    if (it->second.first.expired()) {
      glDeleteFramebuffers(1, &it->second.second.fbo);
      glDeleteRenderbuffers(1, &it->second.second.depthStencil);
      it = targets.erase(it);  // its colour texture went with the texture entries
    } else {
      ++it;
    }
  }
}

// Draws one sub-mesh with its material. The item's mesh and material must not be null, which
// RenderCamera checks. Each test and blending is switched on or off explicitly, so that none is
// inherited from the item before.
void GlRenderer::State::Draw(const DrawItem& item, const Matrix4& viewProjection, const Vector3& cameraPosition,
                             const RenderSettings& settings) {
  GlMesh* mesh = MeshFor(item.mesh);
  if (!mesh->valid || item.subMesh < 0 || static_cast<size_t>(item.subMesh) >= mesh->ranges.size()) return;
  const auto [first, count] = mesh->ranges[static_cast<size_t>(item.subMesh)];
  if (count == 0) return;
  const Material& m = *item.material;
  const RenderState s = ResolveRenderState(m);

  if (s.cull == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(s.cull == CullMode::Front ? GL_FRONT : GL_BACK);
  }
  if (s.stencilCompare == CompareFunction::Disabled) {
    glDisable(GL_STENCIL_TEST);
  } else {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareToGl(s.stencilCompare), s.stencilRef, s.stencilReadMask);
    // The stencil value changes only where the stencil and depth tests both pass.
    glStencilOp(GL_KEEP, GL_KEEP, StencilOpToGl(s.stencilPass));
    glStencilMask(s.stencilWriteMask);
  }
  // Bits 8, 4, 2 and 1 stand for red, green, blue and alpha: a mask of 14 writes colour and leaves
  // alpha alone.
  glColorMask(s.colorMask & 8, s.colorMask & 4, s.colorMask & 2, s.colorMask & 1);
  if (s.depthTest == CompareFunction::Disabled) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareToGl(s.depthTest));
  }
  glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  if (s.blend == BlendMode::Alpha) {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage builds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 *
    // 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }

  const MeshProgram& p = meshPrograms[static_cast<size_t>(m.shader)];
  glUseProgram(p.program);
  // Vectors are columns, so the rightmost matrix applies first: object to world, then world to
  // clip space.
  const Matrix4 mvp = viewProjection * item.model;
  glUniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
  // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a model
  // stretched by 2 along x scales the normal's x by 0.5.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
  glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
  const Vector2 mainScale = m.GetTextureScale("_MainTex"), mainOffset = m.GetTextureOffset("_MainTex");
  const Vector2 decalScale = m.GetTextureScale("_DecalTex"), decalOffset = m.GetTextureOffset("_DecalTex");
  glUniform4f(p.mainST, mainScale.x, mainScale.y, mainOffset.x, mainOffset.y);
  glUniform4f(p.decalST, decalScale.x, decalScale.y, decalOffset.x, decalOffset.y);
  const Vector4 color = m.GetColor("_Color");
  glUniform4f(p.color, color.r, color.g, color.b, color.a);
  glUniform1f(p.opacity, m.GetFloat("_Opacity", 1));
  glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
  glUniform4f(p.lightColor, lightColor.r, lightColor.g, lightColor.b, lightColor.a);
  glUniform4f(p.ambient, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b, 1);
  glUniform3f(p.cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
  const bool fogged = settings.fog && m.GetInt("_Fog", 1) != 0;
  // A linear fog whose end is not beyond its start becomes a step at the end.
  const float span = settings.fogEndDistance - settings.fogStartDistance;
  // Holds mode, end distance, inverse span and density. A start of 10 and an end of 60 give 1 / 50
  // = 0.02. The mode is sent as 0 unless scene and material both allow fog.
  glUniform4f(p.fog, fogged ? float(static_cast<int>(settings.fogMode)) : 0.0f, settings.fogEndDistance,
              span > 0 ? 1 / span : 1e20f, settings.fogDensity);
  glUniform4f(p.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b, 1);
  // The unit is selected before TextureId runs, because an upload binds its texture on the active
  // unit. In the other order, fetching one texture could displace the other.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, TextureId(m.GetTexture("_DecalTex")));
  glUniform1i(p.decalTex, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureId(m.GetTexture("_MainTex")));
  glUniform1i(p.mainTex, 0);

  glBindVertexArray(mesh->vao);
  // With a buffer bound, the last argument is a byte offset: a range starting at index 6 begins at
  // byte 24.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
  glBindVertexArray(0);
}

// Draws one list in command order. RenderFrame has already set the framebuffer, viewport and
// blending and switched the depth, cull and stencil tests off.
void GlRenderer::State::DrawOverlay(const UiDrawList& list, int width, int height) {
  if (list.Commands().empty() || list.Vertices().empty()) return;
  glUseProgram(overlay.program);
  glUniform2f(overlay.screenSize, float(width), float(height));
  glUniform1i(overlay.texture, 0);
  // Bound before the index buffer, whose binding belongs to the vertex array.
  glBindVertexArray(overlayVao);
  // The buffers grow when a list needs more and are otherwise refilled in place, so that
  // the driver keeps their storage from frame to frame.
  const auto fill = [](GLenum target, size_t& capacity, size_t bytes, const void* data) {
    if (bytes > capacity) {
      glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
      capacity = bytes;
    } else {
      glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
  };
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
  fill(GL_ARRAY_BUFFER, overlayVboBytes, list.Vertices().size() * sizeof(UiVertex), list.Vertices().data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo);
  fill(GL_ELEMENT_ARRAY_BUFFER, overlayIboBytes, list.Indices().size() * sizeof(uint32_t), list.Indices().data());
  const auto vertexCount = static_cast<uint32_t>(list.Vertices().size());
  for (const UiDrawCommand& c : list.Commands()) {
    // The sum is taken in size_t, where two 32-bit values cannot wrap on a 64-bit build. A command
    // that reaches outside the indices or vertices is skipped and the rest are still drawn.
    if (c.indexCount == 0 || size_t(c.firstIndex) + c.indexCount > list.Indices().size()) continue;
    bool inRange = true;
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount && inRange; ++i)
      inRange = list.Indices()[i] < vertexCount;
    if (!inRange) continue;
    if (c.scissor.enabled) {
      // An empty scissor would let no pixel through, and GL rejects negative sizes.
      if (c.scissor.width <= 0 || c.scissor.height <= 0) continue;
      glEnable(GL_SCISSOR_TEST);
      glScissor(c.scissor.x, c.scissor.y, c.scissor.width, c.scissor.height);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureId(c.texture));
    glUniform1i(overlay.alphaOnly, c.alphaOnlyTexture ? 1 : 0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
  }
  // A scissor left on would also cut the next clear and the blit to the window.
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

GlRenderer::GlRenderer(std::unique_ptr<GlContext> context)
    : context_(std::move(context)), state_(std::make_unique<State>()) {}

// Takes over the context and builds everything that does not depend on the scene. When a step
// fails, the half-built renderer is destroyed on return, and its destructor releases what exists,
// as GL ignores deletion of the name 0.
Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(std::unique_ptr<GlContext> context) {
  if (!context) return Error{"no GL context"};
  context->MakeCurrent();
  std::unique_ptr<GlRenderer> r(new GlRenderer(std::move(context)));
  State& s = *r->state_;
  for (Shader shader : {Shader::Unlit, Shader::Lit, Shader::Decal, Shader::VertexColor}) {
    auto program = BuildMeshProgram(shader);
    if (!program) return Error{program.ErrorText()};
    s.meshPrograms[static_cast<size_t>(shader)] = program.Value();
  }
  auto overlay = BuildOverlayProgram();
  if (!overlay) return Error{overlay.ErrorText()};
  s.overlay = overlay.Value();

  // A single white texel stands in wherever a texture is missing or has nothing to show, so the
  // shaders always have something to sample.
  glGenTextures(1, &s.white);
  glBindTexture(GL_TEXTURE_2D, s.white);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenVertexArrays(1, &s.overlayVao);
  glGenBuffers(1, &s.overlayVbo);
  glGenBuffers(1, &s.overlayIbo);
  glBindVertexArray(s.overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.overlayVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.overlayIbo);
  // The overlay's layout is recorded once in its vertex array. It reads UiVertex directly, so a
  // change to that struct's member types must be matched here.
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(kPositionSlot);
  glVertexAttribPointer(kPositionSlot, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(kUvSlot);
  glVertexAttribPointer(kUvSlot, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(kColorSlot);
  glVertexAttribPointer(kColorSlot, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, color)));
  glBindVertexArray(0);
  // Left-handed world: front faces are clockwise on screen.
  glFrontFace(GL_CW);
  if (GLenum e = glGetError(); e != GL_NO_ERROR) return Error{"GL set-up failed: error " + std::to_string(e)};
  return r;
}

// The default options ask for an off-screen surface. Their size does not limit the frames, which
// take theirs from the player's screen.
Result<std::unique_ptr<GlRenderer>> GlRenderer::CreateOffscreen() {
  auto context = GlContext::Create(GlContextOptions{});
  if (!context) return Error{context.ErrorText()};
  return Create(std::move(context).Value());
}

// GL deletes names in the current context, so this one is made current first. It is still alive
// here, as members are destroyed after the body has run.
GlRenderer::~GlRenderer() {
  context_->MakeCurrent();
  State& s = *state_;
  for (auto& [k, t] : s.textures) glDeleteTextures(1, &t.id);
  for (auto& [k, m] : s.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  // The colour textures of targets are entries of the texture cache and were deleted with it
  // above.
  for (auto& [k, t] : s.targets) {
    glDeleteFramebuffers(1, &t.second.fbo);
    glDeleteRenderbuffers(1, &t.second.depthStencil);
  }
  glDeleteFramebuffers(1, &s.screen.fbo);
  glDeleteRenderbuffers(1, &s.screen.color);
  glDeleteRenderbuffers(1, &s.screen.depthStencil);
  glDeleteTextures(1, &s.white);
  glDeleteVertexArrays(1, &s.overlayVao);
  glDeleteBuffers(1, &s.overlayVbo);
  glDeleteBuffers(1, &s.overlayIbo);
  for (auto& p : s.meshPrograms) glDeleteProgram(p.program);
  glDeleteProgram(s.overlay.program);
}

// Includes the pictures of render targets but not the white fallback.
size_t GlRenderer::TextureCount() const { return state_->textures.size(); }
size_t GlRenderer::MeshCount() const { return state_->meshes.size(); }

// Draws one camera into its target or the screen framebuffer: viewport, clear, light, then the
// collected items in the order given.
void GlRenderer::RenderCamera(Player& player, Camera& camera) {
  context_->MakeCurrent();
  State& s = *state_;
  int fullW = player.screen().width, fullH = player.screen().height;
  if (camera.targetTexture) {
    const GlFramebuffer& fb = s.TargetFor(*camera.targetTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    fullW = fb.width;
    fullH = fb.height;
  } else {
    s.EnsureScreen(fullW, fullH);
    glBindFramebuffer(GL_FRAMEBUFFER, s.screen.fbo);
  }
  const auto px = [](float f, int full) { return static_cast<int>(std::lround(f * float(full))); };
  const int vx = px(camera.rect.x, fullW), vy = px(camera.rect.y, fullH);
  // Rounded to whole pixels and kept to at least 1. On a target 360 wide, x 0.5 and width 0.5 give
  // a viewport from pixel 180 that is 180 wide.
  const int vw = std::max(1, px(camera.rect.width, fullW)), vh = std::max(1, px(camera.rect.height, fullH));
  glViewport(vx, vy, vw, vh);

  if (camera.clearFlags != CameraClearFlags::Nothing) {
    // glClear ignores the viewport but obeys the scissor and the write masks. The scissor protects
    // the rest of the target, and the masks are opened because a closed one would leave its buffer
    // uncleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
      const Vector4& c = camera.backgroundColor;
      glClearColor(c.r, c.g, c.b, c.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    glClearDepthf(1);
    glClearStencil(0);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
  }

  if (Light* light = FindMainLight(player)) {
    s.lightDir = glm::normalize(light->transform().Forward());
    s.lightColor = light->color * light->intensity;
  } else {
    // Without a light the colour is black, so nothing remains of the light used for an earlier
    // camera.
    s.lightDir = {0, 0, 1};
    s.lightColor = {0, 0, 0, 1};
  }
  const Matrix4 viewProjection = camera.ViewProjectionMatrix();
  const Vector3 cameraPosition = camera.transform().Position();
  for (const DrawItem& item : collection_.CollectDraws(player, camera)) {
    if (!item.mesh || !item.material) continue;
    s.Draw(item, viewProjection, cameraPosition, settings);
    ++stats_.draws;
  }
  // Comes after the loop, which reads the collected items up to its end.
  collection_.ReleaseDraws();
  ++stats_.cameras;
  // The last item may have closed masks or left the stencil test on; opening them here keeps later
  // clears complete.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glDisable(GL_STENCIL_TEST);
}

// Produces one whole frame. The order matters: dead copies are purged, the screen is cleared,
// cameras draw, the overlay goes over them, and the window is updated last.
void GlRenderer::RenderFrame(Player& player, const std::vector<const UiDrawList*>& overlay) {
  context_->MakeCurrent();
  State& s = *state_;
  s.Purge();
  stats_.cameras = stats_.draws = stats_.uiCommands = stats_.uiTriangles = 0;
  const int width = std::max(1, player.screen().width), height = std::max(1, player.screen().height);
  s.EnsureScreen(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, s.screen.fbo);
  glViewport(0, 0, width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  for (Camera* camera : collection_.CollectCameras(player)) RenderCamera(player, *camera);

  // The last camera may have left its own target and viewport set, so the screen's are restored
  // before the overlay.
  glBindFramebuffer(GL_FRAMEBUFFER, s.screen.fbo);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const UiDrawList* list : overlay) {
    if (!list) continue;
    s.DrawOverlay(*list, width, height);
    stats_.uiCommands += static_cast<int>(list->Commands().size());
    for (const auto& c : list->Commands()) stats_.uiTriangles += static_cast<int>(c.indexCount / 3);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  if (context_->Surface() == SurfaceKind::Window) {
    int ww = 0, wh = 0;
    context_->DrawableSize(ww, wh);
    // Letterbox: the largest rectangle of the screen's aspect inside the window.
    const float scale = std::min(float(ww) / float(width), float(wh) / float(height));
    // A 360 x 640 screen in a 1280 x 720 window scales by min(3.56, 1.125) = 1.125 to 405 x 720,
    // placed at x 437, y 0.
    const int dw = int(float(width) * scale), dh = int(float(height) * scale);
    const int dx = (ww - dw) / 2, dy = (wh - dh) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Clears the whole window, so the bars beside the picture are black and not remains of an
    // earlier frame.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.screen.fbo);
    glBlitFramebuffer(0, 0, width, height, dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context_->SwapBuffers();
  }
  ++stats_.frames;
}

// Reads a render target, or the screen when source is null. A target that has not been drawn yet
// is created on the spot and reads as transparent black.
Status GlRenderer::ReadPixels(const RenderTarget* source, Texture& destination) {
  context_->MakeCurrent();
  State& s = *state_;
  GLuint fbo = 0;
  int w = 0, h = 0;
  if (source) {
    const GlFramebuffer& fb = s.TargetFor(*source);
    fbo = fb.fbo;
    w = fb.width;
    h = fb.height;
  } else {
    if (!s.screen.fbo) return Error{"no frame has been rendered yet"};
    fbo = s.screen.fbo;
    w = s.screen.width;
    h = s.screen.height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  return ReadBound(w, h, destination);
}

// Pixels still in memory are handled by the base class. Otherwise the GPU copy is read, which
// fails when this renderer has none.
Status GlRenderer::ReadPixels(const Texture& picture, Texture& destination) {
  if (picture.HasPixels()) return Renderer::ReadPixels(picture, destination);
  context_->MakeCurrent();
  State& s = *state_;
  const auto it = s.textures.find(&picture);
  if (it == s.textures.end() || !it->second.id || it->second.width <= 0 || it->second.source.expired())
    return Error{"the picture has no pixels"};
  // A texture cannot be read directly in OpenGL ES, so it is attached to a temporary framebuffer
  // that is deleted whether or not the read succeeds.
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->second.id, 0);
  Status read = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE
                    ? ReadBound(it->second.width, it->second.height, destination)
                    : Status(Error{"the picture cannot be read back"});
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return read;
}

// The bound framebuffer's w x h pixels, rows turned top first in place.
Status GlRenderer::ReadBound(int w, int h, Texture& destination) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (GLenum e = glGetError(); e != GL_NO_ERROR) return Error{"reading pixels failed: GL error " + std::to_string(e)};
  const size_t row = static_cast<size_t>(w) * 4;
  // Swapping pairs up to h / 2 needs no second buffer. With 5 rows, 0 and 4 change places, then 1
  // and 3, and row 2 stays.
  for (int y = 0; y < h / 2; ++y)
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row),
                     pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                     pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(h - 1 - y) * row));
  // Reached only after a successful read, so an error leaves the destination as it was.
  destination.Reset(w, h, std::move(pixels));
  return {};
}

}  // namespace Terrace
