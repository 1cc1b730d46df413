/*
 * Builds the output folder in three passes, documents, then pictures, then sounds; each pass
 * returns a count or an error, and BuildContent stops at the first pass that fails. The output
 * folder is emptied before the passes run, so they can write without looking for old files. In
 * check mode the sources are still parsed and the pictures still painted, but nothing is written.
 * Pictures are painted by several threads that share an atomic index and one failure text behind a
 * mutex; the other passes run on the calling thread.
 */
#include "apps/content/content_build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include "apps/content/painters.h"
#include "apps/content/picture_list.h"
#include "apps/content/text_painter.h"
#include "engine/audio/synth.h"
#include "engine/audio/wav.h"
#include "engine/render/image_codec.h"

namespace Terrace::Content {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes unchanged, which the crest image needs as much as the text files. An
// empty file gives an empty string and no error: the stream insertion then sets a fail bit on s
// that nobody reads.
Result<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path.string()};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder that could not be created needs no check of its own, because opening the file then
// fails and reports the path.
Status WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  if (!out) return Error{"cannot write " + path.string()};
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return Error{"cannot write " + path.string()};
  return {};
}

// Files are counted before the check-mode test, so a check reports the same number as a build. A
// missing folder is an error here, unlike the sounds folder.
Result<int> CopyDocuments(const fs::path& from, const fs::path& to, bool checkOnly) {
  if (!fs::is_directory(from)) return Error{"no documents folder " + from.string()};
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::path target = to / fs::relative(entry.path(), from);
    ++count;
    if (checkOnly) continue;
    fs::create_directories(target.parent_path(), ec);
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
    if (ec) return Error{"cannot copy " + entry.path().string() + ": " + ec.message()};
  }
  // Reports an iterator that could not be opened: the loop then had no entries to visit and ec
  // still holds the reason.
  if (ec) return Error{"cannot list " + from.string() + ": " + ec.message()};
  return count;
}

