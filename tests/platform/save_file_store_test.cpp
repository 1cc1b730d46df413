/*
 * Checks that a save file store keeps a separate content for each name, whatever characters the
 * name holds, and that the on-disk form stays inside its folder. The general rules run against
 * both the file and the memory form through one parameterised fixture, so the two have to behave
 * alike. Further tests look at the disk itself: encoded paths, a leftover temporary file, and
 * queued writes, which reads must see at once and which must be finished when the store ends. The
 * last test checks the mapping from a name to folders and file name without a store.
 */
#include "platform/save_file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "tests/platform/temp_folder.h"

namespace Terrace {
namespace {

namespace fs = std::filesystem;

// Names that a careless mapping would send outside the folder or onto one file.
std::vector<std::string> TrickyNames() {
  // Each name must be unique, as the tests expect one file per name. None may be a folder of
  // another either: adding "headshots" or "matches" would make a write fail, since a name cannot
  // be both file and folder. Several entries differ only in something a mapping might smooth away,
  // such as letter case, %2F against %2f, or a doubled slash.
  std::vector<std::string> names = {
      "crc",
      "headshots/https://host/a/b.png",
      "headshots/https://host/a/b.png?size=2",
      "headshots/https:/host/a/b.png",
      "headshots/https%3A%2F%2Fhost%2Fa%2Fb.png",  // already percent-encoded: a different name
      "headshots/HTTPS://HOST/A/B.PNG",
      "headshots/x/y.png",
      "headshots/x%2Fy.png",
      "headshots/x%2fy.png",
      "headshots/x//y.png",
      "headshots/x/./y.png",
      "headshots/x/../y.png",
      "headshots/../../escape.png",
      "headshots/.hidden",
      "headshots/~tilde",
      "../outside",
      "../../../../etc/passwd",
      "..",
      ".",
      "...",
      "/etc/passwd",
      "//double",
      "C:\\Windows\\win.ini",
      "back\\slash",
      std::string("nul\0name", 9),
      "trailing/",
      "trailing%2F",
      "%",
      "%25",
      "space in name",
      "\xc3\xbcmlaut",
      ".terrace-tmp-1-1",
      "matches/list.json",
      "matches/history.json",
  };
  // Longer than the 255 bytes that the test below allows for one path component, so the file form
  // has to shorten it.
  std::string longName(400, 'a');
  names.push_back("headshots/" + longName);
  names.push_back("headshots/" + longName + "b");              // differs only past the kept prefix
  names.push_back("headshots/b" + longName);
  names.push_back("headshots/" + std::string(300, '%'));       // grows threefold when encoded
  names.push_back(std::string(70, 'd') + "/too-long-for-a-folder");
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "level" + std::to_string(i) + "/";
  names.push_back(deep + "leaf");
  return names;
}

// Every regular file below `root`, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  // The iterator throws if `root` does not exist, so call this only once something has created the
  // folder.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

enum class Form { File, Memory };

// Runs each TEST_P once per form, with a new folder and store every time, so no test sees files
// left by another.
class SaveFileStoreTest : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    // The store gets a subfolder, so a file that climbs one level out still lands in the temporary
    // folder, where a count from its top finds it.
    if (GetParam() == Form::File) store = std::make_unique<FileSaveFileStore>(folder / "private");
    else store = std::make_unique<MemorySaveFileStore>();
  }
  // Declared before `store` because members are destroyed in reverse order: the store ends, with
  // any queued writes, while the folder object is still alive.
  Testing::TempFolder folder;
  std::unique_ptr<SaveFileStore> store;
};

TEST_P(SaveFileStoreTest, EachTrickyNameKeepsItsOwnContent) {
  const auto names = TrickyNames();
  // All names are written before any is read. If two shared a file, the later write would replace
  // the earlier content, and the read loop would find the wrong name in it.
  for (const auto& name : names) ASSERT_TRUE(store->WriteString(name, "content of " + name)) << name;
  for (const auto& name : names) {
    EXPECT_TRUE(store->Exists(name)) << name;
    auto text = store->ReadString(name);
    ASSERT_TRUE(text) << name << ": " << text.ErrorText();
    EXPECT_EQ(text.Value(), "content of " + name) << "two names share a file: " << name;
  }
  if (GetParam() == Form::File) {
    // Nothing escaped the folder, and there is exactly one file per name.
    EXPECT_EQ(FilesBelow(folder / "private").size(), names.size());
    // Counting from the top of the temporary folder gives the same number only if no file landed
    // beside "private".
    EXPECT_EQ(FilesBelow(folder.Path()).size(), names.size());
    // The iterator visits folders as well as files, so the limit is checked for every path
    // component.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "private"))
      EXPECT_LE(entry.path().filename().string().size(), 255u) << entry.path();
  } else {
    // The cast holds because SetUp builds a MemorySaveFileStore for every form other than File.
    EXPECT_EQ(static_cast<MemorySaveFileStore&>(*store).FileCount(), names.size());
  }
}

