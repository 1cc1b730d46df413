// The player's forms of video decoding, through the video module it loads at the first
// use: the factory's sources show frames by time and the frame reader reads a file in
// order and again after a rewind, as the FFmpeg forms do; a module or entry that is not
// there is a clear error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/runtime_module.h"
#include "engine/video/video_frames.h"
#include "engine/video/video_module.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using Terrace::Testing::TempDir;

namespace {

// Half a second of red, then half a second of blue, at 10 frames a second, 64x32.
std::filesystem::path MakeVideo(const TempDir& dir) {
  const auto out = dir / "colours.mp4";
  const std::string command = std::string(TERRACE_FFMPEG) +
                              " -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=64x32:r=10:d=0.5"
                              " -f lavfi -i color=c=blue:s=64x32:r=10:d=0.5"
                              " -filter_complex \"[0:v][1:v]concat=n=2:v=1:a=0[v]\" -map \"[v]\""
                              " -c:v libx264 -pix_fmt yuv420p \"" + out.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool IsBlue(const uint8_t* p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; }

TEST(VideoModule, TheFactorysSourcesShowFramesByTime) {
  TempDir dir("terrace-video-module");
  const auto file = MakeVideo(dir);
  auto factory = MakeVideoSourceFactory();
  auto source = factory->Open(file.string());
  ASSERT_TRUE(WaitFor([&] { return source->Ready() || !source->Error().empty(); }));
  ASSERT_EQ(source->Error(), "");
  EXPECT_EQ(source->Width(), 64);
  Texture texture(2, 2);
  ASSERT_TRUE(WaitFor([&] { return source->FrameAt(0.75, texture) && texture.Width() == 64 &&
                                   IsBlue(&texture.Pixels()[(16 * 64 + 32) * 4]); }));
  // A missing file is the source's error, as with FFmpeg linked in.
  auto missing = factory->Open((dir / "none.mp4").string());
  ASSERT_TRUE(WaitFor([&] { return !missing->Error().empty(); }));
  EXPECT_FALSE(missing->Ready());
}

TEST(VideoModule, TheFrameReaderReadsInOrderAndAgainAfterARewind) {
  TempDir dir("terrace-video-module");
  const auto file = MakeVideo(dir);
  auto frames = OpenVideoFrames(file.string());
  ASSERT_TRUE(frames.Ok()) << frames.ErrorText();
  EXPECT_DOUBLE_EQ(frames.Value()->FramesPerSecond(), 10);
  int w = 0, h = 0, count = 0, red = 0, blue = 0;
  std::vector<uint8_t> rgb;
  while (frames.Value()->Read(w, h, rgb)) {
    ASSERT_EQ(rgb.size(), static_cast<size_t>(w * h * 3));
    const uint8_t* centre = &rgb[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 3];
    red += IsRed(centre) ? 1 : 0;
    blue += IsBlue(centre) ? 1 : 0;
    ++count;
  }
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(red, 5);
  EXPECT_EQ(blue, 5);
  ASSERT_TRUE(frames.Value()->Rewind());
  ASSERT_TRUE(frames.Value()->Read(w, h, rgb));
  EXPECT_TRUE(IsRed(&rgb[(16 * 64 + 32) * 3]));

  auto refused = OpenVideoFrames((dir / "none.mp4").string());
  ASSERT_FALSE(refused.Ok());
  EXPECT_NE(refused.ErrorText().find("not a video file"), std::string::npos) << refused.ErrorText();
}

TEST(VideoModule, AMissingModuleOrEntryIsAClearError) {
  auto file = LoadModuleEntry("libterrace-none.so", "Entry");
  ASSERT_FALSE(file.Ok());
  EXPECT_NE(file.ErrorText().find("no libterrace-none.so in"), std::string::npos) << file.ErrorText();
  auto entry = LoadModuleEntry("libterrace-video.so", "NoSuchEntry");
  ASSERT_FALSE(entry.Ok());
  EXPECT_NE(entry.ErrorText().find("has no entry NoSuchEntry"), std::string::npos) << entry.ErrorText();
}

}  // namespace
