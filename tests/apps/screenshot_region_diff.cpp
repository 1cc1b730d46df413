// Counts the pixels that differ between two screenshots inside one rectangle, for the
// binary-level tests that check what a player showed:
//   terrace_screenshot_region_diff A.png B.png X Y WIDTH HEIGHT
// X and Y are the rectangle's top-left corner in image pixels. Prints
// "N of M pixels differ" and exits 0; 1 when an image cannot be read or the rectangle
// does not fit both, 2 for a command line not understood.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/image_codec.h"
#include "engine/render/texture.h"

namespace {

std::shared_ptr<Terrace::Texture> Load(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = Terrace::DecodeImage(bytes);
  return decoded ? decoded.Value() : nullptr;
}

bool Number(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1 << 16) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int x = 0, y = 0, w = 0, h = 0;
  if (argc != 7 || !Number(argv[3], x) || !Number(argv[4], y) || !Number(argv[5], w) || !Number(argv[6], h) ||
      w == 0 || h == 0) {
    std::fprintf(stderr, "usage: terrace_screenshot_region_diff A.png B.png X Y WIDTH HEIGHT\n");
    return 2;
  }
  const auto a = Load(argv[1]);
  const auto b = Load(argv[2]);
  if (!a || !b) {
    std::fprintf(stderr, "cannot read %s\n", !a ? argv[1] : argv[2]);
    return 1;
  }
  for (const auto* image : {a.get(), b.get()}) {
    if (x + w > image->Width() || y + h > image->Height()) {
      std::fprintf(stderr, "the rectangle does not fit a %dx%d image\n", image->Width(), image->Height());
      return 1;
    }
  }
  long differ = 0;
  for (int row = y; row < y + h; ++row)
    for (int column = x; column < x + w; ++column) {
      differ += !(a->GetPixel(column, row) == b->GetPixel(column, row));
    }
  std::printf("%ld of %ld pixels differ\n", differ, static_cast<long>(w) * h);
  return 0;
}
