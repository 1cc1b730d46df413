/*
 * Checks the hashing, identifier and text-cleaning helpers against fixed expectations. Digests are
 * compared with known hex strings, and then the plain C++ and OpenSSL results are held against
 * each other over a run of lengths. The identifier tests look at form, repetition and stability,
 * each in its own temporary folder so that an id stored by one cannot reach another. One table of
 * strings drives the ASCII conversion, the UTF-8 check and the UTF-8 repair together, so the three
 * have to agree on what is malformed.
 */
#include "platform/digests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/sha2.h"
#include "tests/platform/temp_folder.h"

namespace Terrace {
namespace {

TEST(Sha512Hex, MatchesPublishedVectors) {
  struct Case {
    // A std::string rather than a char pointer, because one input holds a NUL byte and needs its
    // explicit length of 3.
    std::string input;
    const char* hex;
  };
  const Case cases[] = {
      {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
           "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
       "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
      // Embedded NUL and UTF-8 bytes are hashed as given, not cut or re-encoded.
      {std::string("a\0b", 3), "48dd66f05b49586e072c9f3485a10982231e246b46fd5eb1765721c855610c5a"
                               "81744d49b1cc7ffeeed783f6819fd3702d659ce14b5b9b4f5d14f2e05cc375b5"},
      {"N\xc3\xba\xc3\xb1" "ez", "af0b6bd198eb198f51a3f95ff2f27200ec6cd0d1727e941b3761ed2805d9f606"
                                 "2e1d48fe9c85764e791b7e323eab96f48dcc61056778ef204b1cd4fb0633bad8"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha512Hex(c.input), c.hex) << "input size " << c.input.size();
}

TEST(Sha256Hex, MatchesPublishedVector) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The browser's build signs with the plain C++ digests: every length around the padding's
// block boundaries (55/56/64 bytes for SHA-256, 111/112/128 for SHA-512) gives what
// OpenSSL gives.
TEST(Sha2, MatchesOpenSslForEveryLengthAcrossTheBlockBoundaries) {
  // Grows by one byte at the end of each round, so round `size` hashes exactly `size` bytes,
  // starting with the empty input.
  std::string bytes;
  for (size_t size = 0; size <= 300; ++size) {
    const auto sha256 = Sha256(bytes);
    const auto sha512 = Sha512(bytes);
    std::string hex256, hex512;
    // The high four bits go first, so 0xBA becomes "ba". The comma keeps both appends inside the
    // unbraced loop body.
    for (uint8_t b : sha256) hex256 += "0123456789abcdef"[b >> 4], hex256 += "0123456789abcdef"[b & 15];
    for (uint8_t b : sha512) hex512 += "0123456789abcdef"[b >> 4], hex512 += "0123456789abcdef"[b & 15];
    ASSERT_EQ(hex256, Sha256Hex(bytes)) << "size " << size;
    ASSERT_EQ(hex512, Sha512Hex(bytes)) << "size " << size;
    // The cast keeps the low byte, so sizes 0, 1 and 2 append 7, 138 and 13. As 131 is odd, the
    // pattern repeats only after 256 bytes, and neighbouring blocks differ.
    bytes.push_back(static_cast<char>(size * 131 + 7));
  }
}

TEST(NewUuidV4, HasTheVersion4FormAndNeverRepeats) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  std::set<char> variantDigits;
  for (int i = 0; i < 2000; ++i) {
    std::string id = NewUuidV4();
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    // Index 19 opens the fourth group (8+1+4+1+4+1). The regex has already limited it to 8, 9, a
    // or b, so the set can reach four at most.
    variantDigits.insert(id[19]);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_EQ(variantDigits.size(), 4u) << "the variant digit is random in its two low bits";
}

TEST(DeviceUniqueIdentifier, IsStablePerFolderAndDiffersBetweenFolders) {
  Testing::TempFolder root;
  std::filesystem::create_directories(root / "a");
  std::filesystem::create_directories(root / "b");
  auto first = DeviceUniqueIdentifier(root / "a");
  auto again = DeviceUniqueIdentifier(root.Path() + "/b/../a/.");  // same folder, other spelling
  auto other = DeviceUniqueIdentifier(root / "b");
  ASSERT_TRUE(first && again && other) << first.ErrorText();
  EXPECT_TRUE(std::regex_match(first.Value(), std::regex("^[0-9a-f]{32}$"))) << first.Value();
  EXPECT_EQ(first.Value(), again.Value());
  EXPECT_NE(first.Value(), other.Value());
}

TEST(DeviceUniqueIdentifier, WithoutAMachineIdIsGeneratedOnceAndKeptInTheFolder) {
  Testing::TempFolder root;
  // Nothing has been created under `root`, so neither candidate exists. This forces the generated
  // id even on a machine that has an id of its own.
  const std::vector<std::string> absent = {root / "no-machine-id", root / "nor-this"};
  auto first = DeviceUniqueIdentifier(root / "a", absent);  // the folder does not exist yet
  ASSERT_TRUE(first) << first.ErrorText();
  EXPECT_TRUE(std::regex_match(first.Value(), std::regex("^[0-9a-f]{32}$"))) << first.Value();
  EXPECT_TRUE(std::filesystem::exists(root / "a/device-id"));
  // A freshly generated id would differ, so equality shows that the stored one was read back.
  EXPECT_EQ(DeviceUniqueIdentifier(root / "a", absent).Value(), first.Value());
  EXPECT_NE(DeviceUniqueIdentifier(root / "b", absent).Value(), first.Value());

  // A machine id, when present, decides; the stored one is not consulted.
  std::ofstream(root / "machine-id") << "0123456789abcdef0123456789abcdef\n";
  // The first candidate is missing and the second exists, so a missing one has to be skipped.
  // Folder "a" already holds a stored id, which must lose to the machine's.
  auto fromMachine = DeviceUniqueIdentifier(root / "a", {root / "no-machine-id", root / "machine-id"});
  ASSERT_TRUE(fromMachine);
  EXPECT_NE(fromMachine.Value(), first.Value());
  EXPECT_EQ(DeviceUniqueIdentifier(root / "a", {root / "machine-id"}).Value(), fromMachine.Value());
}

TEST(ToAscii, ReplacesEachNonAsciiCodePointAndEachBadSequenceWithOneQuestionMark) {
  struct Case {
    std::string input;
    std::string ascii;
    bool valid;
  };
  // The number of question marks depends on how far the bytes could still begin a legal character.
  // E2 82 is a legal start, so it gives one. ED cannot be followed by A0, nor F4 by 90, so there
  // each byte counts alone, giving three and four.
  const Case cases[] = {
      {"", "", true},
      {"Plain text 123 ~!", "Plain text 123 ~!", true},
      {"N\xc3\xba\xc3\xb1" "ez", "N??ez", true},                   // Núñez: two 2-byte letters
      {"\xe2\x82\xac" "5", "?5", true},                             // euro sign, 3 bytes
      {"goal \xf0\x9f\x98\x80!", "goal ?!", true},                  // emoji, 4 bytes
      {"\x01\x7f", "\x01\x7f", true},                               // control bytes are ASCII
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      {"a\xff" "b", "a?b", false},                                  // byte that never starts UTF-8
      {"\xc3", "?", false},                                         // cut short at the end
      {"\xe2\x82" "x", "?x", false},                                // cut short: one "?"
      {"\xc0\xaf", "??", false},                                    // overlong '/'
      {"\xed\xa0\x80", "???", false},                               // UTF-16 surrogate
      {"\xf4\x90\x80\x80", "????", false},                          // past U+10FFFF
      {"\x80\x80", "??", false},                                    // lone continuation bytes
      {"\xf0\x9f\x98", "?", false},                                 // emoji cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToAscii(c.input), c.ascii) << "input size " << c.input.size();
    EXPECT_EQ(IsValidUtf8(c.input), c.valid) << "input size " << c.input.size();
    EXPECT_TRUE(IsValidUtf8(SanitizeUtf8(c.input)));
    if (c.valid) {
      EXPECT_EQ(SanitizeUtf8(c.input), c.input);
    }
  }
  // EF BF BD is U+FFFD, the replacement character, so the repaired text can be longer than the
  // input.
  EXPECT_EQ(SanitizeUtf8("a\xff" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(Utf8Bytes("\xc3\xba"), (std::vector<uint8_t>{0xC3, 0xBA}));
}

}  // namespace
}  // namespace Terrace
