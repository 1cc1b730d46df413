/*
 * Keeps a picture's size, RGBA bytes and version together. The size may outlive the bytes, so
 * pixel access tests for an empty buffer first. Fill and Reset raise the version themselves, while
 * SetPixel leaves that to its caller.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cassert>

namespace Terrace {

Texture::Texture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

// Takes the dimensions unclamped, so they must be non-negative and match the buffer: a 2x3 picture
// needs 24 bytes.
Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
  assert(pixels_.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

std::shared_ptr<Texture> Texture::WithoutPixels(int width, int height) {
  auto texture = std::make_shared<Texture>(0, 0);
  texture->width_ = std::max(width, 0);
  texture->height_ = std::max(height, 0);
  return texture;
}

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
void Texture::ReleasePixels() { std::vector<uint8_t>().swap(pixels_); }

Color32 Texture::GetPixel(int x, int y) const {
  if (pixels_.empty()) return {0, 0, 0, 0};
  // Coordinates outside the picture read the nearest edge pixel.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // With width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::SetPixel(int x, int y, Color32 c) {
  if (pixels_.empty()) return;
  // Unlike GetPixel, a write outside is dropped, so it cannot smear onto the edge.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  pixels_[i] = c.r;
  pixels_[i + 1] = c.g;
  pixels_[i + 2] = c.b;
  pixels_[i + 3] = c.a;
}

void Texture::Fill(Color32 c) {
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
    pixels_[i] = c.r;
    pixels_[i + 1] = c.g;
    pixels_[i + 2] = c.b;
    pixels_[i + 3] = c.a;
  }
  MarkChanged();
}

void Texture::Reset(int width, int height, std::vector<uint8_t> rgba) {
  assert(rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  MarkChanged();
}

}  // namespace Terrace
