/*
 * Batches 2D quads and triangles into one vertex array and one index array, with a list of
 * commands that each cover a run of indices sharing texture, scissor and alpha mode. Every
 * addition goes through CommandFor before it touches the indices, so that a new command starts at
 * their current end. Callers number vertices from 0 within their own shape, and the adders shift
 * these numbers by the vertices already stored.
 */
#include "engine/render/draw_list.h"

#include <algorithm>

namespace Terrace {

namespace {
// Two disabled scissors match whatever their rectangles hold, so leftover coordinates do not split
// a batch.
bool SameScissor(const ScissorRect& a, const ScissorRect& b) {
  if (a.enabled != b.enabled) return false;
  return !a.enabled || (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height);
}
}  // namespace

UiDrawCommand& UiDrawList::CommandFor(const std::shared_ptr<Texture>& texture, const ScissorRect& scissor,
                                      bool alphaOnlyTexture) {
  // Consecutive draws with the same state share one command, keeping painter's order.
  if (!commands_.empty()) {
    UiDrawCommand& last = commands_.back();
    if (last.texture == texture && SameScissor(last.scissor, scissor) && last.alphaOnlyTexture == alphaOnlyTexture)
      return last;
  }
  // The reference returned is good until the next command is added, so the adders finish with it
  // before another CommandFor call.
  commands_.push_back(UiDrawCommand{texture, scissor, static_cast<uint32_t>(indices_.size()), 0, alphaOnlyTexture});
  return commands_.back();
}

void UiDrawList::AddQuad(const std::shared_ptr<Texture>& texture, const UiVertex (&corners)[4],
                         const ScissorRect& scissor, bool alphaOnlyTexture) {
  UiDrawCommand& cmd = CommandFor(texture, scissor, alphaOnlyTexture);
  const auto base = static_cast<uint32_t>(vertices_.size());
  for (const auto& v : corners) vertices_.push_back(v);
  // For a second quad base is 4, which gives the triangles 4, 5, 6 and 4, 6, 7.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  cmd.indexCount += 6;
}

void UiDrawList::AddTriangles(const std::shared_ptr<Texture>& texture, std::span<const UiVertex> vertices,
                              std::span<const uint32_t> indices, const ScissorRect& scissor,
                              bool alphaOnlyTexture) {
  const std::span<UiVertex> out = AddTrianglesInPlace(texture, vertices.size(), indices, scissor, alphaOnlyTexture);
  std::copy(vertices.begin(), vertices.end(), out.begin());
}

std::span<UiVertex> UiDrawList::AddTrianglesInPlace(const std::shared_ptr<Texture>& texture, size_t vertexCount,
                                                    std::span<const uint32_t> indices, const ScissorRect& scissor,
                                                    bool alphaOnlyTexture) {
  UiDrawCommand& cmd = CommandFor(texture, scissor, alphaOnlyTexture);
  const size_t base = vertices_.size();
  vertices_.resize(base + vertexCount);
  for (uint32_t i : indices) indices_.push_back(static_cast<uint32_t>(base) + i);
  cmd.indexCount += static_cast<uint32_t>(indices.size());
  return std::span<UiVertex>(vertices_.data() + base, vertexCount);
}

void UiDrawList::Clear() {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
}

}  // namespace Terrace
