/*
 * Checks a rendered texture against a stored PNG and leaves pictures behind when the two disagree.
 * MatchesReference ties the steps together: it either overwrites the reference, or loads it, has
 * CompareImages count the differing pixels and turns their share into a pass or a failure message.
 * CompareImages makes a diff picture only for textures of equal size, so sameSize must be checked
 * before the diff is used. The folders come from environment variables that are looked up again on
 * each call.
 */
#include "tests/render/image_compare.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/render/image_codec.h"

namespace Terrace::Testing {

namespace {
std::filesystem::path SourceDirectory() {
  const char* dir = std::getenv("TERRACE_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}
}  // namespace

std::filesystem::path TestOutputDirectory() {
  const char* dir = std::getenv("TERRACE_BINARY_DIR");
  std::filesystem::path out = dir ? std::filesystem::path(dir) / "test-output"
                                  : std::filesystem::temp_directory_path() / "terrace-test-output";
  std::filesystem::create_directories(out);
  return out;
}

std::shared_ptr<Texture> LoadImageFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = DecodeImage(bytes);
  return decoded ? decoded.Value() : nullptr;
}

bool SaveImagePng(const Texture& texture, const std::filesystem::path& path) {
  auto png = EncodePng(texture);
  if (!png) return false;
  // A bare file name has an empty parent path, so there is no folder to create for it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
  return static_cast<bool>(out);
}

ImageDifference CompareImages(const Texture& actual, const Texture& expected, int channelTolerance) {
  ImageDifference d;
  d.sameSize = actual.Width() == expected.Width() && actual.Height() == expected.Height();
  // Returning here leaves diff null and the counts at zero; they mean nothing unless sameSize is
  // true.
  if (!d.sameSize) return d;
  d.diff = std::make_shared<Texture>(actual.Width(), actual.Height());
  const auto& a = actual.Pixels();
  const auto& e = expected.Pixels();
  auto& out = d.diff->MutablePixels();
  uint64_t total = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c) {
      const int delta = std::abs(int(a[i + c]) - int(e[i + c]));
      worst = std::max(worst, delta);
      total += static_cast<uint64_t>(delta);
    }
    d.maxChannelDifference = std::max(d.maxChannelDifference, worst);
    // A difference equal to the tolerance still counts as a match: with a tolerance of 6, a delta
    // of 6 passes and 7 differs.
    const bool differs = worst > channelTolerance;
    if (differs) ++d.differingPixels;
    // Dividing the sum of three channels by 6 gives half their average, so white (765) becomes 127
    // and the red marks stand out against a dim copy.
    const auto grey = static_cast<uint8_t>((a[i] + a[i + 1] + a[i + 2]) / 6);
    out[i] = differs ? 255 : grey;
    out[i + 1] = differs ? 0 : grey;
    out[i + 2] = differs ? 0 : grey;
    // Full alpha keeps the diff visible even where the actual picture is transparent.
    out[i + 3] = 255;
  }
  // The size counts bytes, not pixels, and alpha is included: one pixel with deltas 4, 0, 0, 0 has
  // a mean of 1.
  d.meanAbsoluteDifference = a.empty() ? 0 : double(total) / double(a.size());
  d.diff->MarkChanged();
  return d;
}

::testing::AssertionResult MatchesReference(const Texture& actual, const std::string& name,
                                            ImageTolerance tolerance, const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? SourceDirectory() / "tests/render/reference" : folder;
  const std::filesystem::path reference = dir / (name + ".png");
  const char* update = std::getenv("TERRACE_UPDATE_REFERENCES");
  // Only the exact value "1" rewrites references; anything else, such as "true", still compares.
  if (update && std::string(update) == "1") {
    if (!SaveImagePng(actual, reference))
      return ::testing::AssertionFailure() << "could not write reference " << reference;
    return ::testing::AssertionSuccess() << "reference rewritten: " << reference;
  }
  auto expected = LoadImageFile(reference);
  if (!expected)
    return ::testing::AssertionFailure() << "no reference image " << reference
                                         << " (run with TERRACE_UPDATE_REFERENCES=1 to create it)";
  const ImageDifference d = CompareImages(actual, *expected, tolerance.channel);
  const std::filesystem::path outDir = TestOutputDirectory();
  // There is no diff for pictures of unequal size, so just the actual one is saved.
  if (!d.sameSize) {
    SaveImagePng(actual, outDir / (name + ".actual.png"));
    return ::testing::AssertionFailure() << name << ": size " << actual.Width() << "x" << actual.Height()
                                         << ", reference " << expected->Width() << "x" << expected->Height();
  }
  // On a 64x64 picture with the default share of 0.002, 8 differing pixels of 4096 pass (0.00195)
  // and 9 fail (0.0022).
  const double share = double(d.differingPixels) / double(actual.Width() * actual.Height());
  if (share > tolerance.differingShare) {
    SaveImagePng(actual, outDir / (name + ".actual.png"));
    SaveImagePng(*d.diff, outDir / (name + ".diff.png"));
    return ::testing::AssertionFailure() << name << ": " << d.differingPixels << " pixels (" << share * 100
                                         << "%) differ by more than " << tolerance.channel
                                         << ", largest difference " << d.maxChannelDifference << "; see "
                                         << (outDir / (name + ".diff.png"));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace Terrace::Testing
