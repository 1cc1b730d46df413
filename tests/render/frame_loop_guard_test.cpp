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
  void SetUp() override { FrameLoopGuard::Arm(FrameLoopGuard::Mode::Report); }
  void TearDown() override { FrameLoopGuard::Arm(FrameLoopGuard::Mode::Abort); }
};

TEST_F(ReportingGuard, ACodecCallInAFrameIsCaughtOffTheFrameAndOnAWorkerItIsNot) {
  const uint64_t before = FrameLoopGuard::Caught();
  Texture picture(4, 4);
  ASSERT_TRUE(EncodePng(picture).Ok());  // outside a frame: fine
  EXPECT_EQ(FrameLoopGuard::Caught(), before);

  auto& encoder = t->CreateObject("Encoder").AddComponent<EncodesInUpdate>();
  t.RunFrames(2);
  EXPECT_EQ(FrameLoopGuard::Caught(), before + 2);
  EXPECT_TRUE(t.log().Contains("EncodePng called on the frame loop"));

  encoder.background = true;
  const uint64_t onWorkers = FrameLoopGuard::Caught();
  ASSERT_TRUE(t.StepUntil([&] { return encoder.encoded >= 5; }, 10));
  EXPECT_EQ(FrameLoopGuard::Caught(), onWorkers) << "encoded on the workers";
  {
    const FrameLoopGuard::Allow screenshot;
    EXPECT_FALSE(FrameLoopGuard::OnFrameLoop());
  }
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