TEST_P(SaveFileStoreTest, BytesRoundTripAndOverwriteReplaces) {
  // Holds a CR LF pair, a zero byte and 0xFF, which a text-mode write or a C string would change
  // or cut short.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0xFF};
  ASSERT_TRUE(store->WriteBytes("headshots/https://host/p.png", png));
  auto read = store->ReadBytes("headshots/https://host/p.png");
  ASSERT_TRUE(read);
  EXPECT_EQ(read.Value(), png);
  // The new content is shorter than the old, so a write that did not truncate would leave old
  // bytes behind.
  ASSERT_TRUE(store->WriteString("headshots/https://host/p.png", ""));
  EXPECT_TRUE(store->ReadBytes("headshots/https://host/p.png").Value().empty());
}

TEST_P(SaveFileStoreTest, DeleteDirectoryRemovesEverythingBelowAndNothingElse) {
  ASSERT_TRUE(store->WriteString("crc", "abc"));
  ASSERT_TRUE(store->WriteString("headshots/https://host/a.png", "1"));
  ASSERT_TRUE(store->WriteString("headshots/https://host/b.png", "2"));
  ASSERT_TRUE(store->WriteString("headshots/teams/c.png", "3"));
  ASSERT_TRUE(store->WriteString("headshots-old/d.png", "4"));  // a sibling sharing a prefix
  // No call creates a folder explicitly; it exists because names below it were written.
  EXPECT_TRUE(store->DirectoryExists("headshots"));
  EXPECT_TRUE(store->DirectoryExists("headshots/teams"));
  EXPECT_FALSE(store->DirectoryExists("crc")) << "a file is not a folder";

  ASSERT_TRUE(store->DeleteDirectory("headshots"));
  EXPECT_FALSE(store->DirectoryExists("headshots"));
  EXPECT_FALSE(store->DirectoryExists("headshots/teams"));
  for (const char* gone : {"headshots/https://host/a.png", "headshots/https://host/b.png", "headshots/teams/c.png"})
    EXPECT_FALSE(store->Exists(gone)) << gone;
  EXPECT_TRUE(store->Exists("crc"));
  EXPECT_TRUE(store->Exists("headshots-old/d.png"));
  // The folder can be filled again.
  ASSERT_TRUE(store->WriteString("headshots/https://host/a.png", "again"));
  EXPECT_EQ(store->ReadString("headshots/https://host/a.png").Value(), "again");
}

TEST_P(SaveFileStoreTest, MissingFilesAndFoldersAndBadNamesAreErrors) {
  auto missing = store->ReadString("crc");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.ErrorText(), "no such save file: crc");
  EXPECT_FALSE(store->ReadBytes("headshots/https://host/none.png"));
  EXPECT_FALSE(store->Exists("crc"));
  EXPECT_FALSE(store->DeleteFile("crc"));
  EXPECT_FALSE(store->DeleteDirectory("headshots"));
  // The empty name, ".." and "/" would point at the store's own root or above it, so they have to
  // fail rather than delete anything there.
  EXPECT_FALSE(store->WriteString("", "x"));
  EXPECT_FALSE(store->DeleteDirectory(""));
  EXPECT_FALSE(store->DeleteDirectory(".."));
  EXPECT_FALSE(store->DeleteDirectory("/"));
  EXPECT_FALSE(store->DirectoryExists(".."));

  ASSERT_TRUE(store->WriteString("crc", "v1"));
  // The trailing slash belongs to the name and is encoded, as "a/" becomes "a%2F" in the
  // LocateSaveFile cases, so it does not reach "crc".
  EXPECT_FALSE(store->ReadString("crc/"));  // another name
  ASSERT_TRUE(store->DeleteFile("crc"));
  EXPECT_FALSE(store->Exists("crc"));
  EXPECT_FALSE(store->DeleteFile("crc"));

  // A name cannot be a file and a folder at once.
  ASSERT_TRUE(store->WriteString("data", "file"));
  EXPECT_FALSE(store->WriteString("data/inside", "x"));
  ASSERT_TRUE(store->WriteString("folder/inside", "x"));
  EXPECT_FALSE(store->WriteString("folder", "x"));
  // The refused write must leave the existing folder and its content untouched.
  EXPECT_EQ(store->ReadString("folder/inside").Value(), "x");
}

// The lambda names the runs, so a failure shows File or Memory instead of an index.
INSTANTIATE_TEST_SUITE_P(Forms, SaveFileStoreTest, ::testing::Values(Form::File, Form::Memory),
                         [](const auto& param) { return param.param == Form::File ? "File" : "Memory"; });