Result<int> BuildPictures(const fs::path& listPath, const fs::path& out, const BuildOptions& options) {
  auto text = ReadFile(listPath);
  if (!text) return Error{text.ErrorText()};
  auto list = ParsePictureList(text.Value(), PictureKinds());
  if (!list) return Error{"media/pictures.txt: " + list.ErrorText()};
  const PictureList& pictures = list.Value();
  // The club's own crest, when the list names one.
  std::optional<Canvas> crest;
  if (!pictures.crestFile.empty()) {
    // The crest file is looked up next to the picture list, not in the working directory.
    const fs::path crestPath = listPath.parent_path() / pictures.crestFile;
    auto bytes = ReadFile(crestPath);
    if (!bytes) return Error{"media/pictures.txt: crest: " + bytes.ErrorText()};
    const std::string& b = bytes.Value();
    auto decoded = DecodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    if (!decoded) return Error{"media/pictures.txt: crest " + crestPath.string() + ": " + decoded.ErrorText()};
    const Texture& t = *decoded.Value();
    crest.emplace(t.Width(), t.Height());
    for (int y = 0; y < t.Height(); ++y)
      for (int x = 0; x < t.Width(); ++x) {
        const Color32 c = t.GetPixel(x, y);
        crest->Set(x, y, Rgba{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
      }
  }
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor of 1.
  int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // No more threads than pictures: 16 cores and 5 pictures give 5 threads. An empty list gives
  // none, and the function returns 0.
  jobs = std::min<int>(jobs, static_cast<int>(pictures.pictures.size()));
  std::atomic<size_t> next{0};
  std::mutex failureLock;
  std::string failure;
  auto worker = [&]() {
    // Each thread loads its own text painter, so no painter is shared between threads.
    auto painter = TextPainter::Load(options.fontDir);
    if (!painter) {
      std::lock_guard lock(failureLock);
      failure = "fonts: " + painter.ErrorText();
      return;
    }
    // The atomic increment hands each index to exactly one thread, so the pictures need no further
    // locking.
    for (size_t i = next++; i < pictures.pictures.size(); i = next++) {
      const PictureEntry& entry = pictures.pictures[i];
      {
        std::lock_guard lock(failureLock);
        if (!failure.empty()) return;
      }
      auto started = std::chrono::steady_clock::now();
      // Painting also runs in check mode, because some errors, such as an unknown icon, only come
      // up there.
      auto canvas = PaintPicture(entry, pictures.colours, *painter.Value(), crest ? &*crest : nullptr);
      std::string problem;
      if (!canvas) {
        problem = "media/pictures.txt: " + canvas.ErrorText();
      } else if (!options.checkOnly) {
        auto texture = canvas.Value().ToTexture();
        // The match is exact and case-sensitive; whatever does not end in ".jpg" is encoded as
        // PNG.
        bool jpeg = entry.path.size() > 4 && entry.path.compare(entry.path.size() - 4, 4, ".jpg") == 0;
        auto bytes = jpeg ? EncodeJpeg(*texture, 88) : EncodePng(*texture);
        // Dropping the first character removes the leading slash of the list's path. Joined with
        // it, an absolute path would replace the output folder instead of extending it.
        if (!bytes) {
          problem = entry.path + ": " + bytes.ErrorText();
        } else if (Status s = WriteFile(out / entry.path.substr(1), bytes.Value()); !s) {
          problem = s.ErrorText();
        }
      }
      if (options.verbose) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("%6lld ms  %s\n", static_cast<long long>(ms.count()), entry.path.c_str());
      }
      if (!problem.empty()) {
        std::lock_guard lock(failureLock);
        if (failure.empty()) failure = problem;
        return;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < jobs; ++i) threads.emplace_back(worker);
  // After the joins no worker is left, so failure can be read below without the lock.
  for (auto& t : threads) t.join();
  if (!failure.empty()) return Error{failure};
  return static_cast<int>(pictures.pictures.size());
}

// Sounds are optional: without the folder the count is 0.
Result<int> BuildSounds(const fs::path& folder, const fs::path& out, bool checkOnly) {
  if (!fs::is_directory(folder)) return 0;
  std::vector<fs::path> recipes;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".recipe") recipes.push_back(entry.path());
  // Directory order is unspecified; sorting makes the same broken recipe be reported first on each
  // run.
  std::sort(recipes.begin(), recipes.end());
  for (const fs::path& path : recipes) {
    auto text = ReadFile(path);
    if (!text) return Error{text.ErrorText()};
    RecipeResult recipe = ParseSoundRecipe(text.Value());
    std::string name = path.filename().string();
    if (!recipe.recipe) return Error{"media/sounds/" + name + ": " + recipe.error};
    if (recipe.recipe->layers.empty()) return Error{"media/sounds/" + name + ": no layers"};
    if (checkOnly) continue;
    auto clip = Synthesize(*recipe.recipe, path.stem().string());
    // bell.recipe becomes sounds/bell.wav under the output folder, again without the constant's
    // leading slash.
    fs::path target = out / (std::string(kSoundFolder).substr(1) + path.stem().string() + ".wav");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (std::string error = SaveWavFile(*clip, target.string()); !error.empty())
      return Error{"media/sounds/" + name + ": " + error};
  }
  return static_cast<int>(recipes.size());
}

}  // namespace

Result<BuildSummary> BuildContent(const BuildOptions& options) {
  fs::path source(options.sourceDir), out(options.outDir);
  BuildSummary summary;
  if (!options.checkOnly) {
    std::error_code ec;
    // Clears files left by an earlier build whose sources are gone. The error code is overwritten
    // by the next call, so what decides is whether the folder exists afterwards.
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) return Error{"cannot create " + out.string() + ": " + ec.message()};
  }
  auto documents = CopyDocuments(source / "documents", out, options.checkOnly);
  if (!documents) return Error{documents.ErrorText()};
  summary.documents = documents.Value();
  auto pictures = BuildPictures(source / "media" / "pictures.txt", out, options);
  if (!pictures) return Error{pictures.ErrorText()};
  summary.pictures = pictures.Value();
  auto sounds = BuildSounds(source / "media" / "sounds", out, options.checkOnly);
  if (!sounds) return Error{sounds.ErrorText()};
  summary.sounds = sounds.Value();
  return summary;
}

}  // namespace Terrace::Content
