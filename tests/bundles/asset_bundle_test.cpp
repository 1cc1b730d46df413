// Bundles on their own: assets by lower-case path in the writer's order, loads that
// ignore letter case and finish on a later frame, typed loads, the manifest text,
// unloading with and without the loaded objects, and refused or damaged containers.
#include <gtest/gtest.h>
#include <zip.h>

#include "engine/bundle/asset_bundle.h"
#include "engine/render/image_codec.h"
#include "tests/support/step_until.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// Makes a one-colour PNG as a string, the form in which the writer takes an asset's bytes. Tests
// tell the images apart by size and colour.
std::string Png(int w, int h, Color32 c) {
  Texture t(w, h);
  t.Fill(c);
  auto bytes = EncodePng(t);
  return std::string(bytes.Value().begin(), bytes.Value().end());
}

// Builds the bundle most tests here share. c_icon is added before a_icon so that a sorted listing
// would be noticed, and the text's path has capitals so that lower-casing shows. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::shared_ptr<AssetBundle> SampleBundle() {
  BundleWriter w("facepaintbundle");
  EXPECT_TRUE(w.Add("assets/images/mask_icons/c_icon.png", AssetKind::Image, Png(2, 2, {255, 0, 0, 255})));
  EXPECT_TRUE(w.Add("assets/images/mask_icons/a_icon.png", AssetKind::Image, Png(3, 1, {0, 255, 0, 255})));
  EXPECT_TRUE(w.Add("Assets/Resources/File/Hashtags.txt", AssetKind::Text, "#marisma #vamos"));
  auto bytes = w.Finish();
  EXPECT_TRUE(bytes) << bytes.ErrorText();
  auto bundle = AssetBundle::Open(std::move(bytes).Value());
  EXPECT_TRUE(bundle) << bundle.ErrorText();
  return bundle.Value();
}

// A zip made directly, bypassing the writer's checks.
std::string RawZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // A buffer source with no starting data, which libzip grows as the archive is written into
  // memory.
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Takes an extra reference. zip_close releases the archive's own, and without this one the
  // buffer would be gone before it is read back below.
  zip_source_keep(out);
  zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  // The final 0 tells libzip not to free the bytes; it borrows them until zip_close writes the
  // archive, so the entries must stay alive until then.
  for (const auto& [name, bytes] : entries)
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
  zip_close(archive);
  zip_stat_t st;
  // The size is known once the archive has been closed, so this must follow zip_close.
  zip_source_stat(out, &st);
  std::string data(static_cast<size_t>(st.size), '\0');
  zip_source_open(out);
  zip_source_read(out, data.data(), st.size);
  zip_source_close(out);
  // Gives back the reference taken by zip_source_keep.
  zip_source_free(out);
  return data;
}

TEST(AssetBundle, ListsLowerCasePathsInOrderAndLoadsWithoutRegardToCase) {
  auto bundle = SampleBundle();
  EXPECT_EQ(bundle->Name(), "facepaintbundle");
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/images/mask_icons/c_icon.png", "assets/images/mask_icons/a_icon.png",
                                      "assets/resources/file/hashtags.txt"}));
  // The request's letter case differs from both the added path and the listed one. The width of 3
  // and the green pixel show that a_icon was found, not c_icon.
  auto sprite = bundle->LoadAsset("Assets/Images/MASK_ICONS/a_icon.PNG", AssetType::Sprite);
  ASSERT_TRUE(sprite->sprite);
  EXPECT_EQ(sprite->sprite->texture->Width(), 3);
  EXPECT_EQ(sprite->sprite->texture->GetPixel(0, 0), (Color32{0, 255, 0, 255}));
  auto texture = bundle->LoadAsset("assets/images/mask_icons/c_icon.png", AssetType::Texture);
  ASSERT_TRUE(texture->texture);
  // The result fills in the kind of object asked for: a texture load does not also make a sprite.
  EXPECT_FALSE(texture->sprite);
  auto text = bundle->LoadAsset("assets/resources/file/hashtags.txt", AssetType::Text);
  ASSERT_TRUE(text->text);
  EXPECT_EQ(text->text->text, "#marisma #vamos");
}

