// The document holder every feature uses: the default before the first parse, each
// successful parse replacing the document and raising ConfigReady after the feature's
// hook, refused text leaving everything as it was, and the first holder per document
// type being Instance(); the voting document's holder on the sample document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/documents/config_holder.h"
#include "common/documents/global_section.h"
#include "common/documents/voting/voting_document.h"
#include "tests/support/test_player.h"

namespace HolderFixture {

struct Block {
  std::string title = "untitled";
  int count = 0;
};
TERRACE_JSON_RECORD(Block, title, count)

struct Doc {
  Terrace::Global global;
  Block block;
};
TERRACE_JSON_RECORD(Doc, global, block)

struct OtherDoc {
  int version = 0;
};
TERRACE_JSON_RECORD(OtherDoc, version)

using Holder = Terrace::ConfigHolder<Doc>;
using OtherHolder = Terrace::ConfigHolder<OtherDoc>;

}  // namespace HolderFixture

using namespace HolderFixture;

namespace {

struct ConfigHolderTest : ::testing::Test {
  Terrace::Testing::TestPlayer t;
  Holder& holder = t->CreateObject("Config").AddComponent<Holder>();
  std::vector<std::string> events;  // what happened, in order
  Terrace::Subscription ready = holder.ConfigReady.Subscribe([this] {
    events.push_back("ready " + holder.Model().block.title);
  });
};

TEST_F(ConfigHolderTest, BeforeTheFirstParseModelIsTheDefaultDocument) {
  EXPECT_FALSE(holder.ConfigModel);
  EXPECT_EQ(holder.Model().block.title, "untitled");
  EXPECT_FALSE(holder.Model().global.useCache);
}

TEST_F(ConfigHolderTest, EachParseReplacesTheDocumentAndRaisesReadyAfterTheHook) {
  auto hook = [this](const Doc& d) { events.push_back("hook " + d.global.crc); };
  ASSERT_TRUE(holder.PublishText(
      R"({"global": {"useCache": true, "crc": "v1", "errorMessage": "x"}, "block": {"title": "one", "count": 3}})",
      hook));
  ASSERT_TRUE(holder.ConfigModel);
  EXPECT_TRUE(holder.Model().global.useCache);
  EXPECT_EQ(holder.Model().global.errorMessage, "x");
  EXPECT_EQ(holder.Model().block.count, 3);
  // Wholesale: keys absent from the second document fall back to their defaults.
  ASSERT_TRUE(holder.PublishText(R"({"global": {"crc": "v2"}, "block": {"title": "two"}})", hook));
  EXPECT_FALSE(holder.Model().global.useCache);
  EXPECT_EQ(holder.Model().block.count, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"hook v1", "ready one", "hook v2", "ready two"}));
}

TEST_F(ConfigHolderTest, TextThatGivesNoDocumentChangesNothingAndRaisesNothing) {
  ASSERT_TRUE(holder.PublishText(R"({"block": {"title": "kept"}})"));
  events.clear();
  for (const char* text : {"", "[]", "{\"block\": ", "null", "<html>404</html>"}) {
    SCOPED_TRACE(text);
    bool hooked = false;
    EXPECT_FALSE(holder.PublishText(text, [&](const Doc&) { hooked = true; }));
    EXPECT_FALSE(hooked);
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(holder.Model().block.title, "kept");
}

TEST_F(ConfigHolderTest, TheFirstHolderOfEachDocumentTypeIsInstance) {
  Holder& second = t->CreateObject("Config2").AddComponent<Holder>();
  EXPECT_EQ(Holder::Instance(), &holder);
  EXPECT_EQ(OtherHolder::Instance(), nullptr);  // a holder per document type
  OtherHolder& other = t->CreateObject("Other").AddComponent<OtherHolder>();
  EXPECT_EQ(OtherHolder::Instance(), &other);
  // The second holder works on its own but is not reachable; the field clears with the first.
  second.Publish(Doc{.global = {}, .block = {.title = "second", .count = 1}});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(second.Model().block.title, "second");
  t->Destroy(holder.gameObject());
  t.RunFrames(1);
  EXPECT_EQ(Holder::Instance(), nullptr);
}

}  // namespace

namespace {

// The voting document's holder, which the voting and face paint features share.
TEST(VotingDocument, TheSampleDocumentFillsTheSharedCacheSection) {
  std::ifstream in(std::string(std::getenv("TERRACE_SOURCE_DIR")) + "/content/documents/kzq/shared/Unity/Motm/config.json",
                   std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Terrace::Testing::TestPlayer t;
  auto& config = t->CreateObject("Config").AddComponent<MotmSubmodule::Config>();
  ASSERT_EQ(MotmSubmodule::Config::Instance(), &config);
  ASSERT_TRUE(config.PublishText(text));
  EXPECT_TRUE(config.Model().global.useCache);
  EXPECT_EQ(config.Model().global.crc, "marisma-motm-2024-08-01");
  EXPECT_FALSE(config.Model().global.errorMessage.empty());
}

}  // namespace
