/*
 * Checks that preferences keep their types and bytes through a file that several processes share.
 * Most tests write through one store, then open or poll another, so that a value can only have
 * travelled through the file. Forked children play the other process, including one that dies in
 * the middle of a save. The remaining tests put hand-made content, links or special files at the
 * path and check what is read, what is reported and what a save leaves untouched. Set calls change
 * a store's own view; Save publishes them, and Poll brings in what others saved.
 */
#include "platform/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "engine/core/log.h"
#include "platform/atomic_file.h"
#include "platform/digests.h"
#include "tests/platform/temp_folder.h"

namespace Terrace {
namespace {

// Runs `body` in a forked child; returns its exit code, or 128 + signal when it died.
int RunInChild(const std::function<int()>& body) {
  // The child leaves through _exit, so it never unwinds into the test: the fixture's destructor
  // and the exit handlers inherited from the parent do not run there, and the shared temporary
  // folder stays.
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  // SIGKILL is 9, so a child killed by it returns 137, apart from the small codes the bodies
  // return themselves.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A failed read gives an empty string, so a missing file and an empty one look the same to the
// caller.
std::string ReadFile(const std::string& path) {
  auto text = ReadWholeFile(path);
  return text ? text.Value() : std::string();
}

class FilePreferenceStoreTest : public ::testing::Test {
 protected:
  // Must stay declared before path, whose initializer uses it; members are initialized in
  // declaration order.
  Testing::TempFolder folder;
  std::string path = folder / "data/preferences.txt";  // the data folder does not exist yet
};

TEST(PreferenceStoreTypes, AKeyHasOneTypeAndOtherTypesReadAsTheDefault) {
  Testing::TempFolder folder;
  MemoryPreferenceStore memory;
  FilePreferenceStore file(folder / "prefs.txt");
  // Both stores go through the same steps by way of the base type, so they cannot drift apart in
  // behaviour. The casts give the braced list a single element type.
  for (PreferenceStore* store : {static_cast<PreferenceStore*>(&memory), static_cast<PreferenceStore*>(&file)}) {
    SCOPED_TRACE(store == &memory ? "memory" : "file");
    EXPECT_EQ(store->GetInt("scene_id", -1), -1);
    EXPECT_EQ(store->GetString("unity_config", "default"), "default");
    EXPECT_FALSE(store->HasKey("scene_id"));

    store->SetInt("scene_id", 3);
    EXPECT_EQ(store->GetInt("scene_id", -1), 3);
    // Nothing is converted between types: the stored int 3 reads neither as 3.0 nor as "3", and
    // the caller's default comes back instead.
    EXPECT_EQ(store->GetFloat("scene_id", 7.5f), 7.5f);
    EXPECT_EQ(store->GetString("scene_id", "x"), "x");

    store->SetFloat("scene_id", 0.25f);  // replaces the int
    EXPECT_EQ(store->GetInt("scene_id", -1), -1);
    EXPECT_EQ(store->GetFloat("scene_id"), 0.25f);

    store->SetString("scene_id", "4");
    EXPECT_EQ(store->GetInt("scene_id", -1), -1);
    EXPECT_EQ(store->GetString("scene_id"), "4");

    store->DeleteKey("scene_id");
    EXPECT_FALSE(store->HasKey("scene_id"));
    store->SetInt("a", 1);
    store->SetString("b", "2");
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));
  }
}

TEST_F(FilePreferenceStoreTest, ValuesOfEveryTypeSurviveAReopen) {
  {
    // The inner block ends this store before the file is opened again, so the values below come
    // from disk.
    FilePreferenceStore store(path);
    store.SetInt("scene_id", -2);
    store.SetInt("max", std::numeric_limits<int32_t>::max());
    store.SetInt("min", std::numeric_limits<int32_t>::min());
    // One third has no exact binary or short decimal form, so the text in the file must carry
    // enough digits to give back the same float.
    store.SetFloat("third", 1.0f / 3.0f);
    store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    store.SetFloat("huge", -std::numeric_limits<float>::max());
    store.SetFloat("infinite", std::numeric_limits<float>::infinity());
    store.SetString("empty", "");
    ASSERT_TRUE(store.Save()) << "the data folder is created on the first save";
  }
  FilePreferenceStore reopened(path);
  EXPECT_EQ(reopened.GetInt("scene_id"), -2);
  EXPECT_EQ(reopened.GetInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(reopened.GetInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(reopened.GetFloat("third"), 1.0f / 3.0f);  // bit-exact
  EXPECT_EQ(reopened.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(reopened.GetFloat("huge"), -std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isinf(reopened.GetFloat("infinite")));
  EXPECT_TRUE(reopened.HasKey("empty"));
  // An empty string is a stored value, not a missing one, so the default must not appear.
  EXPECT_EQ(reopened.GetString("empty", "x"), "");
  // A clean save leaves no temp file behind: only the store and its lock file.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "data"))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"preferences.txt", "preferences.txt.lock"}));
}

TEST_F(FilePreferenceStoreTest, AwkwardKeysAndStringsRoundTripAndTheFileStaysReadable) {
  // Tab separates the fields and newline ends the entry, so either one written raw inside a key or
  // value would split it. Backslash starts an escape and must itself be escaped, or the text
  // "\x41" would come back as "A". The lengths 7 and 10 carry the strings past their NUL bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "Real Madrid vs. Barcelona"},
      {"vote-Real Madrid vs. Bar\xc3\xa7" "a", "N\xc3\xba\xc3\xb1" "ez \xe2\x9a\xbd \xf0\x9d\x84\x9e"},
      {"tabs\tin\tkey", "tab\there"},
      {"newlines\nin key", "line\nbreak\r\nand cr\r"},
      {"back\\slash", "\\x41 is not A, \\n is not a newline, trailing \\"},
      {"", "the empty key"},
      {"controls", "\x01\x02\x1b\x7f"},
      {std::string("nul\0key", 7), std::string("nul\0inside", 10)},
      {"bad utf-8", "\xff\xfe\xc3 cut"},
      {"#looks like a comment", "# and = signs"},
      {"spaces", "  leading and trailing  "},
      {"i\tx\t5", "a line of its own inside"},
  };
  {
    FilePreferenceStore store(path);
    for (const auto& [key, value] : cases) store.SetString(key, value);
    ASSERT_TRUE(store.Save());
  }
  // Capturing starts before the reopen because the file is read, and bad lines are reported,
  // during construction.
  ScopedLogCapture log;
  FilePreferenceStore reopened(path);
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(reopened.HasKey(key)) << key;
    EXPECT_EQ(reopened.GetString(key, "<missing>"), value) << key;
  }
  EXPECT_EQ(reopened.GetInt("i", -1), -1) << "no key leaked out of an escaped one";
  EXPECT_TRUE(log.Lines().empty());

  std::string text = ReadFile(path);
  EXPECT_TRUE(IsValidUtf8(text)) << "bad bytes are escaped, good UTF-8 is kept";
  EXPECT_NE(text.find("N\xc3\xba\xc3\xb1" "ez"), std::string::npos) << "readable in an editor";
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and good UTF-8
  // would fail. Only tab and newline may appear raw among the characters below 0x20; CR, NUL and
  // ESC must be escaped.
  for (char c : text) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n');
}

TEST_F(FilePreferenceStoreTest, AValueWrittenByAnotherProcessIsSeenAfterOnePoll) {
  // Opened while there is no file, so the value has to arrive through Poll and not through the
  // constructor.
  FilePreferenceStore player(path);
  EXPECT_EQ(player.GetInt("scene_id", -1), -1);
  int code = RunInChild([&] {
    FilePreferenceStore host(path);
    host.SetInt("scene_id", 3);
    host.SetString("unity_config", "http://127.0.0.1:8080/kzq/shared/Unity/Motm/config.json");
    return host.Save() ? 0 : 1;
  });
  ASSERT_EQ(code, 0);
  player.Poll();
  EXPECT_EQ(player.GetInt("scene_id", -1), 3);
  EXPECT_EQ(player.GetString("unity_config"), "http://127.0.0.1:8080/kzq/shared/Unity/Motm/config.json");
}

TEST_F(FilePreferenceStoreTest, QuickSameSizeChangesByAnotherProcessAreEachSeen) {
  // Values of equal length written back to back: size and (coarse) mtime can repeat,
  // so only the file's identity tells the versions apart.
  FilePreferenceStore player(path);
  // Every value here has two digits, and every one in the loop below has three, so the file keeps
  // its size from one save to the next within each loop once the key is there.
  for (int value = 10; value < 40; ++value) {
    ASSERT_EQ(RunInChild([&] {
                FilePreferenceStore host(path);
                host.SetInt("scene_id", value);
                return host.Save() ? 0 : 1;
              }),
              0);
    player.Poll();
    ASSERT_EQ(player.GetInt("scene_id"), value);
  }
  // The same from within this process, back to back, many times inside one tick of
  // the file system's clock.
  FilePreferenceStore host(path);
  for (int value = 100; value < 400; ++value) {
    host.SetInt("scene_id", value);
    ASSERT_TRUE(host.Save());
    player.Poll();
    ASSERT_EQ(player.GetInt("scene_id"), value);
  }
}

TEST_F(FilePreferenceStoreTest, UnsavedLocalChangesWinOverTheFileForTheirKeysOnly) {
  FilePreferenceStore player(path);
  player.SetInt("x", 1);
  player.SetInt("gone", 5);
  ASSERT_TRUE(player.Save());
  // The file still holds x = 1 and gone = 5; these two edits exist only in this store until the
  // next Save.
  player.SetInt("x", 2);       // unsaved
  player.DeleteKey("gone");    // unsaved delete
  ASSERT_EQ(RunInChild([&] {
              FilePreferenceStore host(path);
              host.SetInt("x", 100);
              host.SetInt("gone", 100);
              host.SetInt("y", 7);
              return host.Save() ? 0 : 1;
            }),
            0);
  // Poll lays the pending edits over the new file content. The file now says x = 100, gone = 100
  // and y = 7, so the view is x = 2, no "gone", and y = 7.
  player.Poll();
  EXPECT_EQ(player.GetInt("x"), 2);
  EXPECT_FALSE(player.HasKey("gone"));
  EXPECT_EQ(player.GetInt("y"), 7);

  // The save must write that same merged result. A pending delete has to remove the other
  // process's value too, not merely leave the key out of this store's view.
  ASSERT_TRUE(player.Save());
  FilePreferenceStore reader(path);
  EXPECT_EQ(reader.GetInt("x"), 2);
  EXPECT_FALSE(reader.HasKey("gone"));
  EXPECT_EQ(reader.GetInt("y"), 7) << "the other process's key survives our save";
}

TEST_F(FilePreferenceStoreTest, ConcurrentWritersKeepEachOthersKeys) {
  // Each writer saves many times without polling, so it never saw the others' keys;
  // only the re-read under the lock keeps them.
  constexpr int kWriters = 4, kSaves = 30;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t child = ::fork();
    if (child == 0) {
      // Each child opens its own store after the fork, so no state in memory is shared. The keys
      // carry the writer's number and never collide: 4 * 30 from the children and 30 from the
      // parent must all be present at the end.
      FilePreferenceStore store(path);
      for (int i = 0; i < kSaves; ++i) {
        store.SetInt("w" + std::to_string(writer) + "-" + std::to_string(i), i);
        if (!store.Save()) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  FilePreferenceStore parent(path);
  for (int i = 0; i < kSaves; ++i) {
    parent.SetString("parent-" + std::to_string(i), "p");
    ASSERT_TRUE(parent.Save());
  }
  // All writers must have finished before the reader opens the file, or late saves would look like
  // lost keys.
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FilePreferenceStore reader(path);
  for (int writer = 0; writer < kWriters; ++writer)
    for (int i = 0; i < kSaves; ++i)
      EXPECT_EQ(reader.GetInt("w" + std::to_string(writer) + "-" + std::to_string(i), -1), i);
  for (int i = 0; i < kSaves; ++i) EXPECT_EQ(reader.GetString("parent-" + std::to_string(i)), "p");
}

TEST_F(FilePreferenceStoreTest, AWriterKilledMidSaveLeavesThePreviousStoreWhole) {
  {
    FilePreferenceStore store(path);
    store.SetInt("scene_id", 3);
    store.SetString("user_email", "fan@example.org");
    ASSERT_TRUE(store.Save());
  }
  // The exact bytes are kept, since a comparison of values alone could miss a partly rewritten
  // file.
  const std::string before = ReadFile(path);
  int code = RunInChild([&] {
    FilePreferenceStore writer(path);
    writer.SetInt("scene_id", 99);
    // This makes the new content far larger than the old, so any of it reaching the real path
    // would show.
    writer.SetString("big", std::string(200000, 'z'));
    // SIGKILL cannot be caught, so no cleanup runs in the writer. The exit code checked below also
    // proves that the hook was reached, because a completed save would return 0.
    writer.SetMidSaveHookForTest([] { ::raise(SIGKILL); });  // dies holding the lock
    writer.Save();
    return 0;
  });
  ASSERT_EQ(code, 128 + SIGKILL);
  EXPECT_EQ(ReadFile(path), before);

  size_t halfWritten = 0;
  // rfind with position 0 can match only at the start of the name, which makes this a prefix test.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "data"))
    if (entry.path().filename().string().rfind(".preferences.txt.tmp-", 0) == 0) ++halfWritten;
  EXPECT_EQ(halfWritten, 1u) << "the killed writer's temp file is still there";

  ScopedLogCapture log;
  FilePreferenceStore survivor(path);
  EXPECT_EQ(survivor.GetInt("scene_id"), 3);
  EXPECT_EQ(survivor.GetString("user_email"), "fan@example.org");
  EXPECT_FALSE(survivor.HasKey("big"));
  // The lock died with the writer; the next save works and clears the leftover.
  survivor.SetInt("from_unity", 1);
  // This save has to get past the lock file the dead writer left on disk, and it removes the
  // abandoned temp file as well.
  ASSERT_TRUE(survivor.Save());
  for (const auto& entry : std::filesystem::directory_iterator(folder / "data"))
    EXPECT_NE(entry.path().filename().string().rfind(".preferences.txt.tmp-", 0), 0u) << entry.path();
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FilePreferenceStoreTest, UnreadableLinesAreSkippedWithOneWarningAndGoodOnesKept) {
  std::filesystem::create_directories(folder / "data");
  {
    std::ofstream out(path, std::ios::binary);
    out << "# a comment\n"
        << "i\tgood_int\t5\n"
        << "complete garbage\n"
        << "x\tunknown_type\tv\n"
        << "i\tnot_a_number\tabc\n"
        << "i\ttoo_big\t99999999999\n"
        << "i\ttrailing\t5 \n"
        << "s\tbad_escape\tbad \\q escape\n"
        << "s\tcut_escape\tends with \\x4\n"
        << "s\textra\ttab\there\n"
        << "f\tgood_float\t1.5\n"
        << std::string("s\traw\0nul\tv\n", 12)
        << "\n"
        << "ss\ttype_too_long\tv\n"
        << "s\tgood_string\tcaf\xc3\xa9\\tbar\r\n"  // CRLF from a Windows editor
        << "s\tlast\tno newline at the end";
  }
  ScopedLogCapture log;
  FilePreferenceStore store(path);
  EXPECT_EQ(store.GetInt("good_int"), 5);
  EXPECT_EQ(store.GetFloat("good_float"), 1.5f);
  EXPECT_EQ(store.GetString("good_string"), "caf\xc3\xa9\tbar");
  EXPECT_EQ(store.GetString("last"), "no newline at the end");
  // A rejected line must leave no entry at all, not one cut short or set to zero.
  for (const char* bad : {"unknown_type", "not_a_number", "too_big", "trailing", "bad_escape", "cut_escape",
                          "extra", "type_too_long"})
    EXPECT_FALSE(store.HasKey(bad)) << bad;
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("skipped 10 unreadable lines"), std::string::npos) << log.Lines()[0];
  // The warning counts all ten lines but lists only the first five numbers, so a badly damaged
  // file still gives one short message.
  EXPECT_NE(log.Lines()[0].find("line 3, 4, 5, 6, 7"), std::string::npos) << log.Lines()[0];

  // Saving keeps every good entry, and the lines it could not read stay for their writer.
  store.SetInt("scene_id", 1);
  ASSERT_TRUE(store.Save());
  log.Clear();
  FilePreferenceStore reread(path);
  ASSERT_EQ(log.Lines().size(), 1u);
  // The count is ten again because the save wrote the unreadable lines back instead of dropping
  // them.
  EXPECT_NE(log.Lines()[0].find("skipped 10 unreadable lines"), std::string::npos) << log.Lines()[0];
  EXPECT_EQ(reread.GetInt("good_int"), 5);
  EXPECT_EQ(reread.GetString("last"), "no newline at the end");
  EXPECT_EQ(reread.GetInt("scene_id"), 1);
}

// Lines the host wrote stay byte for byte unless this store changes their key; what can
// be read sensibly is read.
TEST_F(FilePreferenceStoreTest, HostLinesSurviveASaveExactlyAndReadWhereTheyCan) {
  std::filesystem::create_directories(folder / "data");
  const std::string hostLines =
      "# written by the host\n"
      "i\thost_big\t3000000000\n"
      "f\thost_tiny\t1e-50\n"
      "f\thost_huge\t1e39\n"
      "f\thost_minus_huge\t-1e39\n"
      "i\thost_plus\t+5\n"
      "f\thost_plus_float\t+2.5\n"
      "b\thost_bool\ttrue\n"
      "s\thost_tab\ta\tb\n"
      "s\thost_raw\x01control\tv\r\n"
      "\n";
  { std::ofstream(path, std::ios::binary) << "i\tours\t1\n" << hostLines << "s\tlast_host\tno newline"; }
  ScopedLogCapture log;
  FilePreferenceStore store(path);
  // An integer out of range is unreadable: 3000000000 exceeds the int32 maximum of 2147483647.
  // Floats out of range still read as the nearest meaning, so 1e-50 becomes 0 and 1e39, above the
  // float maximum of about 3.4e38, becomes infinity. A leading plus is accepted.
  struct Read {
    const char* key;
    std::optional<PreferenceValue> value;
  } reads[] = {
      {"host_big", std::nullopt},
      {"host_tiny", 0.0f},
      {"host_huge", std::numeric_limits<float>::infinity()},
      {"host_minus_huge", -std::numeric_limits<float>::infinity()},
      {"host_plus", int32_t{5}},
      {"host_plus_float", 2.5f},
      {"host_bool", std::nullopt},
      {"host_tab", std::nullopt},
      {"last_host", std::string("no newline")},
  };
  for (const Read& r : reads) EXPECT_EQ(store.Find(r.key), r.value) << r.key;

  store.SetInt("ours", 2);
  store.SetString("new_key", "x");
  ASSERT_TRUE(store.Save());
  // A changed key is rewritten where it stood, so "ours" stays first, while a new key goes at the
  // end. The last host line had no newline and gains one, or the new entry would run into it.
  EXPECT_EQ(ReadFile(path), "i\tours\t2\n" + hostLines + "s\tlast_host\tno newline\ns\tnew_key\tx\n");

  // Another process saving through its own store keeps them too; a key we change is ours.
  FilePreferenceStore other(path);
  other.SetInt("host_plus", 6);
  other.DeleteKey("ours");
  ASSERT_TRUE(other.Save());
  // Starts from the host lines alone, because deleting "ours" removes its whole line. Only the
  // host_plus line then differs: its "+5" gives way to the store's own form of 6.
  std::string expected = hostLines;
  const std::string plusLine = "i\thost_plus\t+5";
  expected.replace(expected.find(plusLine), plusLine.size(), "i\thost_plus\t6");
  EXPECT_EQ(ReadFile(path), expected + "s\tlast_host\tno newline\ns\tnew_key\tx\n");
}

// Something other than a regular file at the path is refused without waiting on it.
TEST_F(FilePreferenceStoreTest, AFifoOrAFolderAtThePathIsRefusedWithAClearError) {
  std::filesystem::create_directories(folder / "data");
  for (const char* kind : {"fifo", "folder"}) {
    SCOPED_TRACE(kind);
    // remove_all clears the FIFO of the first round as well as anything else at the path, so each
    // kind starts fresh.
    std::filesystem::remove_all(path);
    if (std::string(kind) == "fifo") ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else std::filesystem::create_directory(path);
    // The checks run in a child so that a blocking open can be ended by the alarm, which would
    // show as 128 + SIGALRM. Codes 1 to 4 tell which check failed.
    const int code = RunInChild([&] {
      ::alarm(10);  // a store that waits on the FIFO dies here instead of hanging the test
      ScopedLogCapture log;
      FilePreferenceStore store(path);
      if (store.RefusedBecause() != path + " is not a regular file") return 1;
      if (!log.Contains("Preferences: " + path + " is not a regular file; it is neither read nor written")) return 2;
      // A refused file does not disable the store: values set here still read back, even after a
      // Poll, and only Save reports the error.
      store.SetInt("scene_id", 6);
      store.Poll();
      if (store.GetInt("scene_id") != 6) return 3;
      Status saved = store.Save();
      if (saved || saved.ErrorText() != path + " is not a regular file") return 4;
      return 0;
    });
    EXPECT_EQ(code, 0);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(std::string(kind) == "fifo" ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode), true)
        << "left as it was";
  }
}

TEST_F(FilePreferenceStoreTest, ASymlinkedStoreStaysALinkAndSavesReachItsTarget) {
  std::filesystem::create_directories(folder / "data");
  std::filesystem::create_directories(folder / "shared");
  const std::string target = folder / "shared/host-prefs.txt";
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "target exists" : "dangling link");
    // Both names are cleared first, since creating a symlink fails when something is already at
    // its path.
    std::filesystem::remove(path);
    std::filesystem::remove(target);
    if (targetExists) std::ofstream(target, std::ios::binary) << "i\thost_key\t7\n";
    // The link text resolves from the data folder and not from the working directory, so a store
    // that follows it by hand must join it to the link's own folder.
    std::filesystem::create_symlink("../shared/host-prefs.txt", path);  // relative to the link's folder
    FilePreferenceStore store(path);
    EXPECT_EQ(store.GetInt("host_key", -1), targetExists ? 7 : -1);
    store.SetString("ours", "v");
    ASSERT_TRUE(store.Save());
    // Renaming a new file over the path would replace the link and leave the target stale. The
    // replacement has to happen at the target, which in the second round the save must also
    // create.
    ASSERT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path), "../shared/host-prefs.txt");
    const std::string written = ReadFile(target);
    EXPECT_NE(written.find("s\tours\tv\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("i\thost_key\t7\n") != std::string::npos, targetExists) << written;
    FilePreferenceStore reread(path);
    EXPECT_EQ(reread.GetString("ours"), "v");
  }
}