TEST(FileSaveFileStore, UrlNamesAndDotDotNamesStayInsideTheFolderOnDisk) {
  Testing::TempFolder folder;
  FileSaveFileStore store(folder / "private");
  ASSERT_TRUE(store.WriteString("headshots/https://host/a/b.png", "png"));
  ASSERT_TRUE(store.WriteString("../escape", "x"));
  ASSERT_TRUE(store.WriteString("headshots/../../escape2", "x"));
  ASSERT_TRUE(store.WriteString("/tmp/absolute", "x"));

  // Encoding starts at the first segment that is not plain and turns the rest into one file name.
  // In "headshots/../../escape2" the first segment stays a folder and "../../escape2" becomes
  // "%2E.%2F..%2Fescape2": every slash is encoded, but only the leading dot. "/tmp/absolute"
  // begins with an empty segment, so it gets no folder at all.
  std::set<std::string> expected = {"headshots/https%3A%2F%2Fhost%2Fa%2Fb.png", "%2E.%2Fescape",
                                    "headshots/%2E.%2F..%2Fescape2", "%2Ftmp%2Fabsolute"};
  // Comparing the whole set also shows that no temporary file stays behind after the writes.
  EXPECT_EQ(FilesBelow(folder / "private"), expected);
  EXPECT_EQ(FilesBelow(folder.Path()).size(), expected.size()) << "nothing beside the folder";
  EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "escape"));
  EXPECT_TRUE(fs::is_directory(folder / "private/headshots")) << "a plain segment is a real folder";
  EXPECT_EQ(store.PathOf("headshots/https://host/a/b.png"),
            folder.Path() + "/private/headshots/https%3A%2F%2Fhost%2Fa%2Fb.png");
}

TEST(FileSaveFileStore, AStaleTempFileNeitherShowsNorBlocksWrites) {
  Testing::TempFolder folder;
  FileSaveFileStore store(folder.Path());
  ASSERT_TRUE(store.WriteString("crc", "old"));
  { std::ofstream(folder / ".terrace-tmp-999999-0") << "half a wri"; }  // a crash mid-write
  EXPECT_EQ(store.ReadString("crc").Value(), "old");
  ASSERT_TRUE(store.WriteString("crc", "new"));
  EXPECT_EQ(store.ReadString("crc").Value(), "new");
}

TEST(FileSaveFileStore, WritesSoonAreSeenAtOnceAndReachTheDiskInTheOrderAsked) {
  Testing::TempFolder folder;
  const std::string name = "headshots/https://host/a.png";
  const std::string path = folder.Path() + "/headshots/https%3A%2F%2Fhost%2Fa.png";
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  {
    // The inner block ends the store before the file is opened directly below, which relies on the
    // destructor finishing the queue.
    FileSaveFileStore store(folder.Path());
    // Many versions of one name and a second name: whatever the writer has done so far,
    // the store answers with the latest bytes asked for.
    for (int i = 0; i < 50; ++i) {
      // The checks that follow must hold whether or not this write has reached the disk, so reads
      // have to take pending bytes into account.
      store.WriteBytesSoon(name, bytes("v" + std::to_string(i)));
      EXPECT_TRUE(store.Exists(name));
      EXPECT_EQ(store.ReadString(name).Value(), "v" + std::to_string(i));
    }
    store.WriteBytesSoon("headshots/b.png", bytes("b"));
    // A plain write of the same name lands after the pending ones, never under them.
    ASSERT_TRUE(store.WriteString(name, "plain"));
    EXPECT_EQ(store.ReadString(name).Value(), "plain");
    // Queued after the plain write, so this is the version that must be on disk at the end.
    store.WriteBytesSoon(name, bytes("last"));
    // A bad name is refused with a log line, not stored.
    store.WriteBytesSoon("", bytes("x"));
    EXPECT_FALSE(store.Exists(""));
  }  // the store's end waits for its writes
  // Read without a store, so pending bytes held in memory cannot hide a write that never happened.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "last");
  FileSaveFileStore again(folder.Path());
  EXPECT_EQ(again.ReadString("headshots/b.png").Value(), "b");

  // Deleting the folder waits for the pending writes, so none lands after it.
  again.WriteBytesSoon("headshots/c.png", bytes("c"));
  ASSERT_TRUE(again.DeleteDirectory("headshots"));
  // Lets any write still queued finish, so one that outlived the deletion would show in the checks
  // below.
  again.Flush();
  EXPECT_FALSE(again.Exists("headshots/c.png"));
  EXPECT_FALSE(fs::exists(folder / "headshots"));
}

TEST(LocateSaveFile, KeepsLeadingPlainSegmentsAsFolders) {
  struct Case {
    std::string name;
    std::vector<std::string> folders;
    std::string fileName;
  };
  // Leading segments become folders until one is empty or starts with a dot; the remainder is
  // encoded as the file name. "a//b" keeps "a" and encodes "/b" as "%2Fb". "a/" would leave
  // nothing for the file name, so "a" stays in it and no folder results.
  const Case cases[] = {
      {"crc", {}, "crc"},
      {"headshots/a.png", {"headshots"}, "a.png"},
      {"a/b/c", {"a", "b"}, "c"},
      {"a/", {}, "a%2F"},
      {"a//b", {"a"}, "%2Fb"},
      {"a/./b", {"a"}, "%2E%2Fb"},
      {".git/config", {}, "%2Egit%2Fconfig"},
      {"~", {}, "%7E"},
  };
  for (const auto& c : cases) {
    auto location = LocateSaveFile(c.name);
    ASSERT_TRUE(location) << c.name;
    EXPECT_EQ(location.Value().folders, c.folders) << c.name;
    EXPECT_EQ(location.Value().fileName, c.fileName) << c.name;
  }
}

}  // namespace
}  // namespace Terrace
