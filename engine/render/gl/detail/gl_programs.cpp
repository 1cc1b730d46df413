/*
 * Builds the GL programs from GLSL text: one vertex and fragment pair shared by the mesh shaders,
 * varied by a define, and a separate pair for the 2D overlay. Compile turns one stage into a
 * shader object, Link joins two stages into a program, and the Build functions then look up the
 * uniform locations by name. A failure travels up as an Error holding the driver's log, after the
 * shader or program objects made on the way are deleted. A GL context must be current, and the
 * caller owns the program it gets back.
 */
#include "engine/render/gl/detail/gl_programs.h"

#include <vector>

namespace Terrace::Detail {

namespace {

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uMainST;
uniform vec4 uDecalST;
out vec2 vUv;
out vec2 vDecalUv;
out vec4 vColor;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
  vUv = aUv * uMainST.xy + uMainST.zw;
  vDecalUv = aUv * uDecalST.xy + uDecalST.zw;
  vColor = aColor;
  vNormal = uNormalMatrix * aNormal;
}
)";

// The order of the steps matters: the decal is mixed in before uColor, so the tint and the light
// act on it too, and fog comes last so that its colour is not lit. Fog leaves alpha alone. Linear
// fog from 50 to 100 has uFog.z = 0.02, so at distance 75 the surface keeps (100 - 75) * 0.02 =
// 0.5 of its colour.
const char* kMeshFragment = R"(
precision highp float;
uniform sampler2D uMainTex;
uniform sampler2D uDecalTex;
uniform vec4 uColor;
uniform float uOpacity;
uniform vec3 uLightDir;   // the way the light travels, world space, unit
uniform vec4 uLightColor; // colour * intensity
uniform vec4 uAmbient;
uniform vec3 uCameraPosition; // world space
uniform vec4 uFog;            // mode (0 off, 1 linear, 2 exp, 3 exp2), end, 1 / (end - start), density
uniform vec4 uFogColor;
in vec2 vUv;
in vec2 vDecalUv;
in vec4 vColor;
in vec3 vNormal;
in vec3 vWorld;
out vec4 fragColor;
// The part of the surface's own colour left after the fog, 1 = clear.
float FogClear(float d) {
  if (uFog.x < 0.5) return 1.0;
  if (uFog.x < 1.5) return clamp((uFog.y - d) * uFog.z, 0.0, 1.0);
  float k = uFog.w * d;
  return uFog.x < 2.5 ? exp(-k) : exp(-k * k);
}
void main() {
  vec4 c = vColor;
#ifndef NO_TEXTURE
  c *= texture(uMainTex, vUv);
#endif
#ifdef DECAL
  vec4 d = texture(uDecalTex, vDecalUv);
  c.rgb = mix(c.rgb, d.rgb, d.a);
#endif
  c *= uColor;
#ifdef LIT
  float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
  c.rgb *= uAmbient.rgb + uLightColor.rgb * diffuse;
#endif
  c.a *= uOpacity;
  c.rgb = mix(uFogColor.rgb, c.rgb, FogClear(distance(vWorld, uCameraPosition)));
  fragColor = c;
}
)";

// Maps pixels to clip space: on a screen 200 wide, x = 50 becomes 50 / 200 * 2 - 1 = -0.5. No flip
// of y is needed, since both spaces point up.
const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

const char* kOverlayFragment = R"(
precision highp float;
uniform sampler2D uTexture;
uniform int uAlphaOnly;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = uAlphaOnly != 0 ? vec4(vColor.rgb, vColor.a * t.a) : vColor * t;
}
)";

// GLSL wants #version before everything but blanks and comments, so the defines go between it and
// the body. On success the caller must delete the shader.
Result<GLuint> Compile(GLenum kind, const std::string& defines, const char* body) {
  const std::string source = "#version 300 es\n" + defines + body;
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra byte keeps the text terminated even when the driver reports a length of 0.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    return Error{std::string("shader compile failed: ") + log.data()};
  }
  return shader;
}

Result<GLuint> Link(const std::string& defines, const char* vertex, const char* fragment) {
  auto vs = Compile(GL_VERTEX_SHADER, defines, vertex);
  if (!vs) return Error{vs.ErrorText()};
  auto fs = Compile(GL_FRAGMENT_SHADER, defines, fragment);
  if (!fs) {
    glDeleteShader(vs.Value());
    return Error{fs.ErrorText()};
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs.Value());
  glAttachShader(program, fs.Value());
  glLinkProgram(program);
  // An attached shader is only marked for deletion here; GL frees it along with the program, so
  // both link outcomes are covered.
  glDeleteShader(vs.Value());
  glDeleteShader(fs.Value());
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    return Error{std::string("shader link failed: ") + log};
  }
  return program;
}

}  // namespace

// A uniform that the chosen variant does not use gets location -1, which glUniform calls ignore.
// The renderer can therefore set the same uniforms for every variant, such as the light on an
// unlit mesh.
Result<MeshProgram> BuildMeshProgram(Shader shader) {
  std::string defines;
  switch (shader) {
    case Shader::Unlit: break;
    case Shader::Lit: defines = "#define LIT 1\n"; break;
    case Shader::Decal: defines = "#define DECAL 1\n"; break;
    case Shader::VertexColor: defines = "#define NO_TEXTURE 1\n"; break;
  }
  auto linked = Link(defines, kMeshVertex, kMeshFragment);
  if (!linked) return Error{linked.ErrorText()};
  MeshProgram p;
  p.program = linked.Value();
  p.mvp = glGetUniformLocation(p.program, "uMvp");
  p.model = glGetUniformLocation(p.program, "uModel");
  p.normalMatrix = glGetUniformLocation(p.program, "uNormalMatrix");
  p.mainST = glGetUniformLocation(p.program, "uMainST");
  p.decalST = glGetUniformLocation(p.program, "uDecalST");
  p.mainTex = glGetUniformLocation(p.program, "uMainTex");
  p.decalTex = glGetUniformLocation(p.program, "uDecalTex");
  p.color = glGetUniformLocation(p.program, "uColor");
  p.opacity = glGetUniformLocation(p.program, "uOpacity");
  p.lightDir = glGetUniformLocation(p.program, "uLightDir");
  p.lightColor = glGetUniformLocation(p.program, "uLightColor");
  p.ambient = glGetUniformLocation(p.program, "uAmbient");
  p.cameraPosition = glGetUniformLocation(p.program, "uCameraPosition");
  p.fog = glGetUniformLocation(p.program, "uFog");
  p.fogColor = glGetUniformLocation(p.program, "uFogColor");
  return p;
}

Result<OverlayProgram> BuildOverlayProgram() {
  auto linked = Link("", kOverlayVertex, kOverlayFragment);
  if (!linked) return Error{linked.ErrorText()};
  OverlayProgram p;
  p.program = linked.Value();
  p.screenSize = glGetUniformLocation(p.program, "uScreenSize");
  p.texture = glGetUniformLocation(p.program, "uTexture");
  p.alphaOnly = glGetUniformLocation(p.program, "uAlphaOnly");
  return p;
}

}  // namespace Terrace::Detail