TEST_F(FilePreferenceStoreTest, ABinaryGarbageFileNeverCrashesTheStore) {
  std::filesystem::create_directories(folder / "data");
  std::string garbage;
  uint32_t state = 12345;
  for (int i = 0; i < 8192; ++i) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the top byte is used because the low bits of such a
    // generator repeat after short cycles.
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 24));
  }
  // The leading newline ends whatever line the garbage left open, so the survivor entry stands on
  // a line of its own.
  garbage += "\ni\tsurvivor\t42\n";
  { std::ofstream(path, std::ios::binary) << garbage; }
  ScopedLogCapture log;
  FilePreferenceStore store(path);
  EXPECT_EQ(store.GetInt("survivor"), 42);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(FilePreferenceStoreTest, SaveIfDirtyWritesOnlyAfterAChangeAndDeleteAllReachesTheFile) {
  FilePreferenceStore store(path);
  // A new store has no changes, so this succeeds without creating the file.
  EXPECT_TRUE(store.SaveIfDirty());
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to save";
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  EXPECT_TRUE(store.Dirty());
  ASSERT_TRUE(store.SaveIfDirty());
  struct stat first {};
  ::stat(path.c_str(), &first);
  ASSERT_TRUE(store.SaveIfDirty());
  struct stat second {};
  ::stat(path.c_str(), &second);
  // A save puts a new file in place of the old one, so an unchanged inode number shows that
  // nothing was written.
  EXPECT_EQ(first.st_ino, second.st_ino) << "a clean store does not rewrite the file";

  // Clearing the store counts as a change; otherwise SaveIfDirty would skip it and the old keys
  // would stay in the file.
  store.DeleteAll();
  ASSERT_TRUE(store.SaveIfDirty());
  FilePreferenceStore reader(path);
  EXPECT_FALSE(reader.HasKey("a"));
  EXPECT_FALSE(reader.HasKey("b"));
}

TEST_F(FilePreferenceStoreTest, AFileThatAppearsOrVanishesIsFollowedByPoll) {
  FilePreferenceStore player(path);
  // Polling while there is no file is harmless and leaves the store empty.
  player.Poll();
  EXPECT_FALSE(player.HasKey("scene_id"));
  FilePreferenceStore host(path);
  host.SetInt("scene_id", 2);
  ASSERT_TRUE(host.Save());
  player.Poll();
  EXPECT_EQ(player.GetInt("scene_id"), 2);
  std::filesystem::remove(path);
  // This store has no unsaved edits, so once the file is gone nothing keeps the key alive. A
  // pending local change would have stayed.
  player.Poll();
  EXPECT_FALSE(player.HasKey("scene_id"));
}

}  // namespace
}  // namespace Terrace
