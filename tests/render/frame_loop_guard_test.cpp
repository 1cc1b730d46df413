// The frame loop never decodes or encodes a picture: the codec checks in with the frame
// loop guard, which the tests' players arm strictly.
#include "engine/core/frame_loop_guard.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/image_codec.h"
#include "engine/render/picture_encoding.h"
#include "tests/support/test_player.h"

namespace {

using namespace Terrace;

// Encodes a picture in its Update, as a careless share button would.
class EncodesInUpdate final : public Component {
 public:
  bool background = false;
  int encoded = 0;

 protected:
  void Update() override {
    Texture picture(4, 4);
    if (background) {
      EncodeInBackground(player(), picture, PictureFormat::Png, [this](EncodedPicture& png) { encoded += png.Ok(); });
    } else {
      encoded += EncodePng(picture).Ok();
    }
  }
};

struct ReportingGuard : testing::Test {
  Testing::TestPlayer t;
  void SetUp() override { t->frameLoopGuard().mode = FrameLoopGuard::Mode::Report; }
  uint64_t Caught() { return t->frameLoopGuard().caught; }
};

TEST_F(ReportingGuard, ACodecCallInAFrameIsCaughtOffTheFrameAndOnAWorkerItIsNot) {
  const uint64_t before = Caught();
  Texture picture(4, 4);
  ASSERT_TRUE(EncodePng(picture).Ok());  // outside a frame: fine
  EXPECT_EQ(Caught(), before);

  auto& encoder = t->CreateObject("Encoder").AddComponent<EncodesInUpdate>();
  t.RunFrames(2);
  EXPECT_EQ(Caught(), before + 2);
  EXPECT_TRUE(t.log().Contains("EncodePng called on the frame loop"));

  encoder.background = true;
  const uint64_t onWorkers = Caught();
  ASSERT_TRUE(t.StepUntil([&] { return encoder.encoded >= 5; }, 10));
  EXPECT_EQ(Caught(), onWorkers) << "encoded on the workers";
  {
    const FrameLoopGuard::Allow screenshot;
    EXPECT_FALSE(FrameLoopGuard::OnFrameLoop());
  }
}

// The watch is the player's: a player whose guard is off, stepped in turn with a strict
// one on the same thread, encodes in its frames without a word and without aborting.
TEST_F(ReportingGuard, EachPlayerWatchesOnlyItsOwnFrames) {
  Testing::TestPlayer lax;
  lax->frameLoopGuard().mode = FrameLoopGuard::Mode::Off;
  lax->CreateObject("Encoder").AddComponent<EncodesInUpdate>();
  t->CreateObject("Encoder").AddComponent<EncodesInUpdate>();
  for (int i = 0; i < 3; ++i) {
    lax.RunFrames(1);
    t.RunFrames(1);
  }
  EXPECT_EQ(lax->frameLoopGuard().caught, 0u);
  EXPECT_EQ(Caught(), 3u);
}

TEST(StrictGuard, TheTestsPlayersAbortOnADecodeInAFrame) {
  EXPECT_DEATH(
      {
        Testing::TestPlayer t;
        auto& encoder = t->CreateObject("Encoder").AddComponent<EncodesInUpdate>();
        (void)encoder;
        t.RunFrames(1);
      },
      "EncodePng called on the frame loop");
}

}  // namespace
