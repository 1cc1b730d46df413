// The 2D overlay of one frame: indexed triangles in screen pixels (origin bottom left,
// y up) with a texture (none = plain white), a colour per vertex and a scissor rectangle.
// The UI fills it each frame; the renderer draws it over the cameras' picture, in order.
// Plain data; owned by whoever builds the frame. Clear keeps the storage, so a list
// refilled every frame stops allocating once it has grown.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Terrace {

struct UiVertex {
  Vector2 position{0, 0};  // screen pixels
  Vector2 uv{0, 0};        // 0,0 = bottom left of the texture, 1,1 = top right
  Vector4 color{1, 1, 1, 1};  // straight (not premultiplied) RGBA, 0..1
};

struct ScissorRect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom left
  bool enabled = false;
};

struct UiDrawCommand {
  std::shared_ptr<Texture> texture;  // nullptr: white
  ScissorRect scissor;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  // Glyph atlases hold coverage in the alpha channel; colour comes from the vertices.
  bool alphaOnlyTexture = false;
};

class UiDrawList {
 public:
  // A quad from four corners: bottom left, bottom right, top right, top left.
  void AddQuad(const std::shared_ptr<Texture>& texture, const UiVertex (&corners)[4],
               const ScissorRect& scissor = {}, bool alphaOnlyTexture = false);
  // Arbitrary triangles (for radial fills, rounded shapes).
  void AddTriangles(const std::shared_ptr<Texture>& texture, std::span<const UiVertex> vertices,
                    std::span<const uint32_t> indices, const ScissorRect& scissor = {},
                    bool alphaOnlyTexture = false);
  // The same with `vertexCount` vertices left for the caller to write (the span returned,
  // valid until the next addition).
  std::span<UiVertex> AddTrianglesInPlace(const std::shared_ptr<Texture>& texture, size_t vertexCount,
                                          std::span<const uint32_t> indices, const ScissorRect& scissor = {},
                                          bool alphaOnlyTexture = false);
  void Clear();

  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const std::vector<UiDrawCommand>& Commands() const { return commands_; }

 private:
  UiDrawCommand& CommandFor(const std::shared_ptr<Texture>& texture, const ScissorRect& scissor,
                            bool alphaOnlyTexture);
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<UiDrawCommand> commands_;
};

}  // namespace Terrace
