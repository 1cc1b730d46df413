// Bundles on their own: assets by lower-case path in the writer's order, loads that
// ignore letter case and finish on a later frame, typed loads, the manifest text,
// unloading with and without the loaded objects, and refused or damaged containers.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

#include "engine/bundle/asset_bundle.h"
#include "engine/render/image_codec.h"
#include "tests/support/step_until.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// Encodes a one-colour picture of w by h as PNG and returns the bytes as a string, which is the
// form BundleWriter::Add is given here. One flat colour lets a test identify a picture after the
// round trip by its width and a single pixel.
std::string Png(int w, int h, Color32 c) {
  Texture t(w, h);
  t.Fill(c);
  auto bytes = EncodePng(t);
  return std::string(bytes.Value().begin(), bytes.Value().end());
}

// Writes three assets and opens the result, so each test gets its own bundle. The entries are
// chosen to tell outcomes apart: c_icon goes in before a_icon, so writer's order differs from
// sorted order; the pictures differ in size and colour (2x2 red, 3x1 green); and the text's path
// has capitals, so the lower-casing is visible. The checks are EXPECT because the ASSERT macros
// return without a value, which a function that returns one cannot compile.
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
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's reference to the source. This extra reference keeps the
  // buffer alive so that it can be read back afterwards, and the zip_source_free at the end
  // releases it.
  zip_source_keep(out);
  zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the bytes. It
  // reads them during zip_close, so `entries` must stay alive and unchanged until then.
  for (const auto& [name, bytes] : entries)
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
  // Closing is what writes the archive into the buffer, so the size and the bytes can be asked for
  // only after it.
  zip_close(archive);
  zip_stat_t st;
  zip_source_stat(out, &st);
  std::string data(static_cast<size_t>(st.size), '\0');
  zip_source_open(out);
  zip_source_read(out, data.data(), st.size);
  zip_source_close(out);
  zip_source_free(out);
  return data;
}

TEST(AssetBundle, ListsLowerCasePathsInOrderAndLoadsWithoutRegardToCase) {
  auto bundle = SampleBundle();
  EXPECT_EQ(bundle->Name(), "facepaintbundle");
  // c_icon stays ahead of a_icon, so the list is in the order of the Add calls and not sorted. The
  // text's path comes back in lower case although it was added with capitals.
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/images/mask_icons/c_icon.png", "assets/images/mask_icons/a_icon.png",
                                      "assets/resources/file/hashtags.txt"}));
  auto sprite = bundle->LoadAsset("Assets/Images/MASK_ICONS/a_icon.PNG", AssetType::Sprite);
  ASSERT_TRUE(sprite->sprite);
  // A width of 3 and a green pixel can only be a_icon, since c_icon is 2 wide and red. The
  // mixed-case request therefore reached the right entry.
  EXPECT_EQ(sprite->sprite->texture->Width(), 3);
  EXPECT_EQ(sprite->sprite->texture->GetPixel(0, 0), (Color32{0, 255, 0, 255}));
  auto texture = bundle->LoadAsset("assets/images/mask_icons/c_icon.png", AssetType::Texture);
  ASSERT_TRUE(texture->texture);
  // A request for a texture fills only that field; the sprite beside it stays empty.
  EXPECT_FALSE(texture->sprite);
  auto text = bundle->LoadAsset("assets/resources/file/hashtags.txt", AssetType::Text);
  ASSERT_TRUE(text->text);
  EXPECT_EQ(text->text->text, "#marisma #vamos");
}

// Asking for a name that is not there and asking for the wrong type end the same way, in a request
// whose Found() is false. The second and third loads name assets that do exist, so there only the
// type can be the reason.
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
  // Neither request may be done before a frame has passed, not even the one for a missing path, so
  // callers can rely on one order of events for both outcomes.
  EXPECT_FALSE(found->IsDone());
  EXPECT_FALSE(missing->IsDone());
  ASSERT_TRUE(StepRealtimeUntil(p, [&] { return found->IsDone() && missing->IsDone(); }));
  ASSERT_TRUE(found->sprite);
  EXPECT_EQ(found->sprite->texture->GetPixel(1, 1), (Color32{255, 0, 0, 255}));
  EXPECT_FALSE(missing->Found());
  // A missing asset is not an error: Found() is false and the error text stays empty. Code that
  // must tell a missing asset from a failed load has to look at both.
  EXPECT_TRUE(missing->error.empty());
  // Only the sprite counts. Its texture is not counted as a second object, and the failed lookup
  // adds nothing.
  EXPECT_EQ(bundle->LoadedObjectCount(), 1u);
}

