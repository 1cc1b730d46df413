// Pixel comparison for rendering tests: a texture against a reference PNG stored under
// tests/render/reference/ (or any folder), within a per-channel tolerance and a share
// of pixels allowed to differ. TERRACE_UPDATE_REFERENCES=1 rewrites the references from
// the current pictures instead of comparing. On a mismatch the actual picture and a diff
// are written to $TERRACE_BINARY_DIR/test-output/ (or /tmp when it is not set) for a look.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace Terrace::Testing {

struct ImageTolerance {
  int channel = 6;               // largest per-channel difference (0..255) still counted equal
  double differingShare = 0.002;  // share of pixels (0..1) allowed beyond `channel`
};

struct ImageDifference {
  bool sameSize = false;
  int maxChannelDifference = 0;
  size_t differingPixels = 0;  // pixels with a channel beyond the tolerance
  double meanAbsoluteDifference = 0;  // per channel, 0..255
  std::shared_ptr<Texture> diff;       // red where pixels differ, grey copy elsewhere
};

ImageDifference CompareImages(const Texture& actual, const Texture& expected, int channelTolerance);

// Compares `actual` with <folder>/<name>.png; folder defaults to tests/render/reference.
::testing::AssertionResult MatchesReference(const Texture& actual, const std::string& name,
                                            ImageTolerance tolerance = {},
                                            const std::filesystem::path& folder = {});

// Loads a PNG or JPEG file (nullptr if it cannot be read or decoded).
std::shared_ptr<Texture> LoadImageFile(const std::filesystem::path& path);
bool SaveImagePng(const Texture& texture, const std::filesystem::path& path);

// A directory for the test's output files: $TERRACE_BINARY_DIR/test-output (or /tmp).
std::filesystem::path TestOutputDirectory();

}  // namespace Terrace::Testing
