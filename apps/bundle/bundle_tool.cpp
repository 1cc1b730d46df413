/*
 * Packs folders of files into bundles and runs the command line around that. Run picks a
 * subcommand by its first word and exact argument count. Both pack and team go through PackFolder,
 * which gathers the files, sorts them and feeds them to a BundleWriter; team also records a hash
 * per bundle in a manifest that is itself written as a bundle. Failures travel up as values
 * holding a sentence for the user, and only Run prints them and turns them into exit codes.
 */
#include "apps/bundle/bundle_tool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace Terrace::BundleTool {

namespace fs = std::filesystem;

namespace {

Result<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path.string()};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Status WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  // ec is not looked at here: if the folder could not be made, the stream below fails to open and
  // the check after the write reports it.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) return Error{"cannot write " + path.string()};
  return {};
}

AssetKind KindByExtension(const fs::path& path) {
  const std::string ext = LowerAscii(path.extension().string());
  // The comparisons bind tighter than ?:, so any one of them gives Image. "Photo.JPG" is lowered
  // to ".jpg" first and counts as an image; a file without an extension is Text.
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" ? AssetKind::Image : AssetKind::Text;
}

constexpr std::string_view kUsage =
    "usage: terrace-bundle pack NAME FOLDER OUT_FILE   one bundle from a folder\n"
    "       terrace-bundle team SOURCE OUT_FOLDER      every subfolder of SOURCE a bundle, and the manifest\n"
    "       terrace-bundle list FILE                   the assets of a bundle, in order\n";

}  // namespace

Result<std::string> PackFolder(const std::string& bundleName, const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Error{"no such folder: " + folder};
  std::vector<std::pair<std::string, fs::path>> files;
  // Stepping with increment(ec) keeps a listing error from throwing. The loop ends both at the
  // last entry and on an error, so the check of ec after it is what tells the two apart.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // "Art/Logo.PNG" is stored as "art/logo.png", with forward slashes on all platforms. The
    // untouched path is kept beside it, because a case-sensitive file system would not find the
    // lowered one.
    files.emplace_back(LowerAscii(fs::relative(it->path(), folder).generic_string()), it->path());
  }
  if (ec) return Error{"cannot list " + folder + ": " + ec.message()};
  // Directory listings come in no guaranteed order; sorting makes the order of the Add calls
  // depend on the names alone.
  std::sort(files.begin(), files.end());
  BundleWriter writer(bundleName);
  for (const auto& [name, path] : files) {
    auto bytes = ReadFile(path);
    if (!bytes) return Error{bytes.ErrorText()};
    if (auto added = writer.Add(name, KindByExtension(path), std::move(bytes).Value()); !added)
      return Error{added.ErrorText()};
  }
  return writer.Finish();
}

Result<std::vector<std::string>> BuildTeam(const std::string& sourceFolder, const std::string& outFolder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sourceFolder, ec))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  if (ec) return Error{"no such folder: " + sourceFolder};
  std::sort(names.begin(), names.end());
  AssetBundleManifest manifest;
  const fs::path out = fs::path(outFolder) / "Android";
  for (const std::string& name : names) {
    auto bytes = PackFolder(name, (fs::path(sourceFolder) / name).string());
    if (!bytes) return Error{bytes.ErrorText()};
    manifest.Add(name, Hash128::Of(bytes.Value()));
    if (auto written = WriteFile(out / name, bytes.Value()); !written) return Error{written.ErrorText()};
  }
  // The manifest goes out last: an error in the loop above returns before this point, so a
  // manifest from this run names only bundles already written.
  BundleWriter manifestBundle("Android");
  if (auto added = manifestBundle.Add(kManifestAssetName, AssetKind::Text, manifest.ToText()); !added)
    return Error{added.ErrorText()};
  auto bytes = manifestBundle.Finish();
  if (!bytes) return Error{bytes.ErrorText()};
  if (auto written = WriteFile(out / "Android", bytes.Value()); !written) return Error{written.ErrorText()};
  return names;
}

// Exit codes: 0 done, 1 the work failed, 2 the command line was not understood. A known word with
// the wrong number of arguments also ends at the usage text.
int Run(const std::vector<std::string>& args) {
  if (args.size() == 4 && args[0] == "pack") {
    auto bytes = PackFolder(args[1], args[2]);
    if (!bytes) {
      std::cerr << "terrace-bundle: " << bytes.ErrorText() << "\n";
      return 1;
    }
    if (auto written = WriteFile(args[3], bytes.Value()); !written) {
      std::cerr << "terrace-bundle: " << written.ErrorText() << "\n";
      return 1;
    }
    return 0;
  }
  if (args.size() == 3 && args[0] == "team") {
    auto built = BuildTeam(args[1], args[2]);
    if (!built) {
      std::cerr << "terrace-bundle: " << built.ErrorText() << "\n";
      return 1;
    }
    for (const std::string& name : built.Value()) std::cout << "bundle " << name << "\n";
    return 0;
  }
  if (args.size() == 2 && args[0] == "list") {
    auto bytes = ReadFile(args[1]);
    // Both arms must have one type, so a read error is wrapped as a failed bundle and shares the
    // error path below.
    auto bundle = bytes ? AssetBundle::Open(std::move(bytes).Value())
                        : Result<std::shared_ptr<AssetBundle>>(Error{bytes.ErrorText()});
    if (!bundle) {
      std::cerr << "terrace-bundle: " << bundle.ErrorText() << "\n";
      return 1;
    }
    std::cout << "name " << bundle.Value()->Name() << "\n";
    for (const std::string& name : bundle.Value()->GetAllAssetNames()) std::cout << name << "\n";
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace Terrace::BundleTool