TEST(AssetBundle, UnloadKeepsOrEmptiesTheLoadedObjects) {
  for (auto objects : {AssetBundle::Objects::Keep, AssetBundle::Objects::Unload}) {
    auto bundle = SampleBundle();
    auto sprite = bundle->LoadAsset("assets/images/mask_icons/c_icon.png", AssetType::Sprite)->sprite;
    auto text = bundle->LoadAsset("assets/resources/file/hashtags.txt", AssetType::Text)->text;
    // The texture gets its own pointer because unloading with Objects::Unload clears the sprite's.
    // Without it the test could not look at the picture afterwards.
    auto texture = sprite->texture;
    bundle->Unload(objects);
    EXPECT_FALSE(bundle->FileDataLoaded());
    // a_icon was not loaded before the Unload, so only the file data could supply it. It must fail
    // in both modes, because Keep keeps loaded objects and not the container.
    EXPECT_FALSE(bundle->LoadAsset("assets/images/mask_icons/a_icon.png", AssetType::Sprite)->Found())
        << "the file data is gone";
    if (objects == AssetBundle::Objects::Keep) {
      EXPECT_EQ(sprite->texture, texture);
      EXPECT_EQ(texture->Width(), 2);
      EXPECT_EQ(text->text, "#marisma #vamos");
    } else {
      // Objects are emptied in place, not destroyed, as callers still share them. The sprite loses
      // its texture, the 2x2 picture becomes a single transparent pixel, and the text becomes an
      // empty string, so the old pointers can still be read.
      EXPECT_FALSE(sprite->texture);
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
  // Dots are refused only when they make up a whole path part: "a..b/c" passes, while "assets/.."
  // and "./a" do not. Empty names, empty parts, a leading slash, backslashes and drive letters are
  // refused as well.
  const Case cases[] = {
      {"assets/a.png", true},   {"a", true},           {"/etc/passwd", false},  {"../a.png", false},
      {"assets/../../a", false}, {"assets//a", false},  {"assets\\..\\a", false}, {"C:/a", false},
      {"./a", false},           {"", false},           {"assets/..", false},    {"a..b/c", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;

  BundleWriter w("x");
  EXPECT_FALSE(w.Add("../up.txt", AssetKind::Text, "no"));
  EXPECT_TRUE(w.Add("a.txt", AssetKind::Text, "yes"));
  EXPECT_FALSE(w.Add("A.TXT", AssetKind::Text, "twice")) << "names are one case";

  // A container holding an escaping entry is refused whole, listed in the index or not.
  const std::string index = "terrace-bundle 1\nname x\ntext a.txt\n";
  // The index lists only a.txt, which is present, so the refusal has to come from looking at the
  // container's own entries. The error names the entry and does not carry the "damaged bundle"
  // prefix used for broken containers.
  for (const std::string& evil : {std::string("../evil.txt"), std::string("/abs.txt")}) {
    auto opened = AssetBundle::Open(RawZip({{"bundle.index", index}, {"a.txt", "ok"}, {evil, "x"}}));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.ErrorText(), "bundle entry leaves the bundle: " + evil);
  }
}

TEST(AssetBundle, DamagedContainersAreClearErrors) {
  BundleWriter w("x");
  ASSERT_TRUE(w.Add("a.txt", AssetKind::Text, std::string(5000, 'a')));
  // A zip keeps its directory at the end, so the half of these bytes used below has lost the part
  // that a reader needs first.
  const std::string good = w.Finish().Value();
  struct Case {
    std::string label;
    std::string bytes;
  };
  // The rows go from a broken container to a broken index. In the last two the entry that the
  // index names is in the zip, so they test the unknown kind and the capital letter, not a missing
  // entry.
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
    // rfind with position 0 can match only at the very start, so this checks that the error begins
    // with the prefix. The rest of the text is left open.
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
  EXPECT_EQ(parsed.Value().GetAllAssetBundles(), (std::vector<std::string>{"facepaintbundle", "other"}));
  // An unknown bundle gives the zero hash and not an error, so callers test IsZero() to learn that
  // a name is not listed.
  EXPECT_TRUE(parsed.Value().GetAssetBundleHash("missing").IsZero());
  EXPECT_EQ(Hash128::Parse(h.ToString()), h);
  EXPECT_NE(Hash128::Of("a"), Hash128::Of("b"));
  EXPECT_FALSE(Hash128::Parse("xyz"));
  EXPECT_FALSE(AssetBundleManifest::Parse("facepaintbundle not-a-hash\n"));
}

TEST(AssetBundleManifest, DuplicatesAndOversizedManifestsAreRefusedByName) {
  const std::string a = Hash128::Of("a").ToString(), b = Hash128::Of("b").ToString();
  std::string manyLines;
  // The loop runs to kMaxLines inclusive, one line more than allowed. Each line has its own name
  // (b0, b1, ...), so the check for repeated names cannot fire first.
  for (size_t i = 0; i <= AssetBundleManifest::kMaxLines; ++i) manyLines += "b" + std::to_string(i) + " " + a + "\n";
  struct Case {
    std::string label;
    std::string text;
    std::string error;  // "" when the manifest is read
  };
  const Case cases[] = {
      {"two bundles", "one " + a + "\ntwo " + b + "\n", ""},
      {"a bundle named twice", "one " + a + "\ntwo " + b + "\n\none " + b + "\n",
       "manifest line 4 names the bundle one again (first on line 1)"},
      {"names differ in case only", "One " + a + "\none " + b + "\n", ""},
      {"one line over the line bound", std::string(AssetBundleManifest::kMaxLineBytes, 'x') + " " + a + "\n",
       "manifest line 1 is longer than 512 bytes"},
      {"more lines than a manifest may have", manyLines, "the manifest has more than 50000 lines"},
      {"blank lines count as lines", std::string(AssetBundleManifest::kMaxLines + 1, '\n'),
       "the manifest has more than 50000 lines"},
      {"more text than a manifest may have", std::string(AssetBundleManifest::kMaxBytes + 1, '\n'),
       "the manifest is over 4 MB"},
  };
  for (const Case& c : cases) {
    auto parsed = AssetBundleManifest::Parse(c.text);
    EXPECT_EQ(parsed ? std::string() : parsed.ErrorText(), c.error) << c.label;
  }
  // Add on a name already listed replaces its hash in place.
  AssetBundleManifest m;
  m.Add("one", Hash128::Of("a"));
  m.Add("two", Hash128::Of("b"));
  // The repeated Add changes the hash but leaves "one" in first place. Parse is stricter and
  // refuses a manifest that repeats a name.
  m.Add("one", Hash128::Of("c"));
  EXPECT_EQ(m.GetAllAssetBundles(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(m.GetAssetBundleHash("one"), Hash128::Of("c"));
}

TEST(AssetBundle, IndexesThatRepeatAnAssetOrPassTheirBoundsAreRefused) {
  const std::string longName(AssetBundleLimits::kMaxIndexLineBytes, 'a');
  struct Case {
    std::string label;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"an asset listed twice", RawZip({{"bundle.index", "terrace-bundle 1\nname x\ntext a.txt\ntext b.txt\ntext a.txt\n"},
                                        {"a.txt", "a"}, {"b.txt", "b"}}),
       "damaged bundle: index line 5: lists a.txt twice"},
      {"an index line over its bound", RawZip({{"bundle.index", "terrace-bundle 1\ntext " + longName + "\n"}, {longName, ""}}),
       "damaged bundle: index line 2: longer than 1024 bytes"},
      {"an index over its bound", RawZip({{"bundle.index", "terrace-bundle 1\n" + std::string(AssetBundleLimits::kMaxIndexBytes, '\n')}}),
       "damaged bundle: the index is over 8 MB"},
  };
  for (const Case& c : cases) {
    auto opened = AssetBundle::Open(c.bytes);
    ASSERT_FALSE(opened) << c.label;
    EXPECT_EQ(opened.ErrorText(), c.error) << c.label;
  }
}

// Pictures of 64x64 (16 KB each as RGBA) against a budget of three of them.
TEST(AssetBundle, LivePicturesShareTheBundlesMemoryBudget) {
  BundleWriter w("facepaintbundle");
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(w.Add("assets/masks/m" + std::to_string(i) + ".png", AssetKind::Image, Png(64, 64, {9, 9, 9, 255})));
  ASSERT_TRUE(w.Add("assets/hashtags.txt", AssetKind::Text, "#vamos"));
  AssetBundleLimits limits;
  // 3 * 64 * 64 * 4 is 49152 bytes, the 48 KB that the refusal below quotes. The budget counts
  // decoded RGBA size, not the much smaller PNG entries.
  limits.maxPictureBytes = 3 * 64 * 64 * 4;
  auto bundle = AssetBundle::Open(w.Finish().Value(), limits).Value();

  // These pointers keep the pictures alive. The budget counts pictures still in use, so without
  // them each load would give its bytes back at the end of its loop pass and nothing would be
  // refused.
  std::vector<std::shared_ptr<Sprite>> kept;
  for (int i = 0; i < 3; ++i) {
    auto r = bundle->LoadAsset("assets/masks/m" + std::to_string(i) + ".png", AssetType::Sprite);
    ASSERT_TRUE(r->sprite) << i << ": " << r->error;
    kept.push_back(r->sprite);
  }
  EXPECT_EQ(bundle->PictureBytesInUse(), 3u * 64 * 64 * 4);
  auto refused = bundle->LoadAsset("assets/masks/m3.png", AssetType::Texture);
  EXPECT_FALSE(refused->Found());
  EXPECT_EQ(refused->error,
            "assets/masks/m3.png: it takes the bundle's pictures past their memory budget of 48 KB (48 KB in use)");
  EXPECT_TRUE(bundle->LoadAsset("assets/hashtags.txt", AssetType::Text)->text) << "texts are outside the budget";

  // A picture let go gives its bytes back; the next one fits again.
  kept.pop_back();
  // pop_back dropped the last owner of m2, so the bundle itself does not keep pictures alive. With
  // 32 KB in use, m3 brings the total to exactly 48 KB, which shows that reaching the budget is
  // allowed and only passing it is refused.
  EXPECT_EQ(bundle->PictureBytesInUse(), 2u * 64 * 64 * 4);
  auto fits = bundle->LoadAsset("assets/masks/m3.png", AssetType::Texture);
  ASSERT_TRUE(fits->texture) << fits->error;
  EXPECT_EQ(fits->texture->Width(), 64);
  // A picture kept past the bundle's Unload still counts until it goes, and never dangles.
  bundle->Unload(AssetBundle::Objects::Keep);
  EXPECT_EQ(fits->texture->GetPixel(3, 3), (Color32{9, 9, 9, 255}));
}

TEST(AssetBundle, TheDefaultBudgetRefusesACatalogueOfPicturesAtThePixelBound) {
  // Eight 4096x4096 pictures of one colour: small as PNG, 64 MB each once decoded.
  Texture big(4096, 4096);
  big.Fill({200, 10, 10, 255});
  const auto png = EncodePng(big).Value();
  BundleWriter w("catalogue");
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(w.Add("p" + std::to_string(i) + ".png", AssetKind::Image, std::string(png.begin(), png.end())));
  auto bundle = AssetBundle::Open(w.Finish().Value()).Value();
  std::vector<std::shared_ptr<Texture>> kept;
  size_t refused = 0;
  // At 4096 * 4096 * 4 bytes, or 64 MB, four pictures fill the 256 MB budget exactly and the other
  // four are refused. A load that fails for another reason adds to neither count, so the checks
  // below would catch it.
  for (int i = 0; i < 8; ++i) {
    auto r = bundle->LoadAsset("p" + std::to_string(i) + ".png", AssetType::Texture);
    if (r->texture) kept.push_back(r->texture);
    else if (r->error.find("memory budget of 256 MB") != std::string::npos) ++refused;
  }
  EXPECT_EQ(kept.size(), 4u);
  EXPECT_EQ(refused, 4u);
  EXPECT_LE(bundle->PictureBytesInUse(), AssetBundleLimits::kDefaultMaxPictureBytes);
}

TEST(AssetBundle, ManyLoadsAtOnceShareTheOneOpenArchive) {
  TestPlayer p;
  p.player().scenes().Register(0, "Empty", [](Player&) {});
  p.Boot();
  BundleWriter w("many");
  // Each entry has its own length (1000 to 1199) and a letter that repeats every 26 entries.
  // Entries 0 and 26 are both all 'a' but 1000 and 1026 long, so data mixed up between loads shows
  // in the comparison.
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(w.Add("t/" + std::to_string(i) + ".txt", AssetKind::Text, std::string(1000 + i, static_cast<char>('a' + i % 26))));
  auto bundle = AssetBundle::Open(w.Finish().Value()).Value();
  std::vector<std::shared_ptr<AssetBundleRequest>> loads;
  // All 200 requests are started before the first blocking load, so that the two kinds of load can
  // overlap on the archive.
  for (int i = 0; i < 200; ++i) loads.push_back(bundle->LoadAssetAsync(p.player(), "t/" + std::to_string(i) + ".txt", AssetType::Text));
  // Blocking loads on this thread while the workers read the same archive.
  int good = 0;
  for (int i = 0; i < 200; ++i)
    good += bundle->LoadAsset("t/" + std::to_string(i) + ".txt", AssetType::Text)->text->text.size() == size_t(1000 + i);
  // The requests finish as the player is stepped, so the blocking loop above cannot complete them
  // by itself. Their contents are compared in full only after every one is done.
  ASSERT_TRUE(StepRealtimeUntil(p, [&] { return std::all_of(loads.begin(), loads.end(), [](auto& l) { return l->IsDone(); }); }));
  EXPECT_EQ(good, 200);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(loads[size_t(i)]->text) << i << ": " << loads[size_t(i)]->error;
    EXPECT_EQ(loads[size_t(i)]->text->text, std::string(1000 + i, static_cast<char>('a' + i % 26)));
  }
}

}  // namespace