// A failed lookup still returns a result object, so callers test Found() and not the pointer.
// Asking for the wrong type, in either direction, counts as not found.
TEST(AssetBundle, MissingAssetsAndMismatchedTypesFindNothing) {
  auto bundle = SampleBundle();
  EXPECT_FALSE(bundle->LoadAsset("assets/images/mask_icons/b_icon.png", AssetType::Sprite)->Found());
  EXPECT_FALSE(bundle->LoadAsset("assets/resources/file/hashtags.txt", AssetType::Sprite)->Found());
  EXPECT_FALSE(bundle->LoadAsset("assets/images/mask_icons/c_icon.png", AssetType::Text)->Found());
}

TEST(AssetBundle, AsyncLoadsFinishOnALaterFrame) {
  TestPlayer p;
  p.player().scenes().Register(0, "Empty", [](Player&) {});
  p.Boot();
  auto bundle = SampleBundle();
  auto found = bundle->LoadAssetAsync(p.player(), "ASSETS/images/mask_icons/c_icon.png", AssetType::Sprite);
  auto missing = bundle->LoadAssetAsync(p.player(), "assets/none.png", AssetType::Sprite);
  // Even a path that does not exist is not answered within the call, so callers can treat both
  // outcomes the same way.
  EXPECT_FALSE(found->IsDone());
  EXPECT_FALSE(missing->IsDone());
  ASSERT_TRUE(StepRealtimeUntil(p, [&] { return found->IsDone() && missing->IsDone(); }));
  ASSERT_TRUE(found->sprite);
  EXPECT_EQ(found->sprite->texture->GetPixel(1, 1), (Color32{255, 0, 0, 255}));
  EXPECT_FALSE(missing->Found());
  // A missing asset is a normal answer with no error text; the caller learns of it from Found().
  EXPECT_TRUE(missing->error.empty());
  // Two loads ran but one object was made, so the failed one leaves nothing behind in the bundle.
  EXPECT_EQ(bundle->LoadedObjectCount(), 1u);
}

TEST(AssetBundle, UnloadKeepsOrEmptiesTheLoadedObjects) {
  // Each mode gets a fresh bundle, because unloading drops the file data for good.
  for (auto objects : {AssetBundle::Objects::Keep, AssetBundle::Objects::Unload}) {
    auto bundle = SampleBundle();
    auto sprite = bundle->LoadAsset("assets/images/mask_icons/c_icon.png", AssetType::Sprite)->sprite;
    auto text = bundle->LoadAsset("assets/resources/file/hashtags.txt", AssetType::Text)->text;
    // Held separately because Unload clears the sprite's own pointer; this one still lets the test
    // look at the texture afterwards.
    auto texture = sprite->texture;
    bundle->Unload(objects);
    EXPECT_FALSE(bundle->FileDataLoaded());
    // a_icon has not been loaded yet, so it would have to come from the file data, which both
    // modes drop.
    EXPECT_FALSE(bundle->LoadAsset("assets/images/mask_icons/a_icon.png", AssetType::Sprite)->Found())
        << "the file data is gone";
    if (objects == AssetBundle::Objects::Keep) {
      EXPECT_EQ(sprite->texture, texture);
      EXPECT_EQ(texture->Width(), 2);
      EXPECT_EQ(text->text, "#marisma #vamos");
    } else {
      EXPECT_FALSE(sprite->texture);
      // Emptied objects stay valid for whoever still holds them: the texture shrinks to one
      // transparent pixel and the text becomes empty.
      EXPECT_EQ(texture->Width(), 1);
      EXPECT_EQ(texture->GetPixel(0, 0).a, 0);
      EXPECT_TRUE(text->text.empty());
    }
  }
}

