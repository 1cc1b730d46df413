// The GLSL ES 3.00 programs of the built-in shaders and the overlay, compiled once per
// GlRenderer. Internal to the GL backend.
#pragma once

#include "engine/render/gl/detail/gl_api.h"

#include <string>

#include "engine/render/material.h"
#include "engine/core/result.h"

namespace Terrace::Detail {

struct MeshProgram {
  GLuint program = 0;
  GLint mvp = -1, model = -1, normalMatrix = -1, mainST = -1, decalST = -1;
  GLint mainTex = -1, decalTex = -1, color = -1, opacity = -1;
  GLint lightDir = -1, lightColor = -1, ambient = -1;
  GLint cameraPosition = -1, fog = -1, fogColor = -1;
};

struct OverlayProgram {
  GLuint program = 0;
  GLint screenSize = -1, texture = -1, alphaOnly = -1;
};

// Vertex attribute slots shared by the programs and the vertex layouts.
inline constexpr GLuint kPositionSlot = 0, kNormalSlot = 1, kUvSlot = 2, kColorSlot = 3;

Result<MeshProgram> BuildMeshProgram(Shader shader);
Result<OverlayProgram> BuildOverlayProgram();

}  // namespace Terrace::Detail