TEST(AssetBundle, EntryNamesThatWouldLeaveTheBundleAreRefused) {
  struct Case {
    std::string_view name;
    bool safe;
  };
  // A name is judged by its parts between slashes. Empty, "." and ".." parts are refused, as are
  // backslashes, drive letters and a leading slash. In "a..b/c" the dots are inside a part, so it
  // is allowed.
  const Case cases[] = {
      {"assets/a.png", true},   {"a", true},           {"/etc/passwd", false},  {"../a.png", false},
      {"assets/../../a", false}, {"assets//a", false},  {"assets\\..\\a", false}, {"C:/a", false},
      {"./a", false},           {"", false},           {"assets/..", false},    {"a..b/c", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;

  BundleWriter w("x");
  EXPECT_FALSE(w.Add("../up.txt", AssetKind::Text, "no"));
  EXPECT_TRUE(w.Add("a.txt", AssetKind::Text, "yes"));
  // "A.TXT" becomes "a.txt" when lower-cased, which is already taken.
  EXPECT_FALSE(w.Add("A.TXT", AssetKind::Text, "twice")) << "names are one case";

  // A container holding an escaping entry is refused whole, listed in the index or not.
  const std::string index = "terrace-bundle 1\nname x\ntext a.txt\n";
  // The index lists a.txt alone, so the bad entry is found by checking the container's own names
  // and not just the indexed ones.
  for (const std::string& evil : {std::string("../evil.txt"), std::string("/abs.txt")}) {
    auto opened = AssetBundle::Open(RawZip({{"bundle.index", index}, {"a.txt", "ok"}, {evil, "x"}}));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.ErrorText(), "bundle entry leaves the bundle: " + evil);
  }
}

TEST(AssetBundle, DamagedContainersAreClearErrors) {
  BundleWriter w("x");
  ASSERT_TRUE(w.Add("a.txt", AssetKind::Text, std::string(5000, 'a')));
  const std::string good = w.Finish().Value();
  struct Case {
    std::string label;
    std::string bytes;
  };
  // Each container fails at a different step of opening. The truncated one loses the zip
  // directory, which is stored at the end of the file. In the last case the index and the entry
  // agree, but names in an index must already be lower-case.
  const Case cases[] = {
      {"not a zip", "hello, I am not a bundle"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"no index", RawZip({{"a.txt", "x"}})},
      {"foreign index", RawZip({{"bundle.index", "PK something else\n"}})},
      {"index names a missing entry", RawZip({{"bundle.index", "terrace-bundle 1\nname x\ntext b.txt\n"}})},
      {"index with an unknown kind", RawZip({{"bundle.index", "terrace-bundle 1\nsound a.txt\n"}, {"a.txt", ""}})},
      {"index in upper case", RawZip({{"bundle.index", "terrace-bundle 1\ntext A.txt\n"}, {"A.txt", ""}})},
  };
  for (const Case& c : cases) {
    auto opened = AssetBundle::Open(c.bytes);
    ASSERT_FALSE(opened) << c.label;
    // rfind with position 0 tests for a prefix. The words after it may differ from case to case,
    // but the prefix is what callers can rely on.
    EXPECT_EQ(opened.ErrorText().rfind("damaged bundle: ", 0), 0u) << c.label << ": " << opened.ErrorText();
  }
}

TEST(AssetBundleManifest, GivesEachBundlesHashAndRoundTrips) {
  AssetBundleManifest m;
  const Hash128 h = Hash128::Of("bundle bytes");
  m.Add("facepaintbundle", h);
  m.Add("other", Hash128::Of("other bytes"));
  auto parsed = AssetBundleManifest::Parse(m.ToText());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.Value().GetAssetBundleHash("facepaintbundle"), h);
  // The names come back in the order they were added, and they survive the trip through text.
  EXPECT_EQ(parsed.Value().GetAllAssetBundles(), (std::vector<std::string>{"facepaintbundle", "other"}));
  // An unknown bundle gives the zero hash and not an error, so callers must check IsZero() before
  // using it.
  EXPECT_TRUE(parsed.Value().GetAssetBundleHash("missing").IsZero());
  EXPECT_EQ(Hash128::Parse(h.ToString()), h);
  EXPECT_NE(Hash128::Of("a"), Hash128::Of("b"));
  EXPECT_FALSE(Hash128::Parse("xyz"));
  // One malformed hash makes the entire manifest fail to parse, so no partial list is returned.
  EXPECT_FALSE(AssetBundleManifest::Parse("facepaintbundle not-a-hash\n"));
}

}  // namespace
